#pragma once
// The document's schema, defined here and nowhere else.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "host/IoTable.h"

namespace hostdb {

// Raised by every change of the schema; stored in the document.
// 2: an item's ID and an extra value's key identify one record (unique indexes).
// 3: the change log (host/ChangeLog.h).
constexpr int kSchemaVersion = 3;
// The row key column every record table has besides the record's own fields.
constexpr const char* kRowColumn = "RowNo";

struct TableSchema {
    TTableClass Class;
    const char* Name;
    const std::vector<TFieldDef>* Fields;
    std::vector<std::vector<const char*>> Indexes;  // column lists
    // Columns whose every value but the empty one identifies one record: a unique index
    // each, so that no record can be stored twice, whatever programs write at once.
    std::vector<const char*> Identities;
};

const std::vector<TableSchema>& AllTables();
const TableSchema& SchemaOf(TTableClass tableClass);

// An index of a table: its name and the statement that makes it.
struct IndexSql {
    std::string Name;
    std::string Create;
};
std::vector<IndexSql> IndexesOf(const TableSchema& table);
// The name of the unique index of an identity column (the same on both stores).
std::string IdentityIndexName(const TableSchema& table, const char* column);

// A value that should identify one record, held by several rows.
struct Duplicate {
    const TableSchema* Table = nullptr;
    const char* Column = "";
    std::string Value;
    int64_t Rows = 0;
    std::string Code, Name;  // of the first of the rows, for items
};
// At most this many duplicates are named; one more tells that there are more.
constexpr int kDuplicatesNamed = 10;
// Why a document that holds records twice is refused, naming them.
std::string DuplicatesProblem(const std::vector<Duplicate>& found);

// PRAGMA quick_check of the document's tables, the change log's apart (opening never reads
// the log, so its length costs the opening nothing): "ok" or what it found.
std::string QuickCheck(sqlite3* db);
// Creates every table of a new document, stores the version and marks the file as a document
// (caller holds a transaction).
void CreateSchema(sqlite3* db);
// Gives the database the documents' application id (host/DocumentId.h), which lets the
// desktop tell a document from other SQLite files, unless it has it already.
void MarkAsDocument(sqlite3* db);
// The stored version; throws EHostError when the database is not one of our documents,
// was made by a newer version, or lacks a table or column.
int CheckSchema(sqlite3* db);
// Brings a document of an older version up to kSchemaVersion (caller holds a transaction).
void UpgradeSchema(sqlite3* db, int fromVersion);

}  // namespace hostdb
