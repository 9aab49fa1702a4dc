#pragma once
// Thin RAII layer over the SQLite C API, private to the host runtime.
#include <sqlite3.h>

#include <memory>
#include <string>

#include "host/IoObject.h"
#include "host/Variant.h"

namespace hostdb {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// A message for the caller: locked, damaged, or what the database said.
std::string Describe(sqlite3* db, int rc);
// Whether the failure was a full disk or the file-size limit.
bool NoRoom(sqlite3* db, int rc);
// Throws EHostError with the description of rc.
[[noreturn]] void Fail(sqlite3* db, int rc, const std::string& context);

// Runs statements without results; throws EHostError on failure.
void Exec(sqlite3* db, const std::string& sql);

// What every connection of a document is set to: the wait for another program's write,
// extended result codes, LIKE in exact letter case.
void Configure(sqlite3* db, int waitMs);
// Flags every connection of a document opens with besides its own: a connection is used
// only by the thread that opened it, so SQLite need not lock it on every call.
constexpr int kConnectionFlags = SQLITE_OPEN_NOMUTEX;

// Opens a private database: a temporary file of SQLite's own, deleted when it closes, whose
// pages stay in memory only as far as its page cache goes. An SQLite result code.
int OpenPrivate(sqlite3** db);
// Copies the whole database into target, as one read (inside the source's transaction
// when it has one); an SQLite result code.
int CopyDatabase(sqlite3* source, sqlite3* target);

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql);  // throws EHostError
    Statement(sqlite3* db, StmtHandle stmt) : Db(db), Stmt(std::move(stmt)) {}

    void Bind(int index, const TFieldValue& value);
    void BindAs(int index, const TFieldValue& value, TFieldType type);
    void BindInt(int index, int64_t value);
    // Returns true while there is a row; throws EHostError on failure.
    bool Step();
    void Reset();

    int64_t Int(int column) const { return sqlite3_column_int64(Stmt.get(), column); }
    std::string Text(int column) const;
    bool IsNull(int column) const { return sqlite3_column_type(Stmt.get(), column) == SQLITE_NULL; }
    TFieldValue Column(int column, TFieldType type) const;

private:
    sqlite3* Db;
    StmtHandle Stmt;
};

// Resets a cached statement when the scope ends, also when an error passes through.
class StatementUse {
public:
    explicit StatementUse(Statement& statement) : S(statement) {}
    ~StatementUse() { S.Reset(); }
    Statement* operator->() { return &S; }

private:
    Statement& S;
};

// Double-quoted SQL identifier.
std::string Quote(const std::string& name);

}  // namespace hostdb
