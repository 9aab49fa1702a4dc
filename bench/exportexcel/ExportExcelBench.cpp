// Writing a 50,000-row indicator table (13 columns) as .xls, beside what a user would
// otherwise do: let LibreOffice headless convert a CSV of the same data to .xls.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "exportexcel/WorkbookFile.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using xls::Cell;

constexpr int kRows = 50000;

fs::path scratch() {
    static const fs::path dir = [] {
        std::random_device rd;
        fs::path p = fs::temp_directory_path() / ("xlsbench-" + std::to_string(rd()));
        fs::create_directories(p);
        return p;
    }();
    return dir;
}

// Indicator rows as the page fills them: three levels, Chinese names, numbers with and
// without fixed decimals, hidden columns.
const xls::Workbook& table() {
    static const xls::Workbook book = [] {
        xls::Workbook b;
        b.sheetName = "技术经济指标";
        const char* captions[13] = {
            "序号",     "编码",       "项目名称",        "特征描述", "单位",
            "工程量",   "平方米造价", "单方造价",        "合价",     "技术经济指标",
            "当期指数", "审核指数",   "标准项目指标现值"};
        const int widths[13] = {61, 69, 261, 155, 69, 89, 89, 88, 92, 90, 71, 100, 100};
        for (int c = 0; c < 13; ++c) {
            b.columns.push_back({captions[c], widths[c], c == 6 || c == 7 || c == 11 || c == 12,
                                 c >= 5 ? xls::Align::Right : xls::Align::Left});
        }
        const char* names[] = {"路基挖方",       "路基填方",         "浆砌片石护坡",
                               "沥青混凝土面层", "水泥稳定碎石基层", "钢筋混凝土盖板涵",
                               "预制安装T梁"};
        std::mt19937 rng(42);
        int top = 0, mid = 0, leaf = 0;
        for (int r = 0; r < kRows; ++r) {
            xls::Row row;
            std::string seq;
            if (r % 50 == 0) {
                row.level = 0, ++top, mid = 0;
                seq = std::to_string(top);
            } else if (r % 10 == 1) {
                row.level = 1, ++mid, leaf = 0;
                seq = std::to_string(top) + "." + std::to_string(mid);
            } else {
                row.level = 2, ++leaf;
                seq = std::to_string(top) + "." + std::to_string(mid) + "." + std::to_string(leaf);
            }
            const double qty = (rng() % 1000000) / 1000.0 + 1;
            const double total = (rng() % 100000000) / 100.0;
            const double price = static_cast<double>(static_cast<long>(total / qty * 100)) / 100;
            row.cells = {Cell::makeText(seq),
                         Cell::makeText("10" + std::to_string(r)),
                         Cell::makeText(names[r % 7] + std::to_string(r % 300)),
                         Cell::makeText(r % 3 ? "厚" + std::to_string(r % 40) + "cm" : ""),
                         Cell::makeText(r % 2 ? "m³" : "km"),
                         Cell::makeNumber(qty, 3),
                         Cell::makeNumber(qty),
                         Cell::makeNumber(total / qty),
                         Cell::makeNumber(total),
                         Cell::makeNumber(price),
                         Cell::makeNumber(1.05, 2),
                         Cell::makeNumber(0.98, 2),
                         Cell::makeNumber(0.98 / 1.05 * price)};
            b.rows.push_back(std::move(row));
        }
        return b;
    }();
    return book;
}

std::string csvField(const Cell& c) {
    if (c.kind == Cell::Kind::Number) {
        char buf[64];
        if (c.decimals >= 0) {
            std::snprintf(buf, sizeof buf, "%.*f", c.decimals, c.number);
        } else {
            std::snprintf(buf, sizeof buf, "%.15g", c.number);
        }
        return buf;
    }
    return "\"" + c.text + "\"";
}

void BM_WriteXls(benchmark::State& state) {
    const auto& book = table();
    const fs::path out = scratch() / "ours.xls";
    for (auto _ : state) {
        std::string error;
        if (!xls::writeWorkbookFile(book, out.string(), error)) state.SkipWithError(error.c_str());
    }
    state.counters["rows"] = kRows;
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_WriteXls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> sofficeConvert(const fs::path& csv, const fs::path& outDir) {
    return {"/usr/bin/soffice",
            "-env:UserInstallation=file://" + (scratch() / "profile").string(),
            "--headless",
            "--norestore",
            "--infilter=CSV:44,34,76,1",
            "--convert-to",
            "xls:MS Excel 97",
            "--outdir",
            outDir.string(),
            csv.string()};
}

void BM_LibreOfficeCsvToXls(benchmark::State& state) {
    const auto& book = table();
    const fs::path csv = scratch() / "same.csv";
    {
        std::ofstream out(csv, std::ios::binary);
        for (std::size_t c = 0; c < book.columns.size(); ++c) {
            out << (c ? "," : "") << "\"" << book.columns[c].caption << "\"";
        }
        out << "\n";
        for (const auto& row : book.rows) {
            for (std::size_t c = 0; c < row.cells.size(); ++c) {
                out << (c ? "," : "") << csvField(row.cells[c]);
            }
            out << "\n";
        }
    }
    // The first start of a fresh profile is not counted.
    const fs::path tiny = scratch() / "warmup.csv";
    std::ofstream(tiny) << "a,b\n1,2\n";
    run(sofficeConvert(tiny, scratch() / "warmup"));

    const fs::path outDir = scratch() / "lo";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int rc = run(sofficeConvert(csv, outDir));
        const auto end = std::chrono::steady_clock::now();
        if (rc != 0 || !fs::exists(outDir / "same.xls")) {
            state.SkipWithError("LibreOffice conversion failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["rows"] = kRows;
    if (fs::exists(outDir / "same.xls")) {
        state.counters["file_bytes"] = static_cast<double>(fs::file_size(outDir / "same.xls"));
    }
    state.counters["csv_bytes"] = static_cast<double>(fs::file_size(csv));
}
BENCHMARK(BM_LibreOfficeCsvToXls)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(scratch(), ec);
    return 0;
}
