// Putting a document of 100,000 items on the server: `baseinfo-host copy` run as a process and
// the library call it makes, beside the floor of the same rows into the same table shape
// through sqlite3 -csv piped into psql's \copy. The server is BASEINFO_TEST_PG (as
// scripts/pg-test-server.sh start gives it); sqlite3 and psql must be on PATH.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/host/BenchItems.h"
#include "bench/support/RunProcess.h"
#include "host/IoModule.h"

namespace fs = std::filesystem;

namespace {

constexpr int kItems = 100000;

std::string Server() {
    const char* uri = std::getenv("BASEINFO_TEST_PG");
    return uri ? uri : "";
}

std::string Target(const std::string& document) {
    return Server() + (Server().find('?') == std::string::npos ? "?" : "&") +
           "document=" + document;
}

void ServerExec(const std::string& sql) {
    PGconn* conn = PQconnectdb(Server().c_str());
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    PGresult* result = PQexec(conn, sql.c_str());
    const bool good = PQresultStatus(result) == PGRES_COMMAND_OK;
    std::string error = PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
    if (!good) throw std::runtime_error(error);
}

std::string Document() {
    return "bench_copy_" + std::to_string(::getpid());
}

void Drop() {
    ServerExec("DROP SCHEMA IF EXISTS \"" + Document() + "\" CASCADE");
}

// The source file, made once for the run and removed at exit.
const std::string& Source() {
    static const std::string path = [] {
        const fs::path folder =
            fs::temp_directory_path() / ("copy_bench_" + std::to_string(getpid()));
        fs::create_directories(folder);
        const std::string file = (folder / "Source.db").string();
        auto doc = TIoModule::OpenDocument(file, true);
        hostbench::FillItems(*doc, kItems);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::path(Source()).parent_path(), ec);
        });
        return file;
    }();
    return path;
}

bool Ready(benchmark::State& state) {
    if (!Server().empty()) return true;
    state.SkipWithError("BASEINFO_TEST_PG is not set: no server");
    return false;
}

void BM_Copy_BaseinfoHostToServer(benchmark::State& state) {
    if (!Ready(state)) return;
    Source();
    const std::string host = std::string(BASEINFO_BIN_DIR) + "/baseinfo-host";
    for (auto _ : state) {
        if (benchproc::RunProcess({host, "copy", Source(), Target(Document())}) != 0)
            throw std::runtime_error("copy failed");
        state.PauseTiming();
        Drop();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_Copy_LibraryCallToServer(benchmark::State& state) {
    if (!Ready(state)) return;
    Source();
    for (auto _ : state) {
        TIoModule::CopyDocument(Source(), Target(Document()));
        state.PauseTiming();
        Drop();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// The floor: the same rows out of SQLite as CSV and into the same table on the server, made
// before the clock runs.
void BM_Floor_Sqlite3CsvIntoPsqlCopy(benchmark::State& state) {
    if (!Ready(state)) return;
    Source();
    const std::string columns =
        "id, parentid, seq, code, groupno, name, content, kind, extvalue, blob, unit, recordid, "
        "flag";
    const std::string select =
        "SELECT ID, PARENTID, SEQ, Code, GroupNo, Name, Content, Kind, ExtValue, "
        "'\\x' || hex(Blob), Unit, RECORDID, Flag FROM BaseInfo ORDER BY rowid";
    const std::string copy =
        "\\copy \"" + Document() + "\".baseinfo (" + columns + ") FROM STDIN WITH (FORMAT csv)";
    const std::string pipeline = "set -o pipefail; sqlite3 -csv '" + Source() + "' \"" + select +
                                 "\" | psql -q -v ON_ERROR_STOP=1 '" + Server() + "' -c '" + copy +
                                 "'";
    for (auto _ : state) {
        state.PauseTiming();
        TIoModule::OpenDocument(Target(Document()), true);
        state.ResumeTiming();
        if (benchproc::RunProcess({"bash", "-c", pipeline}) != 0)
            throw std::runtime_error("floor failed");
        state.PauseTiming();
        Drop();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

}  // namespace

BENCHMARK(BM_Copy_BaseinfoHostToServer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Copy_LibraryCallToServer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Floor_Sqlite3CsvIntoPsqlCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
