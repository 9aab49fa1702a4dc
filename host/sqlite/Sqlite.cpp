/*
 * Wraps SQLite calls so that failing ones surface as exceptions with a readable message. Exec, the
 * Statement constructor and Step hand bad result codes to Fail, which words them through Describe
 * and picks the exception type through NoRoom, while OpenPrivate and CopyDatabase return the code
 * for the caller to judge. A Statement is prepared once, then bound, stepped and read row by row,
 * and needs Reset before it is bound again.
 */
#include "host/sqlite/Sqlite.h"

#include "host/AtomicFile.h"
#include "host/HostError.h"
#include "host/detail/FieldValue.h"

namespace hostdb {

// The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 & 0xff
// gives 10, SQLITE_IOERR. An I/O error alone does not prove a full disk, so the system error
// decides, then a probe of the files.
bool NoRoom(sqlite3* db, int rc) {
    if ((rc & 0xff) == SQLITE_FULL) return true;
    if ((rc & 0xff) != SQLITE_IOERR || !db) return false;
    if (IsNoRoomErrno(sqlite3_system_errno(db))) return true;
    // The write's errno is often gone by now: the files say whether they had room.
    const char* file = sqlite3_db_filename(db, "main");
    // Temporary and in-memory databases have no file name, which leaves nothing to probe.
    if (!file || !*file) return false;
    for (const char* suffix : {"", "-wal", "-journal"})
        if (NoRoomErrno(std::string(file) + suffix)) return true;
    return false;
}

std::string Describe(sqlite3* db, int rc) {
    if (NoRoom(db, rc)) return "the disk is full or the file-size limit was reached";
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "the document is locked by another program";
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return "the document is damaged";
        case SQLITE_READONLY:
            return "the document cannot be written";
        default:
            break;
    }
    // sqlite3_errmsg describes the latest call on the connection, so Describe must run before db
    // is used again. Without a connection only the code's general text is available.
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return "database error: " + text;
}

void Fail(sqlite3* db, int rc, const std::string& context) {
    std::string message = Describe(db, rc);
    if (!context.empty()) message = context + ": " + message;
    if (NoRoom(db, rc)) throw EDiskFull(message);
    throw EHostError(message);
}

void Exec(sqlite3* db, const std::string& sql) {
    // Execution stops at the first failing statement; those before it stay in effect unless the
    // caller's transaction is rolled back.
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(db, rc, "");
}

void Configure(sqlite3* db, int waitMs) {
    sqlite3_busy_timeout(db, waitMs);
    sqlite3_extended_result_codes(db, 1);
    // Conditions of the callers compare with LIKE in exact letter case.
    Exec(db, "PRAGMA case_sensitive_like = ON");
}

// SQLite usually sets *db even when opening fails, so the caller must close the handle in that
// case too.
int OpenPrivate(sqlite3** db) {
    return sqlite3_open_v2("", db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kConnectionFlags,
                           nullptr);
}

int CopyDatabase(sqlite3* source, sqlite3* target) {
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup) return sqlite3_extended_errcode(target);
    // -1 copies all remaining pages in a single step.
    int rc = sqlite3_backup_step(backup, -1);
    // Needed after a failed step as well, because it releases the backup object.
    int finished = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE) return finished;
    // The reason lies with the source: the target is a private copy.
    int reason = sqlite3_extended_errcode(source);
    // If the source recorded no error, the step's own code is returned, so the failure is not
    // reported as SQLITE_OK.
    return reason != SQLITE_OK ? reason : rc;
}

Statement::Statement(sqlite3* db, const std::string& sql) : Db(db) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    Stmt.reset(stmt);
    if (rc != SQLITE_OK) Fail(db, rc, "");
}

void Statement::BindInt(int index, int64_t value) {
    sqlite3_bind_int64(Stmt.get(), index, value);
}

// The type held by the value decides how it is stored; a value of none of the three types becomes
// NULL. Parameter indexes start at 1, while result columns start at 0.
void Statement::Bind(int index, const TFieldValue& value) {
    sqlite3_stmt* s = Stmt.get();
    if (auto* i = std::get_if<int64_t>(&value)) {
        sqlite3_bind_int64(s, index, *i);
    } else if (auto* d = std::get_if<double>(&value)) {
        sqlite3_bind_double(s, index, *d);
    } else if (auto* t = std::get_if<std::string>(&value)) {
        sqlite3_bind_text(s, index, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(s, index);
    }
}

// Here the field's type decides, and the value is converted to it first. SQLITE_TRANSIENT makes
// SQLite copy the bytes, which is essential because the converted string dies at the end of its
// case.
void Statement::BindAs(int index, const TFieldValue& value, TFieldType type) {
    sqlite3_stmt* s = Stmt.get();
    switch (type) {
        case TFieldType::Text: {
            std::string text = FieldToText(value);
            sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
            break;
        }
        case TFieldType::Integer:
            sqlite3_bind_int64(s, index, FieldToInt(value));
            break;
        case TFieldType::Float:
            sqlite3_bind_double(s, index, FieldToFloat(value));
            break;
        case TFieldType::Blob: {
            std::string bytes = FieldToText(value);
            // An empty value is stored as a blob of length zero, not as NULL.
            if (bytes.empty())
                sqlite3_bind_zeroblob(s, index, 0);
            else
                sqlite3_bind_blob(s, index, bytes.data(), static_cast<int>(bytes.size()),
                                  SQLITE_TRANSIENT);
            break;
        }
    }
}

bool Statement::Step() {
    int rc = sqlite3_step(Stmt.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(Db, rc, "");
}

void Statement::Reset() {
    sqlite3_reset(Stmt.get());
    // sqlite3_reset keeps the bindings, so without this a parameter left unbound next time would
    // reuse its old value.
    sqlite3_clear_bindings(Stmt.get());
}

// The text is fetched before its length because fetching may convert the value and change its
// size. Passing the length keeps embedded zero bytes; NULL reads as an empty string.
std::string Statement::Text(int column) const {
    const unsigned char* text = sqlite3_column_text(Stmt.get(), column);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(Stmt.get(), column)));
}

// NULL reads as 0 or as an empty string here, so a caller that must tell them apart asks IsNull
// first.
TFieldValue Statement::Column(int column, TFieldType type) const {
    sqlite3_stmt* s = Stmt.get();
    switch (type) {
        case TFieldType::Text:
            return Text(column);
        case TFieldType::Integer:
            return static_cast<int64_t>(sqlite3_column_int64(s, column));
        case TFieldType::Float:
            return sqlite3_column_double(s, column);
        case TFieldType::Blob: {
            const void* bytes = sqlite3_column_blob(s, column);
            int size = sqlite3_column_bytes(s, column);
            if (!bytes || size <= 0) return std::string();
            return std::string(static_cast<const char*>(bytes), static_cast<size_t>(size));
        }
    }
    return {};
}

// Inner quotes are doubled so that they cannot end the identifier: a"b becomes "a""b".
std::string Quote(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace hostdb
