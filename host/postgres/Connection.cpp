#include "host/postgres/Connection.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "host/ChangeLog.h"
#include "host/HostError.h"
#include "host/detail/FieldValue.h"
#include "host/postgres/ChangeLog.h"
#include "host/postgres/Condition.h"
#include "host/sqlite/Schema.h"

namespace hostpg {
namespace {

// Seventeen significant digits are enough for a double to come back from its text unchanged. NaN
// and the infinities get the spellings the server reads, since printf's own differ by platform.
std::string FloatText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

bool ParseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // The number must reach the end of the text: "12" and "1e3" pass, "12a" does not.
    return end && *end == '\0';
}

// What a caller recognises the record by, for a conflict message; field gives a text field
// by its name.
template <typename Field>
std::string LabelOf(const hostdb::TableSchema& table, const Field& field) {
    // An item with code A1 and name Pump is shown as item "A1" (Pump); without a code its ID takes
    // that place, and without a name the brackets are left out.
    switch (table.Class) {
        case TTableClass::BaseInfo: {
            std::string code = field("Code"), name = field("Name");
            std::string label = "item \"" + (code.empty() ? field("ID") : code) + "\"";
            return name.empty() ? label : label + " (" + name + ")";
        }
        case TTableClass::ExtraValue:
            return "value \"" + field("Key") + "\"";
        default:
            return std::string(table.Name) + " record \"" + field("ID") + "\"";
    }
}

std::string ItemLabel(const hostdb::TableSchema& table, const TIoObject& object) {
    return LabelOf(table, [&](const char* name) {
        int index = hostdetail::FindField(*table.Fields, name);
        return index < 0 ? std::string() : FieldToText(object.GetField(static_cast<size_t>(index)));
    });
}

// The same of a row of a result that holds the row key, its version and every field.
std::string RowLabel(const hostdb::TableSchema& table, const PGresult* result, int row) {
    return LabelOf(table, [&](const char* name) {
        int index = hostdetail::FindField(*table.Fields, name);
        if (index < 0) return std::string();
        // The row key and the version come first in such a result, so field 0 is in column 2.
        const int column = index + 2;
        return std::string(PQgetvalue(result, row, column),
                           static_cast<size_t>(PQgetlength(result, row, column)));
    });
}

// The first key of the document's write lock, beside the first key of a window's hold
// ("BI") and never the same.
constexpr const char* kWriteLockClass = "1112997888";  // "BW" in the high bytes

// A condition the server could not take, as against a server that failed.
bool IsRefusal(const Failure& failure) {
    // These are SQLSTATE codes: class 42 covers syntax errors and unknown names, class 22 bad data
    // such as a division by zero, and 0A000 a feature the server does not support. Other states
    // are treated as failures and thrown.
    const std::string& state = failure.State;
    return state.rfind("42", 0) == 0 || state.rfind("22", 0) == 0 || state == "0A000";
}

}  // namespace

std::string ColumnName(const char* field) {
    return hostdetail::FoldCase(field);
}

std::string TableName(const hostdb::TableSchema& table) {
    return hostdetail::FoldCase(table.Name);
}

Connection::Connection(ConnHandle conn, std::string schema, std::string display)
    : Handle(std::move(conn)), Name(std::move(schema)), Shown(std::move(display)) {}

void Connection::SetDocumentKey(int32_t key) {
    LockSql = std::string("SELECT pg_advisory_xact_lock(") + kWriteLockClass + ", " +
              std::to_string(key) + ")";
}

void Connection::SetTimeouts(std::string lock, std::string statement) {
    LockTimeout = std::move(lock);
    StatementTimeout = std::move(statement);
}

Connection::~Connection() {
    // Has to happen here: the base destructor runs after this class's members, the connection
    // handle among them, are gone. Its own call then finds an empty list.
    DisconnectTables();
    // Closing the connection ends an open transaction without its changes.
}

// The schema name is quoted, the table name goes in as it stands, so callers pass the folded name
// from TableName.
std::string Connection::Qualified(const std::string& table) const {
    return QuoteIdent(Name) + "." + table;
}

void Connection::Fail(const PGresult* result, const Subject* subject) {
    Failure failure = FailureOf(Conn(), result);
    const std::string& state = failure.State;
    const std::string document = "document \"" + Shown + "\": ";
    // The server takes nothing more of a transaction once one of its statements failed.
    if (state == "25P02")
        throw EHostError(document +
                         "an earlier change of this group of changes was refused, so the "
                         "server takes no more of it; nothing of it is written");
    const bool writes = subject != nullptr;
    const bool removal = subject && !subject->Record;
    std::string what = "the document";
    if (subject && subject->Record)
        what = "the " + ItemLabel(*subject->Table, *subject->Record);
    else if (removal && !subject->Label.empty())
        what = "the " + subject->Label + " to remove";
    else if (removal)
        what = subject->Table->Class == TTableClass::BaseInfo
                   ? std::string("an item to remove")
                   : "a " + std::string(subject->Table->Name) + " record to remove";
    const std::string nothing = removal  ? "nothing was removed"
                                : writes ? "nothing was written"
                                         : "nothing was read";
    const std::string notDone = removal ? "nothing was removed" : what + " was not written";
    const auto shown = [](const std::string& setting) {
        return setting.empty() ? std::string() : " (" + setting + ")";
    };
    if (state == "25006")
        throw EStoreReadOnly(document +
                             "the server is read-only (a standby, or a server set read-only), "
                             "so " +
                             notDone + "; name a server that takes writes");
    if (writes && state == "42501")
        throw EStoreReadOnly(document + "this role may not change the document (" +
                             failure.Message + "), so " + notDone);
    if (state == "55P03")
        throw EDocumentBusy(document + what +
                            " is locked by another program's change, which did not end within "
                            "the lock timeout" +
                            shown(LockTimeout) + "; " + nothing + ". Try again later");
    if (state == "57014" && failure.Message.find("statement timeout") != std::string::npos)
        throw EDocumentBusy(document + "the server did not finish with " + what +
                            " within the statement timeout" + shown(StatementTimeout) + "; " +
                            nothing + ". Try again later");
    if (writes && state == "23505")
        throw EDocumentConflict(document + what +
                                " is in the document already: another user added it since it "
                                "was read; nothing was written. Open the document again to see "
                                "the change.");
    throw EHostError(document + failure.Message);
}

void Connection::BeginTransaction() {
    if (Reading) {
        Exec("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
        return;
    }
    Exec("BEGIN");
    if (LockSql.empty()) return;
    ResultHandle locked(PQexec(Conn(), LockSql.c_str()));
    if (PQresultStatus(locked.get()) == PGRES_TUPLES_OK) return;
    const Failure failure = FailureOf(Conn(), locked.get());
    if (PQstatus(Conn()) == CONNECTION_OK) ResultHandle(PQexec(Conn(), "ROLLBACK"));
    if (failure.State == "55P03")
        throw EDocumentBusy("document \"" + Shown +
                            "\": another program's change of the document did not end within "
                            "the lock timeout" +
                            (LockTimeout.empty() ? std::string() : " (" + LockTimeout + ")") +
                            "; nothing was written. Try again later");
    Fail(locked.get());
}

PGresult* Connection::Run(const std::string& sql, Params& params, const Subject* subject) {
    auto found = Prepared.find(sql);
    if (found == Prepared.end()) {
        std::string statement = "s" + std::to_string(Prepared.size() + 1);
        ResultHandle prepared(PQprepare(Conn(), statement.c_str(), sql.c_str(), 0, nullptr));
        if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) Fail(prepared.get());
        found = Prepared.emplace(sql, statement).first;
    }
    Last.reset(PQexecPrepared(Conn(), found->second.c_str(), params.Count(), params.ValuePointers(),
                              params.Lengths(), params.Formats(), 1));
    ExecStatusType status = PQresultStatus(Last.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) Fail(Last.get(), subject);
    return Last.get();
}

bool Connection::Reconnect() {
    if (Depth() > 0) return false;
    PQreset(Conn());
    // Prepared statements lived in the old session.
    Prepared.clear();
    Last.reset();
    SentOrigin = kUnsent;
    return PQstatus(Conn()) == CONNECTION_OK;
}

void Connection::Exec(const std::string& sql) {
    // The simple protocol takes several statements in one string, which the savepoint commands
    // below rely on. A statement that returns rows would count as a failure here.
    ResultHandle result(PQexec(Conn(), sql.c_str()));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) Fail(result.get());
}

const Connection::TableSql& Connection::SqlOf(const hostdb::TableSchema& schema) {
    auto found = Sql.find(&schema);
    if (found != Sql.end()) return found->second;
    TableSql sql;
    const std::string table = Qualified(TableName(schema));
    std::string columns, marks;
    int n = 0;
    for (const TFieldDef& field : *schema.Fields) {
        ++n;
        std::string column = ColumnName(field.Name);
        sql.Columns.push_back(column);
        columns += (columns.empty() ? "" : ", ") + column;
        marks += (marks.empty() ? "$" : ", $") + std::to_string(n);
    }
    const std::string row = kRowColumn, version = kVersionColumn;
    sql.Load =
        "SELECT " + row + ", " + version + ", " + columns + " FROM " + table + " ORDER BY " + row;
    sql.Insert = "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ") RETURNING " +
                 row + ", " + version;
    sql.Lock = "SELECT " + row + ", " + version + " FROM " + table + " WHERE " + row +
               " = ANY($1::bigint[]) ORDER BY " + row + " FOR UPDATE";
    sql.LockFree = sql.Lock + " SKIP LOCKED";
    sql.Row = "SELECT " + row + ", " + version + ", " + columns + " FROM " + table + " WHERE " +
              row + " = $1";
    sql.Delete = "DELETE FROM " + table + " WHERE " + row + " = ANY($1::bigint[])";
    return Sql.emplace(&schema, std::move(sql)).first->second;
}

// Adds exactly one parameter for a field, so the order of the calls decides which $n the value
// belongs to.
void Connection::BindField(const hostdb::TableSchema& table, const TIoObject& object, size_t field,
                           Params& params) {
    const TFieldDef& def = (*table.Fields)[field];
    TFieldValue value = object.GetField(field);
    switch (def.Type) {
        case TFieldType::Text: {
            std::string text = FieldToText(value);
            // The server's texts end at a zero byte; refused rather than cut short.
            if (text.find('\0') != std::string::npos)
                throw EHostError("document \"" + Shown + "\": the " + ItemLabel(table, object) +
                                 " holds a zero byte in " + def.Name +
                                 ", which the server cannot store");
            params.Text(std::move(text));
            break;
        }
        case TFieldType::Integer:
            params.Int(FieldToInt(value));
            break;
        case TFieldType::Float:
            params.Text(FloatText(FieldToFloat(value)));
            break;
        case TFieldType::Blob:
            params.Bytes(FieldToText(value));
            break;
    }
}

TStoreMark Connection::LoadRows(const hostdb::TableSchema& table, const RowSink& take) {
    const auto& defs = *table.Fields;
    Params none;
    PGresult* result = Run(SqlOf(table).Load, none);
    auto& versions = Current[&table];
    // Rows that have gone since the last read must not keep a version here.
    versions.clear();
    std::vector<TFieldValue> values(defs.size());
    const int rows = PQntuples(result);
    for (int r = 0; r < rows; ++r) {
        for (size_t i = 0; i < defs.size(); ++i) {
            int column = static_cast<int>(i + 2);
            switch (defs[i].Type) {
                case TFieldType::Text:
                case TFieldType::Blob:
                    values[i] = std::string(PQgetvalue(result, r, column),
                                            static_cast<size_t>(PQgetlength(result, r, column)));
                    break;
                case TFieldType::Integer:
                    values[i] = BinaryInt(result, r, column);
                    break;
                case TFieldType::Float:
                    values[i] = BinaryDouble(result, r, column);
                    break;
            }
        }
        int64_t row = BinaryInt(result, r, 0);
        versions[row] = BinaryInt(result, r, 1);
        // The sink gets the vector to change and may empty it; each element is set afresh for the
        // next row. It must not run a statement on this connection, as that would free the result
        // being read.
        take(row, values);
    }
    Last.reset();
    // Read inside a transaction: a rollback brings back these versions with the records
    // the table keeps from this read; what a level knew from before stays.
    for (Versions& level : Saved) {
        auto& known = level[&table];
        // emplace leaves an existing entry alone. If a level knew row 7 at version 3 and this read
        // finds 4, the level keeps 3, while a row it did not know is added.
        for (const auto& [row, version] : versions) known.emplace(row, version);
    }
    // The server's other sessions are not followed: every read is taken as possibly stale.
    return {};
}

int64_t Connection::InsertRow(const hostdb::TableSchema& table, const TIoObject& object) {
    SendChangeOrigin();
    Params params;
    for (size_t i = 0; i < table.Fields->size(); ++i) BindField(table, object, i, params);
    const Subject subject{&table, &object, {}};
    // On its own the insert takes the document's write lock as a transaction does, before
    // its log entry takes its number: the log's numbers follow the commits.
    const bool own = Depth() == 0 && !LockSql.empty();
    PGresult* result = Run(
        own ? LockCte() + SqlOf(table).Insert + ", (SELECT 1 FROM doclock)" : SqlOf(table).Insert,
        params, &subject);
    int64_t row = BinaryInt(result, 0, 0);
    Current[&table][row] = BinaryInt(result, 0, 1);
    return row;
}

bool Connection::UpdateRow(const hostdb::TableSchema& table, const TIoObject& object,
                           const std::vector<size_t>& fields) {
    const TableSql& sql = SqlOf(table);
    auto& versions = Current[&table];
    auto known = versions.find(object.RowId());
    int64_t read = known == versions.end() ? 0 : known->second;
    // Only the changed fields are written; the version still refuses a row that another
    // program changed since this one read it.
    const std::string version = kVersionColumn;
    SendChangeOrigin();
    // On its own the update takes the document's write lock as a transaction does, before
    // the row's: the log's numbers follow the commits, and no writer waits for a row while
    // it holds the lock another waits for.
    const bool own = Depth() == 0 && !LockSql.empty();
    std::string update =
        (own ? LockCte() : std::string()) + "UPDATE " + Qualified(TableName(table)) + " SET ";
    Params params;
    for (size_t k = 0; k < fields.size(); ++k) {
        update += sql.Columns[fields[k]] + " = $" + std::to_string(k + 1) + ", ";
        BindField(table, object, fields[k], params);
    }
    update += version + " = " + version + " + 1 WHERE " + kRowColumn + " = $" +
              std::to_string(fields.size() + 1) + " AND " + version + " = $" +
              std::to_string(fields.size() + 2) + (own ? " AND EXISTS (SELECT FROM doclock)" : "") +
              " RETURNING " + version;
    params.Int(object.RowId());
    params.Int(read);
    const Subject subject{&table, &object, {}};
    PGresult* result = Run(update, params, &subject);
    if (PQntuples(result) == 1) {
        versions[object.RowId()] = BinaryInt(result, 0, 0);
        return true;
    }
    Params row;
    row.Int(object.RowId());
    if (PQntuples(Run(sql.Row, row)) == 0) return false;  // removed by another program
    Last.reset();
    throw EDocumentConflict(
        "document \"" + Shown + "\": the " + ItemLabel(table, object) +
        " was changed by another user since it was read; nothing was overwritten. "
        "Open the document again to see the change.");
}

void Connection::DeleteRows(const hostdb::TableSchema& table, const std::vector<int64_t>& rows) {
    if (rows.empty()) return;
    std::string list = "{";
    for (size_t i = 0; i < rows.size(); ++i) list += (i ? "," : "") + std::to_string(rows[i]);
    list += "}";
    SendChangeOrigin();
    const TableSql& sql = SqlOf(table);
    auto& versions = Current[&table];
    // A row goes only in the version this program read: one that another program changed
    // or removed since, or wrote after the read, is refused as a save of it would be, and
    // nothing goes. The rows are locked first, so none can change between the check and the
    // removal; on its own the removal takes the document's write lock as a transaction does.
    const bool own = Depth() == 0;
    if (own) BeginTransaction();
    try {
        Subject subject{&table, nullptr, {}};
        Params keys;
        keys.Text(list);
        // The rows nobody else holds are locked at once; for one that another program's
        // change holds, the wait that follows names it should it run out.
        PGresult* locked = Run(sql.LockFree, keys, &subject);
        if (static_cast<size_t>(PQntuples(locked)) < rows.size()) {
            std::set<int64_t> unheld;
            for (int r = 0; r < PQntuples(locked); ++r) unheld.insert(BinaryInt(locked, r, 0));
            for (int64_t row : rows) {
                if (unheld.count(row)) continue;
                Params one;
                one.Int(row);
                PGresult* held = Run(sql.Row, one);
                if (PQntuples(held) == 1) subject.Label = RowLabel(table, held, 0);
                break;
            }
            Params again;
            again.Text(list);
            locked = Run(sql.Lock, again, &subject);
        }
        for (int r = 0; r < PQntuples(locked); ++r) {
            const int64_t row = BinaryInt(locked, r, 0);
            auto known = versions.find(row);
            if (known != versions.end() && known->second == BinaryInt(locked, r, 1)) continue;
            Params one;
            one.Int(row);
            PGresult* changed = Run(sql.Row, one);
            throw EDocumentConflict("document \"" + Shown + "\": the " +
                                    RowLabel(table, changed, 0) +
                                    " was changed by another user since it was read; nothing was "
                                    "removed. Open the document again to see the change.");
        }
        // A row another program removed in the meantime is not passed over: what this
        // program decided on the rows it read no longer holds.
        if (static_cast<size_t>(PQntuples(locked)) != rows.size())
            throw EDocumentConflict(
                "document \"" + Shown + "\": " +
                (table.Class == TTableClass::BaseInfo
                     ? std::string("an item")
                     : "a " + std::string(table.Name) + " record") +
                " to remove was removed by another user since it was read; nothing was "
                "removed. Open the document again to see the change.");
        Params again;
        again.Text(list);
        Run(sql.Delete, again, &subject);
        if (own) Exec("COMMIT");
    } catch (...) {
        if (own && PQstatus(Conn()) == CONNECTION_OK) Exec("ROLLBACK");
        throw;
    }
    for (int64_t row : rows) versions.erase(row);
}

void Connection::FindRows(const hostdb::TableSchema& table, const std::vector<int>& fields,
                          const std::vector<TFieldValue>& values,
                          const std::function<bool(int64_t row)>& accept) {
    const auto& defs = *table.Fields;
    std::string sql =
        "SELECT " + std::string(kRowColumn) + " FROM " + Qualified(TableName(table)) + " WHERE ";
    Params params;
    for (size_t k = 0; k < fields.size(); ++k) {
        const TFieldDef& def = defs[static_cast<size_t>(fields[k])];
        // The values run parallel to fields: values[k] is compared with the column of fields[k].
        const TFieldValue& value = values[k];
        if (std::holds_alternative<std::monostate>(value)) return;  // matches nothing
        std::string cast;
        switch (def.Type) {
            case TFieldType::Text:
                params.Text(FieldToText(value));
                cast = "text";
                break;
            case TFieldType::Blob:
                params.Bytes(FieldToText(value));
                cast = "bytea";
                break;
            case TFieldType::Integer:
            case TFieldType::Float: {
                // A number is compared as a number; a text that is none matches nothing.
                double number = 0;
                if (auto* text = std::get_if<std::string>(&value)) {
                    if (!ParseNumber(*text, number)) return;
                } else {
                    number = FieldToFloat(value);
                }
                if (def.Type == TFieldType::Integer) {
                    // An integer column cannot equal 2.5, so such a value ends the search, as NaN
                    // does, being unequal to itself. The limit of 9.2e18 keeps the conversion to
                    // int64_t in range and also stops infinities.
                    if (number != std::floor(number) || std::fabs(number) > 9.2e18) return;
                    params.Int(static_cast<int64_t>(number));
                    cast = "bigint";
                } else {
                    params.Text(FloatText(number));
                    cast = "double precision";
                }
                break;
            }
        }
        // The cast fixes the parameter's type on the server, as in code = $1::text AND kind =
        // $2::bigint, instead of leaving it to be inferred.
        sql += (k ? " AND " : "") + ColumnName(def.Name) + " = $" + std::to_string(k + 1) +
               "::" + cast;
    }
    sql += " ORDER BY " + std::string(kRowColumn);
    // accept is called while this result is being read, so it must not run another statement on
    // this connection.
    PGresult* result = Run(sql, params);
    const int rows = PQntuples(result);
    for (int r = 0; r < rows; ++r)
        if (accept(BinaryInt(result, r, 0))) break;
    Last.reset();
}

bool Connection::SelectRows(const hostdb::TableSchema& table, const std::string& condition,
                            std::vector<int64_t>& rows) {
    rows.clear();
    Condition checked = CheckCondition(condition, SqlOf(table).Columns);
    if (!checked.Accepted) {
        Error = "condition refused (" + condition + "): " + checked.Problem;
        return false;
    }
    std::string sql = "SELECT " + std::string(kRowColumn) + " FROM " + Qualified(TableName(table));
    if (!checked.Where.empty()) sql += " WHERE (\n" + checked.Where + "\n)";
    sql += " ORDER BY ";
    // The caller's order comes first and the row key last, so rows that tie still come in row
    // order.
    if (!checked.OrderBy.empty()) sql += checked.OrderBy + "\n, ";
    sql += kRowColumn;

    // Inside a transaction a refused statement would end it: the condition gets a
    // savepoint of its own.
    const bool guarded = Depth() > 0;
    if (guarded) Exec("SAVEPOINT condition");
    // One statement at most: the extended protocol takes no second one.
    ResultHandle result(
        PQexecParams(Conn(), sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        // Taken before the savepoint commands, which would replace the error message held by the
        // connection.
        Failure failure = FailureOf(Conn(), result.get());
        if (guarded && PQstatus(Conn()) == CONNECTION_OK)
            Exec("ROLLBACK TO SAVEPOINT condition; RELEASE SAVEPOINT condition");
        if (!IsRefusal(failure)) Fail(result.get());
        Error = "condition refused (" + condition + "): " + failure.Message;
        return false;
    }
    if (guarded) Exec("RELEASE SAVEPOINT condition");
    const int count = PQntuples(result.get());
    rows.reserve(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) rows.push_back(BinaryInt(result.get(), r, 0));
    // LastError then no longer tells of an earlier refusal.
    Error.clear();
    return true;
}

void Connection::BeginLevel(int level) {
    if (level == 1)
        BeginTransaction();
    else
        Exec("SAVEPOINT tx" + std::to_string(level));
    Saved.push_back(Current);
}

void Connection::CommitLevel(int level) {
    if (level == 1) {
        // The server answers COMMIT of a failed transaction with a rollback, not an error.
        ResultHandle result(PQexec(Conn(), "COMMIT"));
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) Fail(result.get());
        if (std::string(PQcmdStatus(result.get())) != "COMMIT")
            throw EHostError("document \"" + Shown +
                             "\": the server rolled the transaction back; nothing was written");
    } else {
        // Releasing a savepoint hands its changes to the enclosing level. Current therefore stays
        // as it is and just the saved copy is dropped.
        Exec("RELEASE SAVEPOINT tx" + std::to_string(level));
    }
    // Not reached when the commit throws: the copy is then still there for the rollback that
    // follows.
    if (!Saved.empty()) Saved.pop_back();
}

void Connection::RollbackLevel(int level) {
    // What the session was told in the transaction goes with it.
    SentOrigin = kUnsent;
    if (!Saved.empty()) {
        Current = std::move(Saved.back());
        Saved.pop_back();
    }
    if (PQstatus(Conn()) != CONNECTION_OK) return;  // the server ended it with the connection
    Exec(level == 1 ? std::string("ROLLBACK")
                    : "ROLLBACK TO SAVEPOINT tx" + std::to_string(level) +
                          "; RELEASE SAVEPOINT tx" + std::to_string(level));
}

}  // namespace hostpg

namespace hostpg {

std::string Connection::LockCte() const {
    return "WITH doclock AS MATERIALIZED (" + LockSql.substr(LockSql.find("SELECT")) + ") ";
}

void Connection::SendChangeOrigin() {
    if (SentOrigin == Origin) return;
    Params params;
    params.Text(Origin);
    params.Text(ProgramName());
    Run("SELECT set_config('baseinfo.origin', $1, false), set_config('baseinfo.program', $2, "
        "false)",
        params);
    Last.reset();
    SentOrigin = Origin;
}

std::vector<TChangeEntry> Connection::ReadChanges(const TChangeFilter& filter) {
    return ReadChangeLog(*this, filter);
}

}  // namespace hostpg
