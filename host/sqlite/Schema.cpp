/*
 * Creates, checks and upgrades the tables of a document database through an already open SQLite
 * handle. One static list of tables drives the SQL for new tables and indexes, the column check at
 * open and the search for duplicate records. A new document gets the whole schema at the current
 * version; an existing one is checked for damage, then for its format, version and columns, and
 * the version found decides whether the upgrade runs. The functions that create and upgrade start
 * no transaction themselves: their callers hold one, so a failure midway commits nothing.
 */
#include "host/sqlite/Schema.h"

#include <set>

#include "host/BaseInfo.h"
#include "host/DocumentId.h"
#include "host/HostError.h"
#include "host/ProjectObjects.h"
#include "host/detail/FieldValue.h"
#include "host/sqlite/ChangeLog.h"
#include "host/sqlite/Sqlite.h"

namespace hostdb {
namespace {

constexpr const char* kMetaTable = "DocumentMeta";
// Stored in each new document and compared exactly at open, so changing this text would make
// existing documents unreadable.
constexpr const char* kFormatName = "BaseInfo document";

// Every type is NOT NULL with an empty or zero default, so a row inserted without some field still
// reads back as a plain value, never as NULL.
const char* ColumnType(TFieldType type) {
    switch (type) {
        case TFieldType::Text:
            return "TEXT NOT NULL DEFAULT ''";
        case TFieldType::Integer:
            return "INTEGER NOT NULL DEFAULT 0";
        case TFieldType::Float:
            return "REAL NOT NULL DEFAULT 0";
        case TFieldType::Blob:
            return "BLOB NOT NULL DEFAULT x''";
    }
    return "";
}

// INTEGER PRIMARY KEY makes the row column SQLite's own rowid, so finding a row by its key needs
// no further index.
std::string CreateTableSql(const TableSchema& table) {
    std::string sql =
        "CREATE TABLE " + Quote(table.Name) + " (" + Quote(kRowColumn) + " INTEGER PRIMARY KEY";
    for (const TFieldDef& field : *table.Fields)
        sql += ", " + Quote(field.Name) + " " + ColumnType(field.Type);
    return sql + ")";
}

}  // namespace

// Built once and never changed, so pointers and references to its entries stay valid for the whole
// run; Duplicate keeps such pointers. In each entry the list of indexes comes before the identity
// columns, whose non-empty values must be unique. BQItem and Project have none, so their ID is
// indexed but may repeat.
const std::vector<TableSchema>& AllTables() {
    static const std::vector<TableSchema> tables = {
        {TTableClass::BaseInfo,
         "BaseInfo",
         &TBaseInfo::FieldDefs(),
         {{"ID"}, {"Code"}, {"PARENTID", "GroupNo"}},
         {"ID"}},
        {TTableClass::ExtraValue, "ExtraValue", &TExtraValue::FieldDefs(), {{"Key"}}, {"Key"}},
        {TTableClass::BQItem, "BQItem", &TBQItem::FieldDefs(), {{"ID"}}, {}},
        {TTableClass::Project, "Project", &TProject::FieldDefs(), {{"ID"}}, {}},
    };
    return tables;
}

const TableSchema& SchemaOf(TTableClass tableClass) {
    for (const TableSchema& table : AllTables())
        if (table.Class == tableClass) return table;
    throw EHostError("unknown table class");
}

// The name joins table and columns: {"PARENTID", "GroupNo"} of BaseInfo gives
// ix_BaseInfo_PARENTID_GroupNo, one index over both columns in that order.
std::vector<IndexSql> IndexesOf(const TableSchema& table) {
    std::vector<IndexSql> indexes;
    for (const auto& columns : table.Indexes) {
        std::string name = "ix_" + std::string(table.Name);
        std::string list;
        for (const char* column : columns) {
            name += std::string("_") + column;
            list += (list.empty() ? "" : ", ") + Quote(column);
        }
        indexes.push_back(
            {name, "CREATE INDEX " + Quote(name) + " ON " + Quote(table.Name) + " (" + list + ")"});
    }
    return indexes;
}

// The ux_ prefix keeps this name apart from the ordinary ix_ index, since a column such as
// BaseInfo's ID has both.
std::string IdentityIndexName(const TableSchema& table, const char* column) {
    return hostdetail::FoldCase("ux_" + std::string(table.Name) + "_" + column);
}

std::string DuplicatesProblem(const std::vector<Duplicate>& found) {
    std::string list;
    int named = 0;
    for (const Duplicate& duplicate : found) {
        // FindDuplicates fetches one more per column than is named here, so an entry past the
        // limit shows that others exist without counting them.
        if (++named > kDuplicatesNamed) {
            list += "; and more";
            break;
        }
        if (!list.empty()) list += "; ";
        // An item reads like: item "A1" (Wall) with ID "7" in 2 rows. Other tables have no code or
        // name to show, so the table's name stands in.
        if (duplicate.Table->Class == TTableClass::BaseInfo) {
            list += duplicate.Code.empty() ? std::string("item without a code")
                                           : "item \"" + duplicate.Code + "\"";
            if (!duplicate.Name.empty()) list += " (" + duplicate.Name + ")";
            list += " with " + std::string(duplicate.Column) + " \"" + duplicate.Value + "\"";
        } else {
            list += std::string(duplicate.Table->Name) + " record with " + duplicate.Column +
                    " \"" + duplicate.Value + "\"";
        }
        list += " in " + std::to_string(duplicate.Rows) + " rows";
    }
    return "the document holds records twice, which this version does not keep: " + list +
           ". Remove the extra rows with the database's own tools, then open it again";
}

namespace {

// The WHERE clause leaves empty values out of the index, so many rows may have no identity while a
// non-empty one can occur only once.
std::string IdentityIndexSql(const TableSchema& table, const char* column) {
    return "CREATE UNIQUE INDEX IF NOT EXISTS " + Quote(IdentityIndexName(table, column)) + " ON " +
           Quote(table.Name) + " (" + Quote(column) + ") WHERE " + Quote(column) + " <> ''";
}

// Values of identity columns that several rows hold, the first ones first.
std::vector<Duplicate> FindDuplicates(sqlite3* db) {
    std::vector<Duplicate> found;
    for (const TableSchema& table : AllTables()) {
        const bool items = table.Class == TTableClass::BaseInfo;
        for (const char* column : table.Identities) {
            // The bare columns come from the row of the lowest key.
            Statement query(db, "SELECT " + Quote(column) + ", count(*), min(" + Quote(kRowColumn) +
                                    ")" + (items ? ", \"Code\", \"Name\"" : "") + " FROM " +
                                    Quote(table.Name) + " WHERE " + Quote(column) +
                                    " <> '' GROUP BY " + Quote(column) +
                                    " HAVING count(*) > 1 ORDER BY 3 LIMIT " +
                                    std::to_string(kDuplicatesNamed + 1));
            // ORDER BY 3 counts from one and means the lowest key, which Text and Int would call
            // column 2; it only sorts, so Code and Name follow as 3 and 4.
            while (query.Step()) {
                Duplicate duplicate{&table, column, query.Text(0), query.Int(1), {}, {}};
                if (items) {
                    duplicate.Code = query.Text(3);
                    duplicate.Name = query.Text(4);
                }
                found.push_back(std::move(duplicate));
            }
        }
    }
    return found;
}

}  // namespace

// Writes only when the stored id differs, so a document already marked is not changed again.
void MarkAsDocument(sqlite3* db) {
    // SQLite keeps the id as a signed 32-bit number.
    const auto id = static_cast<int32_t>(kDocumentApplicationId);
    {
        Statement current(db, "PRAGMA application_id");
        if (current.Step() && current.Int(0) == id) return;
    }
    Exec(db, "PRAGMA application_id = " + std::to_string(id));
}

// Checks table by table to leave the change log out, and returns the first problem found, or "ok".
std::string QuickCheck(sqlite3* db) {
    std::vector<std::string> tables;
    {
        Statement list(
            db,
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'changelog' "
            "AND name NOT LIKE 'sqlite_%' ORDER BY name");
        while (list.Step()) tables.push_back(list.Text(0));
    }
    // With no table to check, the loop would run zero times and report "ok" without having read
    // anything.
    if (tables.empty()) tables.push_back("sqlite_master");
    for (const std::string& table : tables) {
        Statement check(db, "PRAGMA quick_check(" + Quote(table) + ")");
        // A check that gives no row leaves the result empty, which counts as a failure because it
        // is not "ok".
        const std::string result = check.Step() ? check.Text(0) : std::string();
        if (result != "ok") return result;
    }
    return "ok";
}

void CreateSchema(sqlite3* db) {
    MarkAsDocument(db);
    Exec(db, std::string("CREATE TABLE ") + kMetaTable +
                 " (Name TEXT PRIMARY KEY, Value TEXT NOT NULL)");
    {
        Statement meta(db, std::string("INSERT INTO ") + kMetaTable + " VALUES (?, ?)");
        meta.Bind(1, std::string("Format"));
        meta.Bind(2, std::string(kFormatName));
        meta.Step();
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        meta.Reset();
        meta.Bind(1, std::string("SchemaVersion"));
        meta.Bind(2, std::to_string(kSchemaVersion));
        meta.Step();
    }
    for (const TableSchema& table : AllTables()) {
        Exec(db, CreateTableSql(table));
        for (const IndexSql& index : IndexesOf(table)) Exec(db, index.Create);
        for (const char* column : table.Identities) Exec(db, IdentityIndexSql(table, column));
    }
    CreateChangeLog(db);
}

// Only reads, so it also works on a read-only snapshot. Returns the stored version, which may be
// older than the current one, and throws for anything this program cannot read.
int CheckSchema(sqlite3* db) {
    sqlite3_stmt* raw = nullptr;
    std::string sql = std::string("SELECT Name, Value FROM ") + kMetaTable;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
    StmtHandle stmt(raw);
    if (rc != SQLITE_OK) {
        // Extended codes carry the primary code in the low byte: SQLITE_IOERR_READ, 266, becomes
        // 10, SQLITE_IOERR. A plain SQLITE_ERROR here means the table or its columns do not exist,
        // so the file is some other database; a lock or a read error must keep its own message.
        int code = rc & 0xff;
        if (code == SQLITE_ERROR) throw EHostError("not a BaseInfo document");
        Fail(db, rc, "");
    }
    std::string format;
    std::string version;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        const char* value = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
        if (!name || !value) continue;
        if (std::string(name) == "Format") format = value;
        if (std::string(name) == "SchemaVersion") version = value;
    }
    if (rc != SQLITE_DONE) Fail(db, rc, "");
    if (format != kFormatName) throw EHostError("not a BaseInfo document");
    int stored = static_cast<int>(FieldToInt(version));
    if (stored <= 0) throw EHostError("the document is damaged: no schema version");
    if (stored > kSchemaVersion)
        throw EHostError("the document was made by a newer version (schema " +
                         std::to_string(stored) + ", this program reads up to " +
                         std::to_string(kSchemaVersion) + ")");

    for (const TableSchema& table : AllTables()) {
        Statement info(db, "SELECT name FROM pragma_table_info(?)");
        info.Bind(1, std::string(table.Name));
        std::set<std::string> columns;
        while (info.Step()) columns.insert(hostdetail::FoldCase(info.Text(0)));
        if (columns.empty())
            throw EHostError(std::string("the document is damaged: table ") + table.Name +
                             " is missing");
        std::vector<std::string> wanted = {kRowColumn};
        for (const TFieldDef& field : *table.Fields) wanted.push_back(field.Name);
        for (const std::string& column : wanted)
            if (!columns.count(hostdetail::FoldCase(column)))
                throw EHostError(std::string("the document is damaged: table ") + table.Name +
                                 " has no column " + column);
    }
    // Older documents pass without a change log because UpgradeSchema makes it for versions below
    // 3.
    if (stored >= 3 && !HasChangeLog(db))
        throw EHostError("the document is damaged: its change log is missing");
    return stored;
}

// Steps add up: version 1 gets the unique indexes and the change log, version 2 only the change
// log. A new step goes after these, under its own version test.
void UpgradeSchema(sqlite3* db, int fromVersion) {
    // The steps of each version, oldest first.
    if (fromVersion < 2) {
        // A document that already holds a record twice is refused, never mended silently.
        std::vector<Duplicate> found = FindDuplicates(db);
        // Looked for first because creating the unique index would fail on such rows without
        // telling the user which records they are.
        if (!found.empty()) throw EHostError(DuplicatesProblem(found));
        for (const TableSchema& table : AllTables())
            for (const char* column : table.Identities) Exec(db, IdentityIndexSql(table, column));
    }
    if (fromVersion < 3) CreateChangeLog(db);
    // The version is raised last, once every step has succeeded.
    if (fromVersion < kSchemaVersion) {
        Statement update(db, std::string("UPDATE ") + kMetaTable +
                                 " SET Value = ? WHERE Name = 'SchemaVersion'");
        update.Bind(1, std::to_string(kSchemaVersion));
        update.Step();
    }
}

}  // namespace hostdb
