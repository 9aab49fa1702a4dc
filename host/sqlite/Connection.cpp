#include "host/sqlite/Connection.h"

#include <algorithm>
#include <optional>

#include "host/HostError.h"
#include "host/IoModule.h"
#include "host/detail/FieldValue.h"
#include "host/detail/TableImpl.h"
#include "host/sqlite/ChangeLog.h"
#include "host/sqlite/Condition.h"
#include "host/sqlite/Schema.h"

using hostdb::Quote;
using hostdb::StatementUse;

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

// How a refusal names the record, as the server's refusals do.
std::string RecordLabel(const hostdb::TableSchema& table, const TIoObject& object) {
    const auto field = [&](const char* name) {
        const int index = hostdetail::FindField(*table.Fields, name);
        return index < 0 ? std::string() : FieldToText(object.GetField(static_cast<size_t>(index)));
    };
    switch (table.Class) {
        case TTableClass::BaseInfo: {
            const std::string code = field("Code"), name = field("Name");
            const std::string label = "item \"" + (code.empty() ? field("ID") : code) + "\"";
            return name.empty() ? label : label + " (" + name + ")";
        }
        case TTableClass::ExtraValue:
            return "value \"" + field("Key") + "\"";
        default:
            return std::string(table.Name) + " record \"" + field("ID") + "\"";
    }
}

// Runs a statement that writes the record's row. A row that would give a record's identity
// (an item's ID, an extra value's key) to a second row is refused as the server refuses it,
// naming the record, not the index.
void StepWrite(sqlite3* db, hostdb::Statement& statement, const std::string& file,
               const hostdb::TableSchema& table, const TIoObject& object) {
    try {
        statement.Step();
    } catch (const EHostError&) {
        if (sqlite3_extended_errcode(db) != SQLITE_CONSTRAINT_UNIQUE) throw;
        throw EDocumentConflict("document \"" + file + "\": the " + RecordLabel(table, object) +
                                " is in the document already: another record has the same " +
                                (table.Class == TTableClass::ExtraValue ? "key" : "ID") +
                                "; nothing was written");
    }
}

}  // namespace

TSqliteConnection::TSqliteConnection(hostdb::DbHandle db, std::string path, bool snapshot)
    : Handle(std::move(db)), File(std::move(path)), Snapshot(snapshot) {
    // A snapshot never writes the file, nor does the private copy it may become.
    if (!Snapshot) WriteBack = std::make_unique<hostdb::LogWriteBack>(Db());
    Logging = !Snapshot && hostdb::HasChangeLog(Db());
    if (Logging) {
        hostdb::InstallChangeLog(Db(), &Origin);
        hostdb::TrimChangeLog(Cached(hostdb::TrimChangeLogSql()));
    }
}

std::vector<TChangeEntry> TSqliteConnection::ReadChanges(const TChangeFilter& filter) {
    return hostdb::ReadChangeLog(Db(), filter);
}

void TSqliteConnection::EnsureWritable() {
    if (!Snapshot) {
        // A document of an older version gets the documents' mark with its first change.
        if (!Marked) {
            hostdb::MarkAsDocument(Db());
            Marked = true;
        }
        return;
    }
    // The changes go to a private copy, not to memory, which would hold the whole document.
    sqlite3* raw = nullptr;
    int rc = hostdb::OpenPrivate(&raw);
    hostdb::DbHandle copy(raw);
    if (rc == SQLITE_OK) rc = hostdb::CopyDatabase(Db(), raw);
    if (rc != SQLITE_OK) hostdb::Fail(raw, rc, "cannot keep the changes of \"" + File + "\"");
    hostdb::Configure(raw, TIoModule::kDefaultWaitMs);
    // The statements belong to the file's connection, which ends with its snapshot.
    Statements.clear();
    Handle = std::move(copy);
    Snapshot = false;
    Marked = true;  // the copy is private: the file is not written
    for (int level = 1; level <= Depth(); ++level) BeginLevel(level);
}

TSqliteConnection::~TSqliteConnection() {
    DisconnectTables();
    Statements.clear();
    // Closing with a transaction open rolls it back.
}

hostdb::Statement& TSqliteConnection::Cached(const std::string& sql) {
    auto found = Statements.find(sql);
    if (found != Statements.end()) return *found->second;
    auto statement = std::make_unique<hostdb::Statement>(Db(), sql);
    return *Statements.emplace(sql, std::move(statement)).first->second;
}

const TSqliteConnection::TableSql& TSqliteConnection::SqlOf(const hostdb::TableSchema& schema) {
    auto found = Sql.find(&schema);
    if (found != Sql.end()) return found->second;
    const std::string table = Quote(schema.Name);
    const std::string row = Quote(hostdb::kRowColumn);
    std::string columns, marks;
    int n = 0;
    for (const TFieldDef& field : *schema.Fields) {
        ++n;
        columns += (columns.empty() ? "" : ", ") + Quote(field.Name);
        marks += (marks.empty() ? "?" : ", ?") + std::to_string(n);
    }
    TableSql sql;
    sql.Load = "SELECT " + row + ", " + columns + " FROM " + table + " ORDER BY " + row;
    sql.Insert = "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")";
    sql.DeleteRun = "DELETE FROM " + table + " WHERE " + row + " BETWEEN ?1 AND ?2";
    sql.LastKey = "SELECT IFNULL(MAX(" + row + "), 0) FROM " + table;
    sql.FirstKey = "SELECT IFNULL(MIN(" + row + "), 0) FROM " + table;
    sql.MoveRow = "UPDATE " + table + " SET " + row + " = ?1 WHERE " + row + " = ?2";
    sql.Count = "SELECT count(*) FROM " + table;
    return Sql.emplace(&schema, std::move(sql)).first->second;
}

TStoreMark TSqliteConnection::Mark() {
    // The data version changes with every commit of another connection, the count of changes
    // with every row this connection writes.
    hostdb::Statement& version = Cached("PRAGMA data_version");
    StatementUse use(version);
    TStoreMark mark;
    if (version.Step()) mark.Version = version.Int(0);
    mark.Changes = sqlite3_total_changes64(Db());
    return mark;
}

TStoreMark TSqliteConnection::LoadRows(const hostdb::TableSchema& table, const RowSink& take) {
    const auto& fields = *table.Fields;
    // The mark and the rows from one read: outside a transaction the read gets one of its own.
    const bool own = sqlite3_get_autocommit(Db()) != 0;
    if (own) hostdb::Exec(Db(), "BEGIN");
    TStoreMark mark;
    try {
        mark = Mark();
        hostdb::Statement& load = Cached(SqlOf(table).Load);
        StatementUse use(load);
        std::vector<TFieldValue> values(fields.size());
        while (load.Step()) {
            for (size_t i = 0; i < fields.size(); ++i)
                values[i] = load.Column(static_cast<int>(i + 1), fields[i].Type);
            take(load.Int(0), values);
        }
    } catch (...) {
        if (own && !sqlite3_get_autocommit(Db()))
            sqlite3_exec(Db(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (own) hostdb::Exec(Db(), "COMMIT");
    return mark;
}

int64_t TSqliteConnection::QueryKey(const std::string& sql) {
    hostdb::Statement& query = Cached(sql);
    StatementUse use(query);
    return query.Step() ? query.Int(0) : 0;
}

bool TSqliteConnection::MoveRowsToEnd(const hostdb::TableSchema& table,
                                      const std::vector<int64_t>& rows,
                                      std::vector<int64_t>& keys) {
    return MoveRows(table, rows, keys, [&] {
        // Above 0 even when every stored key is below it.
        return std::max<int64_t>(QueryKey(SqlOf(table).LastKey), 0) + 1;
    });
}

bool TSqliteConnection::MoveRowsToFront(const hostdb::TableSchema& table,
                                        const std::vector<int64_t>& rows,
                                        std::vector<int64_t>& keys) {
    return MoveRows(table, rows, keys, [&] {
        const int64_t lowest = QueryKey(SqlOf(table).FirstKey);
        const int64_t count = static_cast<int64_t>(rows.size());
        // Below the lowest key, and past 0 to the keys below it when there is no room above
        // it: 0 is the key of a record not stored.
        return lowest - count >= 1 ? lowest - count : std::min<int64_t>(lowest, 0) - count;
    });
}

bool TSqliteConnection::MoveRows(const hostdb::TableSchema& table, const std::vector<int64_t>& rows,
                                 std::vector<int64_t>& keys,
                                 const std::function<int64_t()>& firstKey) {
    keys.clear();
    if (rows.empty()) return true;
    EnsureWritable();
    const TableSql& sql = SqlOf(table);
    // Moving most rows of a big table, making its indexes again afterwards costs less than
    // moving every row's entry in each of them.
    std::vector<hostdb::IndexSql> remade;
    if (rows.size() >= kRemakeIndexesFrom &&
        static_cast<int64_t>(rows.size()) * 2 >= QueryKey(sql.Count))
        remade = hostdb::IndexesOf(table);
    // The move is whole. Outside a transaction a savepoint is the transaction and costs
    // nothing; inside one it would copy aside every page the move touches (all of the table
    // and its indexes when the rows lie all over it), so there the rows moved so far are put
    // back should one of them fail. Dropped indexes are the savepoint's to bring back.
    std::optional<hostdb::AtomicChange> change;
    if (sqlite3_get_autocommit(Db()) || !remade.empty()) change.emplace(Db());
    for (const hostdb::IndexSql& index : remade)
        hostdb::Exec(Db(), "DROP INDEX " + Quote(index.Name));
    // The row keeps what it holds; only its key moves.
    hostdb::Statement& move = Cached(sql.MoveRow);
    const auto moveRow = [&](int64_t from, int64_t to) {
        StatementUse use(move);
        move.BindInt(1, to);
        move.BindInt(2, from);
        move.Step();
        return sqlite3_changes(Db()) == 1;
    };
    keys.reserve(rows.size());
    int64_t key = firstKey();
    try {
        for (int64_t row : rows) {
            if (!moveRow(row, key))
                throw EHostError("row " + std::to_string(row) + " of " + table.Name +
                                 " is no longer stored");
            keys.push_back(key++);
        }
    } catch (...) {
        if (!change) {
            for (size_t k = keys.size(); k-- > 0;) {
                try {
                    moveRow(keys[k], rows[k]);
                } catch (...) {
                    break;  // the store failed: the transaction is the caller's to roll back
                }
            }
        }
        keys.clear();
        throw;
    }
    for (const hostdb::IndexSql& index : remade) hostdb::Exec(Db(), index.Create);
    if (change) change->Done();
    return true;
}

int64_t TSqliteConnection::InsertRow(const hostdb::TableSchema& table, const TIoObject& object) {
    EnsureWritable();
    const auto& defs = *table.Fields;
    hostdb::Statement& insert = Cached(SqlOf(table).Insert);
    StatementUse use(insert);
    for (size_t i = 0; i < defs.size(); ++i)
        insert.BindAs(static_cast<int>(i + 1), object.GetField(i), defs[i].Type);
    StepWrite(Db(), insert, File, table, object);
    const int64_t key = sqlite3_last_insert_rowid(Db());
    if (key != 0) return key;
    // The file gives one above its highest key, which rows moved to the front can leave at
    // -1; 0 is the key of a record not stored, and 1 is free then.
    hostdb::Statement& move = Cached(SqlOf(table).MoveRow);
    StatementUse moving(move);
    move.BindInt(1, 1);
    move.BindInt(2, 0);
    move.Step();
    return 1;
}

bool TSqliteConnection::UpdateRow(const hostdb::TableSchema& table, const TIoObject& object,
                                  const std::vector<size_t>& fields) {
    EnsureWritable();
    const auto& defs = *table.Fields;
    std::string sql = "UPDATE " + Quote(table.Name) + " SET ";
    for (size_t k = 0; k < fields.size(); ++k)
        sql += (k ? ", " : "") + Quote(defs[fields[k]].Name) + " = ?" + std::to_string(k + 1);
    sql += " WHERE " + Quote(hostdb::kRowColumn) + " = ?" + std::to_string(fields.size() + 1);
    // A file gives the key of its last row again once that row is gone: the row must still
    // hold the record's item (its first field, ID or Key, as read), or it is not its row.
    const bool sameItem = fields.empty() || fields.front() != 0;
    if (sameItem) sql += " AND " + Quote(defs[0].Name) + " = ?" + std::to_string(fields.size() + 2);
    hostdb::Statement& update = Cached(sql);
    StatementUse use(update);
    for (size_t k = 0; k < fields.size(); ++k)
        update.BindAs(static_cast<int>(k + 1), object.GetField(fields[k]), defs[fields[k]].Type);
    update.BindInt(static_cast<int>(fields.size() + 1), object.RowId());
    if (sameItem)
        update.BindAs(static_cast<int>(fields.size() + 2), object.GetField(0), defs[0].Type);
    StepWrite(Db(), update, File, table, object);
    return sqlite3_changes(Db()) == 1;
}

void TSqliteConnection::DeleteRows(const hostdb::TableSchema& table,
                                   const std::vector<int64_t>& rows) {
    EnsureWritable();
    // One statement per run of consecutive keys.
    std::vector<std::pair<int64_t, int64_t>> runs;
    for (size_t first = 0; first < rows.size();) {
        size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1) ++last;
        runs.emplace_back(rows[first], rows[last]);
        first = last + 1;
    }
    hostdb::Statement& remove = Cached(SqlOf(table).DeleteRun);
    auto removeRun = [&](const std::pair<int64_t, int64_t>& run) {
        StatementUse use(remove);
        remove.BindInt(1, run.first);
        remove.BindInt(2, run.second);
        remove.Step();
    };
    // One statement is whole by itself; several need a savepoint.
    if (runs.size() == 1) {
        removeRun(runs.front());
        return;
    }
    hostdb::AtomicChange change(Db());
    for (const auto& run : runs) removeRun(run);
    change.Done();
}

void TSqliteConnection::FindRows(const hostdb::TableSchema& table, const std::vector<int>& fields,
                                 const std::vector<TFieldValue>& values,
                                 const std::function<bool(int64_t row)>& accept) {
    const auto& defs = *table.Fields;
    std::string sql =
        "SELECT " + Quote(hostdb::kRowColumn) + " FROM " + Quote(table.Name) + " WHERE ";
    for (size_t k = 0; k < fields.size(); ++k)
        sql += (k ? " AND " : "") + Quote(defs[static_cast<size_t>(fields[k])].Name) + " = ?" +
               std::to_string(k + 1);
    sql += " ORDER BY " + Quote(hostdb::kRowColumn);
    hostdb::Statement& query = Cached(sql);
    StatementUse use(query);
    for (size_t k = 0; k < values.size(); ++k) query.Bind(static_cast<int>(k + 1), values[k]);
    while (query.Step())
        if (accept(query.Int(0))) return;
}

bool TSqliteConnection::SelectRows(const hostdb::TableSchema& table, const std::string& condition,
                                   std::vector<int64_t>& rows) {
    rows.clear();
    hostdb::Condition parsed = hostdb::ParseCondition(condition);
    std::string row = hostdb::Quote(hostdb::kRowColumn);
    std::string sql = "SELECT " + row + " FROM " + hostdb::Quote(table.Name);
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

// A snapshot has nothing to undo: its levels reach the database only with its first change.
void TSqliteConnection::BeginLevel(int level) {
    if (Snapshot) return;
    if (level == 1)
        hostdb::Exec(Db(), "BEGIN IMMEDIATE");
    else
        hostdb::Exec(Db(), "SAVEPOINT tx" + std::to_string(level));
}

void TSqliteConnection::CommitLevel(int level) {
    if (Snapshot) return;
    if (level == 1 && Logging) hostdb::TrimChangeLog(Cached(hostdb::TrimChangeLogSql()));
    if (level == 1)
        hostdb::Exec(Db(), "COMMIT");
    else
        hostdb::Exec(Db(), "RELEASE tx" + std::to_string(level));
}

void TSqliteConnection::RollbackLevel(int level) {
    if (Snapshot) return;
    // The mark may have been written inside what is undone.
    Marked = false;
    // The database may have ended the transaction itself after a hard error.
    if (sqlite3_get_autocommit(Db())) return;
    std::string sql = level == 1 ? std::string("ROLLBACK")
                                 : "ROLLBACK TO tx" + std::to_string(level) + "; RELEASE tx" +
                                       std::to_string(level);
    int rc = sqlite3_exec(Db(), sql.c_str(), nullptr, nullptr, nullptr);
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
