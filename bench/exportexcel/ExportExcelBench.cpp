// Writing a 50,000-row indicator table (13 columns) as .xls, beside what a user would
// otherwise do: let LibreOffice headless convert a CSV of the same data to .xls. Two tables:
// the indicator table with the names and units a bill repeats, and one whose 650,000 cells
// are all different texts, the worst case for the shared-string table. The second also goes
// through "ExportExcel.Dll" as the indicator page calls it, from a real tree grid.
//
// The LibreOffice rows report how many times faster ours is, against the whole conversion
// and against the conversion less LibreOffice's start-up (a two-cell conversion).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "exportexcel/WorkbookFile.h"

#include "indicators/ExportExcel.h"
#include "platform/Framework.h"
#include "platform/TreeList.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using xls::Cell;

constexpr int kRows = 50000;
enum Texts { kRepeated = 0, kUnique = 1 };
// Indexed by the values of Texts, so the order here must follow the enum. The names also become
// part of the keys in timings and of the CSV file names.
const char* const kTextsName[] = {"repeated", "unique"};

// The folder is made on the first call and stays the same for the rest of the run, because the
// static is initialised only once. The random number keeps runs apart that share a temporary
// directory. main removes the folder at the end.
fs::path scratch() {
    static const fs::path dir = [] {
        std::random_device rd;
        fs::path p = fs::temp_directory_path() / ("xlsbench-" + std::to_string(rd()));
        fs::create_directories(p);
        return p;
    }();
    return dir;
}

// Seconds per export of each benchmark in this run, for the ratios.
std::map<std::string, double>& timings() {
    static std::map<std::string, double> t;
    return t;
}

void indicatorColumns(xls::Workbook& b) {
    const char* captions[13] = {
        "序号",     "编码", "项目名称",     "特征描述", "单位",     "工程量",          "平方米造价",
        "单方造价", "合价", "技术经济指标", "当期指数", "审核指数", "标准项目指标现值"};
    const int widths[13] = {61, 69, 261, 155, 69, 89, 89, 88, 92, 90, 71, 100, 100};
    for (int c = 0; c < 13; ++c) {
        // Columns 6, 7, 11 and 12 are hidden, and from column 5 on the text is right-aligned. The
        // order must match the cells that the two table builders put in a row, since cells are
        // tied to columns only by position.
        b.columns.push_back({captions[c], widths[c], c == 6 || c == 7 || c == 11 || c == 12,
                             c >= 5 ? xls::Align::Right : xls::Align::Left});
    }
}

// Outline numbers of three levels: a top item every 50 rows, a middle one every 10.
int levelOf(int r, int& top, int& mid, int& leaf, std::string& seq) {
    // Gives the level of row r and writes its number to seq; the counters carry over from row to
    // row, so rows must be passed in order from 0. Row 0 gives "1", row 1 "1.1", rows 2 to 10
    // "1.1.1" to "1.1.9", row 11 "1.2" and row 50 "2". The top branch need not reset leaf, because
    // the row after a top item is a middle one, which does.
    if (r % 50 == 0) {
        ++top, mid = 0;
        seq = std::to_string(top);
        return 0;
    }
    if (r % 10 == 1) {
        ++mid, leaf = 0;
        seq = std::to_string(top) + "." + std::to_string(mid);
        return 1;
    }
    ++leaf;
    seq = std::to_string(top) + "." + std::to_string(mid) + "." + std::to_string(leaf);
    return 2;
}

const char* const kNames[] = {"路基挖方",       "路基填方",         "浆砌片石护坡",
                              "沥青混凝土面层", "水泥稳定碎石基层", "钢筋混凝土盖板涵",
                              "预制安装T梁"};

// Indicator rows as the page fills them: names and units repeat, numbers with and without
// fixed decimals, hidden columns.
xls::Workbook repeatedTable() {
    xls::Workbook b;
    b.sheetName = "技术经济指标";
    indicatorColumns(b);
    // The fixed seed gives the same numbers in every run, so timings of different runs are for the
    // same data.
    std::mt19937 rng(42);
    int top = 0, mid = 0, leaf = 0;
    for (int r = 0; r < kRows; ++r) {
        xls::Row row;
        std::string seq;
        row.level = levelOf(r, top, mid, leaf, seq);
        // The added 1 keeps qty between 1 and 1000.999, so the divisions by it below can't meet a
        // zero.
        const double qty = (rng() % 1000000) / 1000.0 + 1;
        const double total = (rng() % 100000000) / 100.0;
        // Cuts the unit price to two decimals instead of rounding it: a quotient of 12.349 becomes
        // 1234 and then 12.34. The column with total / qty keeps the full value.
        const double price = static_cast<double>(static_cast<long>(total / qty * 100)) / 100;
        row.cells = {Cell::makeText(seq),
                     Cell::makeText("10" + std::to_string(r)),
                     Cell::makeText(kNames[r % 7] + std::to_string(r % 300)),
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
}

// Every cell a text and no two texts alike: 650,000 shared strings, Chinese and Latin.
xls::Workbook uniqueTable() {
    xls::Workbook b;
    b.sheetName = "技术经济指标";
    indicatorColumns(b);
    int top = 0, mid = 0, leaf = 0;
    for (int r = 0; r < kRows; ++r) {
        xls::Row row;
        std::string seq;
        row.level = levelOf(r, top, mid, leaf, seq);
        const std::string n = std::to_string(r);
        // Numbers are written as texts here too, so that each of the 13 cells goes through the
        // text path. The row number n is what makes the cells of one column differ from row to
        // row.
        row.cells = {Cell::makeText(seq),
                     Cell::makeText("10" + n),
                     Cell::makeText(kNames[r % 7] + n),
                     Cell::makeText("厚" + n + "cm，含运距"),
                     Cell::makeText("m³/" + n),
                     Cell::makeText("约" + n + ".5"),
                     Cell::makeText(n + "元/m²"),
                     Cell::makeText(n + "元/m³"),
                     Cell::makeText(n + "万元"),
                     Cell::makeText("指标" + n),
                     Cell::makeText("当期" + n),
                     Cell::makeText("审核" + n),
                     Cell::makeText("现值" + n + "元")};
        b.rows.push_back(std::move(row));
    }
    return b;
}

// The first call builds both tables, whichever is asked for, and later calls return the same
// objects. The benchmarks call this ahead of their timing loops, so building the data is not
// measured.
const xls::Workbook& table(int texts) {
    static const xls::Workbook repeated = repeatedTable();
    static const xls::Workbook unique = uniqueTable();
    return texts == kUnique ? unique : repeated;
}

void BM_WriteXls(benchmark::State& state) {
    const auto& book = table(static_cast<int>(state.range(0)));
    const fs::path out = scratch() / "ours.xls";
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::string error;
        if (!xls::writeWorkbookFile(book, out.string(), error)) state.SkipWithError(error.c_str());
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Keeps the mean seconds per export under "writer/repeated" or "writer/unique".
    // BM_LibreOfficeCsvToXls puts together the same key to find it, so both places must change
    // together.
    timings()[std::string("writer/") + kTextsName[state.range(0)]] =
        seconds / static_cast<double>(state.iterations());
    state.SetLabel(kTextsName[state.range(0)]);
    state.counters["rows"] = kRows;
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_WriteXls)
    ->Arg(kRepeated)
    ->Arg(kUnique)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The unique table as a tree grid, filled the way the indicator page fills its tree.
platform::TTreeList& tree() {
    // Built once and then kept until the process ends; nothing here deletes the grid. The Qt
    // application has to exist before the grid is created, hence the order of the first two
    // statements.
    static platform::TTreeList* t = [] {
        platform::TApplication::ensureQtApp();
        auto* tl = new platform::TTreeList(nullptr);
        const xls::Workbook& book = table(kUnique);
        for (const auto& c : book.columns) {
            auto* col = tl->createColumn();
            col->setCaption(c.caption);
            col->setWidth(c.widthPixels);
            col->setVisible(!c.hidden);
            col->setAlignment(c.align == xls::Align::Right ? platform::TAlignment::Right
                                                           : platform::TAlignment::Left);
        }
        tl->beginUpdate();
        std::vector<platform::TTreeListNode*> parents;
        for (const auto& row : book.rows) {
            // parents holds the chain of nodes from the top item down to the last row added.
            // Cutting it to the row's level leaves the row's parent at the end: after a level 2
            // row it has three entries, and a following level 1 row keeps only the top item. This
            // relies on a row being at most one level deeper than the row before it; a larger jump
            // would fill the gap with null pointers.
            parents.resize(static_cast<std::size_t>(row.level));
            auto* node = parents.empty() ? tl->add() : parents.back()->addChild();
            parents.push_back(node);
            for (std::size_t c = 0; c < row.cells.size(); ++c) {
                // Only the text member is copied, which is enough because the unique table has no
                // number cells.
                node->setText(static_cast<int>(c), row.cells[c].text);
            }
        }
        tl->endUpdate();
        return tl;
    }();
    return *t;
}

std::string libraryDir() {
    // A variable that is set but empty counts as not set, and the built-in directory is then used.
    const char* env = std::getenv("BASEINFO_BIN_DIR");
    return env && *env ? env : BASEINFO_BIN_DIR;
}

// Load, export, release, as "导出Excel" does; the workbook is not opened.
void BM_ExportTreeListThroughLibrary(benchmark::State& state) {
    // Fetched before the loop, so that filling the grid is not part of the measured time.
    platform::TTreeList& t = tree();
    SetShellLauncher([](const std::string&) {});
    const fs::path out = scratch() / "library.xls";
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!ExportTreeToExcel(out.string(), &t, 0, libraryDir())) {
            state.SkipWithError("ExportTreeListToExcel failed");
            break;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    timings()["library/unique"] = seconds / static_cast<double>(state.iterations());
    state.counters["rows"] = t.totalCount();
    // Seconds per export turned into microseconds per row: 0.5 s for 50,000 rows gives 10.
    state.counters["us_per_row"] =
        benchmark::Counter(1e6 * timings()["library/unique"] / t.totalCount());
    if (fs::exists(out)) state.counters["file_bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_ExportTreeListThroughLibrary)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// A number with decimals of 0 or more is printed with exactly that many places, so 1.05 with 2
// gives 1.05; a negative value means up to 15 significant digits. Texts are quoted but not
// escaped, so the tables must not contain a double quote.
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

// Runs a program, waits for it to end and returns its exit code, or -1 if it could not be started
// or was ended by a signal. The first argument must be a path, since posix_spawn does not search
// PATH. Both output streams go to /dev/null to keep the benchmark report readable.
int run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which outlive the call. The cast is there because
    // posix_spawn takes non-const pointers, and the list must end with a null pointer.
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

// All conversions share one LibreOffice profile inside the scratch folder. The warm-up run
// therefore prepares it for the measured ones, and the user's own profile is not touched.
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

// Seconds for one conversion, or a negative value when it failed.
double timedConversion(const fs::path& csv, const fs::path& outDir) {
    const auto start = Clock::now();
    const int rc = run(sofficeConvert(csv, outDir));
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    const fs::path xls = outDir / (csv.stem().string() + ".xls");
    // Success needs both a zero exit code and the output file, whose name is that of the CSV with
    // its extension changed to .xls.
    return rc == 0 && fs::exists(xls) ? s : -1;
}

// Sets the counters that compare one of our timings with LibreOffice, all arguments being in
// seconds. With ours at 0.5, lo at 6 and loStartup at 2, the factor is 12 and the net factor 8. If
// the other benchmark left no timing, for example because a filter excluded it, no counters are
// added.
void ratio(benchmark::State& state, const char* name, const std::string& ours, double lo,
           double loStartup) {
    const auto it = timings().find(ours);
    if (it == timings().end() || it->second <= 0) return;
    state.counters[std::string(name) + "_ms"] = 1000 * it->second;
    state.counters[std::string("x_") + name] = lo / it->second;
    state.counters[std::string("x_") + name + "_net"] = (lo - loStartup) / it->second;
}

void BM_LibreOfficeCsvToXls(benchmark::State& state) {
    const int texts = static_cast<int>(state.range(0));
    const auto& book = table(texts);
    const fs::path csv = scratch() / (std::string("same-") + kTextsName[texts] + ".csv");
    {
        // The enclosing block closes the stream before LibreOffice starts; otherwise the end of
        // the CSV could still be in the buffer.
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
    // The first start of a fresh profile is not counted; a two-cell conversion after it
    // measures what every start costs.
    const fs::path tiny = scratch() / "tiny.csv";
    std::ofstream(tiny) << "a,b\n1,2\n";
    run(sofficeConvert(tiny, scratch() / "warmup"));

    const fs::path outDir = scratch() / "lo";
    double total = 0, startup = 0;
    for (auto _ : state) {
        const double s = timedConversion(csv, outDir);
        // The start-up cost is measured next to each real conversion, but only s is reported as
        // the iteration time. t goes into the startup_ms counter and the net ratio.
        const double t = timedConversion(tiny, scratch() / "warmup");
        if (s < 0 || t < 0) {
            state.SkipWithError("LibreOffice conversion failed");
            break;
        }
        state.SetIterationTime(s);
        total += s;
        startup += t;
    }
    const auto n = static_cast<double>(state.iterations());
    state.SetLabel(kTextsName[texts]);
    state.counters["rows"] = kRows;
    state.counters["startup_ms"] = 1000 * startup / n;
    ratio(state, "writer", std::string("writer/") + kTextsName[texts], total / n, startup / n);
    // The library benchmark exports only the unique table, so comparing it with the repeated one
    // would set different data against each other.
    if (texts == kUnique) ratio(state, "library", "library/unique", total / n, startup / n);
    const fs::path xls = outDir / (csv.stem().string() + ".xls");
    if (fs::exists(xls)) state.counters["file_bytes"] = static_cast<double>(fs::file_size(xls));
}
// Registered after the other two benchmarks, because it reads the timings they leave behind. The
// time comes from SetIterationTime, so the tiny conversion in the loop does not count.
BENCHMARK(BM_LibreOfficeCsvToXls)
    ->Arg(kRepeated)
    ->Arg(kUnique)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

// A hand-written main is needed for the work around the benchmarks: the Qt platform must be chosen
// before the application object exists, and the scratch folder is removed afterwards. The 0 passed
// to setenv keeps a platform the caller has already set.
int main(int argc, char** argv) {
    // The tree grid needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The overload with an error code is used so that a folder which can't be removed does not end
    // the run with an exception.
    fs::remove_all(scratch(), ec);
    return 0;
}
