// The data package on a PostgreSQL document against the same statements run through bare
// libpq in the same run: loading a table of 10,000 items, saving every record once in one
// transaction, looking items up by code. The server is BASEINFO_TEST_PG (as the tests'
// scripts/pg-test-server.sh start gives it).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/host/BenchItems.h"
#include "host/BaseInfo.h"
#include "host/IoModule.h"
#include "host/Utils.h"

namespace {

using hostbench::CodeOf;

constexpr int kItems = 10000;
constexpr int kLookups = 1000;

std::string Server() {
    // An unset variable is turned into an empty string, since building a std::string from a null
    // pointer is not allowed. Ready tests for that empty string.
    const char* uri = std::getenv("BASEINFO_TEST_PG");
    return uri ? uri : "";
}

std::string Schema() {
    // The process id gives each run on a machine its own schema, so two runs at the same time
    // don't fill or drop each other's data.
    static const std::string name = "bench_" + std::to_string(::getpid());
    return name;
}

// Opens a connection that the caller must end with PQfinish. The empty notice processor keeps
// server notices, such as those a cascading drop sends, out of the output.
PGconn* RawConnect() {
    PGconn* conn = PQconnectdb(Server().c_str());
    if (PQstatus(conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn));
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return conn;
}

// Meant for commands that return no rows: a SELECT ends with another status and would throw. The
// result can be cleared before the throw because the message is taken from the connection.
void RawExec(PGconn* conn, const std::string& sql) {
    PGresult* result = PQexec(conn, sql.c_str());
    bool good = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    if (!good) throw std::runtime_error(PQerrorMessage(conn));
}

// One document for the whole run, removed at exit.
const std::string& DocumentName() {
    // The first call creates the document and fills it; later calls only return its address. The
    // document parameter is joined with "?" or, if the address already has parameters, with "&",
    // giving for example "?document=bench_123".
    static const std::string name = [] {
        std::string uri = Server() + (Server().find('?') == std::string::npos ? "?" : "&") +
                          "document=" + Schema();
        auto doc = TIoModule::OpenDocument(uri, true);
        hostbench::FillItems(*doc, kItems);
        // Schema has been called by now, so its static string already exists. Exit handlers and
        // static destructors run in reverse order, which means the string is still alive when this
        // handler uses it. The handler opens its own connection, as none is kept for the whole
        // run.
        std::atexit([] {
            PGconn* conn = RawConnect();
            RawExec(conn, "DROP SCHEMA " + Schema() + " CASCADE");
            PQfinish(conn);
        });
        return uri;
    }();
    return name;
}

// Has to come first in every benchmark: without a server, DocumentName would try to create a
// document at an address that names none. On false the caller returns at once, and the benchmark
// is reported as skipped with this message.
bool Ready(benchmark::State& state) {
    if (!Server().empty()) return true;
    state.SkipWithError("BASEINFO_TEST_PG is not set: no server");
    return false;
}

// ---- the data package ----

void BM_Server_LoadTable(benchmark::State& state) {
    if (!Ready(state)) return;
    // Called only for its effect: the document is created and filled here rather than inside the
    // first timed iteration.
    DocumentName();
    for (auto _ : state) {
        auto doc = TIoModule::OpenDocument(DocumentName());
        doc->BaseInfoTable()->Open();
        benchmark::DoNotOptimize(doc->BaseInfoTable()->GetRecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_Server_SaveAllInOneTransaction(benchmark::State& state) {
    if (!Ready(state)) return;
    auto doc = TIoModule::OpenDocument(DocumentName());
    TIoTable* table = doc->BaseInfoTable();
    table->Open();
    int round = 0;
    for (auto _ : state) {
        ++round;
        // Each round has a transaction of its own, committed inside the loop, so the cost of the
        // commit is part of the measured time.
        TIoTransaction transaction(doc.get());
        for (table->MoveFirst(); !table->Eof(); table->MoveNext()) {
            auto* item = static_cast<TBaseInfo*>(table->GetCurObject());
            item->Flag = round;
            if (!item->Save(0)) throw std::runtime_error("save failed");
        }
        transaction.Commit();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_Server_GetInfoByCode(benchmark::State& state) {
    if (!Ready(state)) return;
    auto doc = TIoModule::OpenDocument(DocumentName());
    TBaseInfoTable* table = doc->BaseInfoTable();
    table->Open();
    std::vector<std::string> codes;
    // Takes 1000 different codes scattered over the table, starting with C0, C7919 and C5838. None
    // repeats, because 7919 and 10,000 have no common factor.
    for (int i = 0; i < kLookups; ++i) codes.push_back(CodeOf((i * 7919) % kItems));
    for (auto _ : state)
        for (const std::string& code : codes) benchmark::DoNotOptimize(table->GetInfo(code));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

// ---- the floor: the same statements through libpq ----

struct RawItem {
    int64_t Row, Version;
    std::vector<std::string> Values;  // the thirteen fields as text
};

// The order matters: RawLoad stores these columns in Values by position, and the save benchmark
// finds flag as the last one, at index 12.
const char* kColumns =
    "id, parentid, seq, code, groupno, name, content, kind, extvalue, blob, unit, recordid, flag";

std::vector<RawItem> RawLoad(PGconn* conn) {
    std::string sql = std::string("SELECT rowno, rowversion, ") + kColumns + " FROM " + Schema() +
                      ".baseinfo ORDER BY rowno";
    PGresult* result = PQexecParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    std::vector<RawItem> items;
    const int rows = PQntuples(result);
    items.reserve(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        RawItem item{
            std::atoll(PQgetvalue(result, r, 0)), std::atoll(PQgetvalue(result, r, 1)), {}};
        // Columns 0 and 1 went into Row and Version, so column c ends up in Values[c - 2]. A null
        // arrives as an empty string of length 0 and can't be told from an empty text.
        for (int c = 2; c < 15; ++c)
            item.Values.emplace_back(PQgetvalue(result, r, c),
                                     static_cast<size_t>(PQgetlength(result, r, c)));
        items.push_back(std::move(item));
    }
    PQclear(result);
    return items;
}

void BM_Libpq_LoadTable(benchmark::State& state) {
    if (!Ready(state)) return;
    DocumentName();
    for (auto _ : state) {
        PGconn* conn = RawConnect();
        benchmark::DoNotOptimize(RawLoad(conn).size());
        PQfinish(conn);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_Libpq_SaveAllInOneTransaction(benchmark::State& state) {
    if (!Ready(state)) return;
    DocumentName();
    PGconn* conn = RawConnect();
    std::vector<RawItem> items = RawLoad(conn);
    // A save writes only the fields that changed: here the flag, with the row's version.
    std::string sql = "UPDATE " + Schema() +
                      ".baseinfo SET flag = $1, rowversion = rowversion + 1 WHERE rowno = $2 "
                      "AND rowversion = $3 RETURNING rowversion";
    // Prepared once per connection, so the server does not parse the statement again for each row.
    PQclear(PQprepare(conn, "save", sql.c_str(), 0, nullptr));
    int round = 0;
    for (auto _ : state) {
        ++round;
        RawExec(conn, "BEGIN");
        for (RawItem& item : items) {
            item.Values[12] = std::to_string(round);
            std::string row = std::to_string(item.Row), version = std::to_string(item.Version);
            // libpq gets bare pointers here, so row and version are named variables that live
            // until the call has returned.
            const char* values[3] = {item.Values[12].c_str(), row.c_str(), version.c_str()};
            PGresult* result = PQexecPrepared(conn, "save", 3, values, nullptr, nullptr, 0);
            // RETURNING yields one row if the update matched. No row means that rowno is gone or
            // that rowversion is no longer the one that was read.
            if (PQntuples(result) != 1) throw std::runtime_error("save failed");
            // The new version must be kept for the next round: a row read at version 1 comes back
            // as 2, and the next update has to ask for 2 to match.
            item.Version = std::atoll(PQgetvalue(result, 0, 0));
            PQclear(result);
        }
        RawExec(conn, "COMMIT");
    }
    PQfinish(conn);
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_Libpq_GetInfoByCode(benchmark::State& state) {
    if (!Ready(state)) return;
    DocumentName();
    PGconn* conn = RawConnect();
    std::string sql =
        "SELECT rowno FROM " + Schema() + ".baseinfo WHERE code = $1::text ORDER BY rowno";
    PQclear(PQprepare(conn, "find", sql.c_str(), 0, nullptr));
    std::vector<std::string> codes;
    for (int i = 0; i < kLookups; ++i) codes.push_back(CodeOf((i * 7919) % kItems));
    for (auto _ : state)
        for (const std::string& code : codes) {
            const char* values[1] = {code.c_str()};
            // The last argument asks for binary results. Only the number of rows is used, so no
            // value has to be decoded.
            PGresult* result = PQexecPrepared(conn, "find", 1, values, nullptr, nullptr, 1);
            benchmark::DoNotOptimize(PQntuples(result));
            PQclear(result);
        }
    PQfinish(conn);
    state.SetItemsProcessed(state.iterations() * kLookups);
}

}  // namespace

// Each Server benchmark is followed by its libpq counterpart, so the two times stand next to each
// other in the report.
BENCHMARK(BM_Server_LoadTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpq_LoadTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_SaveAllInOneTransaction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpq_SaveAllInOneTransaction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_GetInfoByCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpq_GetInfoByCode)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
