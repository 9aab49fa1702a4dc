#include "tests/host/StoreParam.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>

namespace hosttest {
namespace {

std::string Quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// A result of one statement on the test server, "" and a failure when it fails.
std::string ServerExec(const std::string& uri, const std::string& sql, bool* ok = nullptr) {
    PGconn* conn = PQconnectdb(uri.c_str());
    std::string value;
    bool good = false;
    if (PQstatus(conn) == CONNECTION_OK) {
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        PGresult* result = PQexec(conn, sql.c_str());
        ExecStatusType status = PQresultStatus(result);
        good = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (status == PGRES_TUPLES_OK && PQntuples(result) > 0) value = PQgetvalue(result, 0, 0);
        if (!good) value = PQresultErrorMessage(result);
        PQclear(result);
    } else {
        value = PQerrorMessage(conn);
    }
    PQfinish(conn);
    if (ok) *ok = good;
    return value;
}

}  // namespace

std::string StoreLabel(const ::testing::TestParamInfo<TStore>& info) {
    return info.param == TStore::File ? "File" : "Server";
}

std::string ServerUri() {
    const char* uri = std::getenv("BASEINFO_TEST_PG");
    return uri && !ServerSkippedOnPurpose() ? uri : "";
}

bool ServerSkippedOnPurpose() {
    const char* uri = std::getenv("BASEINFO_TEST_PG");
    return uri && std::string(uri) == "skip";
}

TStoreDocs::TStoreDocs(TStore store) : Kind(store) {
    if (Kind == TStore::Server) Server = ServerUri();
}

TStoreDocs::~TStoreDocs() {
    for (const std::string& document : Made)
        ServerExec(Server, "DROP SCHEMA IF EXISTS " + Quoted(document) + " CASCADE");
}

std::string TStoreDocs::Name(const std::string& base) {
    if (Kind == TStore::File) return Dir.File(base + ".db");
    static int counter = 0;
    std::string document =
        "t" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + "_" + base;
    Made.push_back(document);
    return Server + (Server.find('?') == std::string::npos ? "?" : "&") + "document=" + document;
}

std::string TStoreDocs::DocumentOf(const std::string& name) {
    size_t at = name.rfind("document=");
    return at == std::string::npos ? std::string() : name.substr(at + 9);
}

int64_t TStoreDocs::CountRows(const std::string& name, const std::string& where,
                              const std::string& table) {
    std::string sql = "SELECT count(*) FROM " + table + " WHERE " + where;
    if (Kind == TStore::Server) {
        bool ok = false;
        std::string value =
            ServerExec(Server, "SET search_path = " + Quoted(DocumentOf(name)) + "; " + sql, &ok);
        EXPECT_TRUE(ok) << value;
        return ok ? std::stoll(value) : -1;
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    int64_t count = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        count = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

std::vector<std::string> TStoreDocs::ReadRows(const std::string& name, const std::string& sql) {
    std::vector<std::string> rows;
    if (Kind == TStore::Server) {
        PGconn* conn = PQconnectdb(Server.c_str());
        EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        PGresult* path = PQexec(conn, ("SET search_path = " + Quoted(DocumentOf(name))).c_str());
        PQclear(path);
        // Binary results: a text's or a blob's bytes as they are.
        PGresult* result =
            PQexecParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1);
        EXPECT_EQ(PQresultStatus(result), PGRES_TUPLES_OK) << PQresultErrorMessage(result);
        for (int r = 0; r < PQntuples(result); ++r) {
            std::string row;
            for (int c = 0; c < PQnfields(result); ++c) {
                if (c > 0) row += "|";
                row.append(PQgetvalue(result, r, c),
                           static_cast<size_t>(PQgetlength(result, r, c)));
            }
            rows.push_back(row);
        }
        PQclear(result);
        PQfinish(conn);
        return rows;
    }
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            if (c > 0) row += "|";
            const void* bytes = sqlite3_column_blob(stmt, c);
            if (bytes) row.append(static_cast<const char*>(bytes), sqlite3_column_bytes(stmt, c));
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

void TStoreDocs::RunSql(const std::string& name, const std::string& sql) {
    if (Kind == TStore::Server) {
        bool ok = false;
        std::string message =
            ServerExec(Server, "SET search_path = " + Quoted(DocumentOf(name)) + "; " + sql, &ok);
        ASSERT_TRUE(ok) << message;
        return;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(name.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

}  // namespace hosttest
