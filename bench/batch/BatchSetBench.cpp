// 200 changes to the sample document: `baseinfo-host set DOC --from FILE` run as a process
// (opening, the rules of set for each value, the follow-ups, one transaction), beside the
// floor of the same 200 updates in one transaction of the sqlite3 program, also a process;
// and, once, the 200 `set` calls a script made without the batch. Each run starts from a fresh
// copy of the same document, made while the clock stands. sqlite3 must be on PATH.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/RunProcess.h"
#include "host/BaseInfo.h"
#include "host/IoModule.h"
#include "host/Utils.h"

namespace fs = std::filesystem;

namespace {

constexpr int kChanges = 200;

std::string Host() {
    return std::string(BASEINFO_BIN_DIR) + "/baseinfo-host";
}

std::string CodeOf(int i) {
    return "PL" + std::to_string(i);
}

// The new content of change i: text with a tab, a quote and Chinese, as a script gives it.
std::string ValueOf(int i) {
    return "改后\t\"内容\" " + std::to_string(i);
}

std::string JsonText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out + "\"";
}

std::string SqlText(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// The folder of the run: the sample document with plain items enough for 200 changes, opened
// once by the host (so the runs meet a document opened before, the usual case), and the
// changes as list --json gives them and as SQL.
struct Fixture {
    fs::path Folder, Prepared, Work, Changes, Sql;

    Fixture() {
        Folder = fs::temp_directory_path() / ("batch_bench_" + std::to_string(getpid()));
        fs::create_directories(Folder);
        Prepared = Folder / "Prepared.db";
        Work = Folder / "Work.db";
        // The sample names its project group, which the host opens beside it.
        const fs::path samples = fs::path(BASEINFO_BIN_DIR) / "Samples";
        fs::copy_file(samples / "Sample.db", Prepared);
        fs::copy_file(samples / "SampleGroup.db", Folder / "SampleGroup.db");
        {
            auto doc = TIoModule::OpenDocument(Prepared.string(), false);
            TIoTransaction transaction(doc.get());
            TIoTable* table = doc->BaseInfoTable();
            for (int i = 0; i < kChanges; ++i) {
                auto* item = static_cast<TBaseInfo*>(table->NewObject(""));
                item->ID = GenLiteGUID();
                item->PARENTID = "-1";
                item->SEQ = 1000 + i;
                item->Code = CodeOf(i);
                item->GroupNo = 2;
                item->Name = "附加项 " + std::to_string(i);
                item->Kind = 1;
                item->Save(0);
            }
            transaction.Commit();
        }
        if (benchproc::RunProcess({Host(), "open", Prepared.string()}) != 0)
            throw std::runtime_error("the host did not open the document");
        Changes = Folder / "changes.json";
        Sql = Folder / "changes.sql";
        std::ofstream json(Changes, std::ios::binary), sql(Sql, std::ios::binary);
        json << "{\"items\":[";
        sql << "BEGIN;\n";
        for (int i = 0; i < kChanges; ++i) {
            json << (i ? "," : "") << "{\"group\":2,\"code\":\"" << CodeOf(i)
                 << "\",\"content\":" << JsonText(ValueOf(i)) << "}";
            sql << "UPDATE BaseInfo SET Content = " << SqlText(ValueOf(i))
                << " WHERE Code = " << SqlText(CodeOf(i)) << " AND GroupNo = 2;\n";
        }
        json << "]}\n";
        sql << "COMMIT;\n";
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(Folder, ec);
    }

    // A fresh copy of the prepared document, with nothing beside it.
    void Fresh() const {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            fs::remove(Work.string() + suffix);
        fs::copy_file(Prepared, Work);
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_Batch_SetFrom200(benchmark::State& state) {
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.Fresh();
        state.ResumeTiming();
        if (benchproc::RunProcess({Host(), "set", f.Work.string(), "--from", f.Changes.string()}) !=
            0)
            throw std::runtime_error("set --from failed");
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
}

// The floor: the same 200 updates in one transaction of the sqlite3 program.
void BM_Floor_Sqlite3Transaction200(benchmark::State& state) {
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.Fresh();
        state.ResumeTiming();
        if (benchproc::RunProcess({"sqlite3", "-bail", f.Work.string()}, f.Sql.string()) != 0)
            throw std::runtime_error("sqlite3 failed");
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
}

// What a script did without the batch: one `set` process a change.
void BM_Separate_Set200(benchmark::State& state) {
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.Fresh();
        state.ResumeTiming();
        for (int i = 0; i < kChanges; ++i)
            if (benchproc::RunProcess(
                    {Host(), "set", f.Work.string(), CodeOf(i), ValueOf(i), "2"}) != 0)
                throw std::runtime_error("set failed");
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
}

}  // namespace

BENCHMARK(BM_Batch_SetFrom200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Floor_Sqlite3Transaction200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Separate_Set200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
