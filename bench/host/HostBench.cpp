// The data package against SQLite's C API doing the same work on the same file:
// loading a table of 10,000 items, saving every record once, looking items up by code.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/host/BenchItems.h"
#include "bench/support/RawRows.h"
#include "host/BaseInfo.h"
#include "host/IoModule.h"
#include "host/Utils.h"

namespace {

using hostbench::CodeOf;

// Sets the size of the document, the range of codes looked up and the item counts reported, so
// these agree: FillItems writes C0 to C9999 and each lookup asks for one of them.
constexpr int kItems = 10000;

// One document for the whole run; its folder goes with the object at exit.
struct BenchDocument {
    // Folder and File are already initialised when this body runs. The document is closed as the
    // constructor returns, so the benchmarks open a finished file.
    BenchDocument() {
        std::filesystem::create_directories(Folder);
        auto doc = TIoModule::OpenDocument(File, true);
        hostbench::FillItems(*doc, kItems);
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor at exit.
    ~BenchDocument() {
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    const std::string Folder =
        (std::filesystem::temp_directory_path() / ("host-bench-" + GenLiteGUID())).string();
    // Must stay declared after Folder, since members are initialised in declaration order and this
    // one is built from it.
    const std::string File = Folder + "/bench.db";
};

// The function-local static builds the document on the first call, and later calls return the same
// path. Benchmarks therefore share one file and see the Flag values that earlier ones saved.
const std::string& DocumentPath() {
    static const BenchDocument document;
    return document.File;
}

// ---- the data package ----

void BM_Host_OpenDocument(benchmark::State& state) {
    // The returned document is a temporary destroyed at the end of the statement, so closing it is
    // timed along with opening.
    for (auto _ : state) benchmark::DoNotOptimize(TIoModule::OpenDocument(DocumentPath()));
}

// Opens a new document in each iteration, so that the table is loaded again instead of being found
// already open.
void BM_Host_LoadTable(benchmark::State& state) {
    for (auto _ : state) {
        auto doc = TIoModule::OpenDocument(DocumentPath());
        doc->BaseInfoTable()->Open();
        benchmark::DoNotOptimize(doc->BaseInfoTable()->GetRecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// Loads the table once outside the clock, then saves every record in each iteration, either one by
// one or between StartTransaction and Commit.
void SaveAll(benchmark::State& state, bool oneTransaction) {
    auto doc = TIoModule::OpenDocument(DocumentPath());
    TIoTable* table = doc->BaseInfoTable();
    table->Open();
    int round = 0;
    for (auto _ : state) {
        ++round;
        if (oneTransaction) doc->StartTransaction();
        for (table->MoveFirst(); !table->Eof(); table->MoveNext()) {
            auto* item = static_cast<TBaseInfo*>(table->GetCurObject());
            // The value changes from round to round, so each later round has a changed field to
            // write.
            item->Flag = round;
            if (!item->Save(0)) throw std::runtime_error("save failed");
        }
        if (oneTransaction) doc->Commit();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
void BM_Host_SaveEach(benchmark::State& state) {
    SaveAll(state, false);
}
void BM_Host_SaveAllInOneTransaction(benchmark::State& state) {
    SaveAll(state, true);
}

void BM_Host_GetInfoByCode(benchmark::State& state) {
    auto doc = TIoModule::OpenDocument(DocumentPath());
    TBaseInfoTable* table = doc->BaseInfoTable();
    table->Open();
    std::vector<std::string> codes;
    // 7919 shares no factor with 10,000, so the codes come in scattered order and each exactly
    // once: 0, 7919, 5838, 3757 and so on. The largest product, about 79 million, fits an int.
    for (int i = 0; i < kItems; ++i) codes.push_back(CodeOf((i * 7919) % kItems));
    for (auto _ : state)
        for (const std::string& code : codes) benchmark::DoNotOptimize(table->GetInfo(code));
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_Host_LocateByCode(benchmark::State& state) {
    auto doc = TIoModule::OpenDocument(DocumentPath());
    TIoTable* table = doc->BaseInfoTable();
    table->Open();
    std::vector<TFieldValue> codes;
    // The field values are built before the clock runs, which leaves only the Locate calls to be
    // timed.
    for (int i = 0; i < kItems; ++i) codes.emplace_back(CodeOf((i * 7919) % kItems));
    for (auto _ : state)
        for (const TFieldValue& code : codes) benchmark::DoNotOptimize(table->Locate("CODE", code));
    state.SetItemsProcessed(state.iterations() * kItems);
}

// ---- the floor: SQLite's C API ----

using benchraw::TRawItem;

sqlite3* RawOpen() {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database.
    if (sqlite3_open_v2(DocumentPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("open failed");
    // The synchronous setting belongs to the connection, not the file, so it has to be set at each
    // open. The caller closes the returned handle.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr,
                 nullptr);
    return db;
}

std::vector<TRawItem> RawLoad(sqlite3* db) {
    return benchraw::ReadItems(db);
}

void BM_Sqlite_LoadTable(benchmark::State& state) {
    for (auto _ : state) {
        sqlite3* db = RawOpen();
        benchmark::DoNotOptimize(RawLoad(db).size());
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// Counterpart of SaveAll: the rows are read and the statement prepared before the clock runs, and
// each update finds its row by the RowNo kept in item.Row.
void RawSaveAll(benchmark::State& state, bool oneTransaction) {
    sqlite3* db = RawOpen();
    std::vector<TRawItem> items = RawLoad(db);
    // Ours writes the fields that changed since the row was read, here the flag alone.
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "UPDATE BaseInfo SET Flag=?1 WHERE RowNo=?2", -1, &s, nullptr);
    int round = 0;
    for (auto _ : state) {
        ++round;
        // Without this BEGIN, SQLite commits each UPDATE as its own transaction, 10,000 per round.
        if (oneTransaction) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (TRawItem& item : items) {
            item.Flag = round;
            sqlite3_bind_int(s, 1, item.Flag);
            sqlite3_bind_int64(s, 2, item.Row);
            if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error("update failed");
            // A stepped statement must be reset before the next row's values can be bound to it.
            sqlite3_reset(s);
        }
        if (oneTransaction) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Finalized first, because sqlite3_close refuses to close a connection that still has prepared
    // statements.
    sqlite3_finalize(s);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kItems);
}
void BM_Sqlite_SaveEach(benchmark::State& state) {
    RawSaveAll(state, false);
}
void BM_Sqlite_SaveAllInOneTransaction(benchmark::State& state) {
    RawSaveAll(state, true);
}

void BM_Sqlite_LookupByCode(benchmark::State& state) {
    sqlite3* db = RawOpen();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT Content FROM BaseInfo WHERE Code = ?1 ORDER BY RowNo LIMIT 1",
                       -1, &s, nullptr);
    std::vector<std::string> codes;
    for (int i = 0; i < kItems; ++i) codes.push_back(CodeOf((i * 7919) % kItems));
    for (auto _ : state) {
        for (const std::string& code : codes) {
            // SQLITE_STATIC makes SQLite use the string in place without copying it, which holds
            // because codes outlives the loop and is not changed in it.
            sqlite3_bind_text(s, 1, code.data(), static_cast<int>(code.size()), SQLITE_STATIC);
            // The column is read before the reset, which would invalidate the row's text.
            if (sqlite3_step(s) == SQLITE_ROW) benchmark::DoNotOptimize(benchraw::ColumnText(s, 0));
            sqlite3_reset(s);
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kItems);
}

}  // namespace

BENCHMARK(BM_Host_OpenDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Host_LoadTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_LoadTable)->Unit(benchmark::kMillisecond);
// The count is fixed at five rounds, 50,000 separate saves, where the other benchmarks let the
// library choose how often to repeat.
BENCHMARK(BM_Host_SaveEach)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Sqlite_SaveEach)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Host_SaveAllInOneTransaction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_SaveAllInOneTransaction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Host_GetInfoByCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Host_LocateByCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_LookupByCode)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
