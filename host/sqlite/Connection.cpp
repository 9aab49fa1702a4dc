#include "host/sqlite/Connection.h"

#include <algorithm>

#include "host/HostError.h"
#include "host/detail/TableImpl.h"
#include "host/sqlite/Condition.h"

namespace {

// Conditions come from callers: they may read, never change anything.
int ReadOnlyAuthorizer(void*, int action, const char*, const char*, const char*, const char*) {
    switch (action) {
        case SQLITE_SELECT:
        case SQLITE_READ:
        case SQLITE_FUNCTION:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        default:
            return SQLITE_DENY;
    }
}

bool OnlyBlanks(const char* text) {
    for (; text && *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n' && *text != ';')
            return false;
    return true;
}

}  // namespace

TIoConnection::TIoConnection(hostdb::DbHandle db, std::string path)
    : Handle(std::move(db)), File(std::move(path)) {}

TIoConnection::~TIoConnection() {
    for (TIoTable::Impl* table : Tables) table->Disconnect();
    Tables.clear();
    Statements.clear();
    // Closing with a transaction open rolls it back.
}

hostdb::Statement& TIoConnection::Cached(const std::string& sql) {
    auto found = Statements.find(sql);
    if (found != Statements.end()) return *found->second;
    auto statement = std::make_unique<hostdb::Statement>(Db(), sql);
    return *Statements.emplace(sql, std::move(statement)).first->second;
}

bool TIoConnection::SelectRows(const char* table, const std::string& condition,
                               std::vector<int64_t>& rows) {
    rows.clear();
    hostdb::Condition parsed = hostdb::ParseCondition(condition);
    std::string row = hostdb::Quote("RowNo");
    std::string sql = "SELECT " + row + " FROM " + hostdb::Quote(table);
    // Line breaks end a trailing comment inside the caller's text.
    if (!parsed.Where.empty()) sql += " WHERE (\n" + parsed.Where + "\n)";
    sql += " ORDER BY ";
    if (!parsed.OrderBy.empty()) sql += parsed.OrderBy + "\n, ";
    sql += row;

    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    sqlite3_set_authorizer(Db(), ReadOnlyAuthorizer, nullptr);
    int rc = sqlite3_prepare_v2(Db(), sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
    sqlite3_set_authorizer(Db(), nullptr, nullptr);
    hostdb::StmtHandle stmt(raw);
    if (rc != SQLITE_OK || !raw || !OnlyBlanks(tail)) {
        Error = rc != SQLITE_OK ? sqlite3_errmsg(Db()) : "more than one statement";
        Error = "condition refused (" + condition + "): " + Error;
        return false;
    }
    hostdb::Statement query(Db(), std::move(stmt));
    while (query.Step()) rows.push_back(query.Int(0));
    Error.clear();
    return true;
}

void TIoConnection::Attach(TIoTable::Impl* table) {
    if (std::find(Tables.begin(), Tables.end(), table) == Tables.end()) Tables.push_back(table);
}

void TIoConnection::Detach(TIoTable::Impl* table) {
    Tables.erase(std::remove(Tables.begin(), Tables.end(), table), Tables.end());
}

void TIoConnection::Begin() {
    if (Level == 0)
        hostdb::Exec(Db(), "BEGIN IMMEDIATE");
    else
        hostdb::Exec(Db(), "SAVEPOINT tx" + std::to_string(Level + 1));
    ++Level;
    for (TIoTable::Impl* table : Tables) table->PushSnapshot();
}

void TIoConnection::Commit() {
    if (Level == 0) throw EHostError("commit without a transaction");
    if (Level == 1)
        hostdb::Exec(Db(), "COMMIT");
    else
        hostdb::Exec(Db(), "RELEASE tx" + std::to_string(Level));
    for (TIoTable::Impl* table : Tables) table->DropSnapshot();
    --Level;
}

void TIoConnection::Rollback() {
    if (Level == 0) throw EHostError("rollback without a transaction");
    int rc = SQLITE_OK;
    // The database may have ended the transaction itself after a hard error.
    if (!sqlite3_get_autocommit(Db())) {
        std::string sql = Level == 1 ? std::string("ROLLBACK")
                                     : "ROLLBACK TO tx" + std::to_string(Level) + "; RELEASE tx" +
                                           std::to_string(Level);
        rc = sqlite3_exec(Db(), sql.c_str(), nullptr, nullptr, nullptr);
    }
    for (TIoTable::Impl* table : Tables) table->RestoreSnapshot();
    --Level;
    if (rc != SQLITE_OK) hostdb::Fail(Db(), rc, "rollback");
}

namespace hostdb {

AtomicChange::AtomicChange(sqlite3* db) : Db(db) {
    Exec(db, "SAVEPOINT change");
}

AtomicChange::~AtomicChange() {
    if (!Finished)
        sqlite3_exec(Db, "ROLLBACK TO change; RELEASE change", nullptr, nullptr, nullptr);
}

void AtomicChange::Done() {
    Exec(Db, "RELEASE change");
    Finished = true;
}

}  // namespace hostdb
