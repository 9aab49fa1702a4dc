#pragma once
// The document's schema, defined here and nowhere else.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "host/IoTable.h"

namespace hostdb {

// Raised by every change of the schema; stored in the document.
constexpr int kSchemaVersion = 1;
// The row key column every record table has besides the record's own fields.
constexpr const char* kRowColumn = "RowNo";

struct TableSchema {
    TTableClass Class;
    const char* Name;
    const std::vector<TFieldDef>* Fields;
    std::vector<std::vector<const char*>> Indexes;  // column lists
};

const std::vector<TableSchema>& AllTables();
const TableSchema& SchemaOf(TTableClass tableClass);

// An index of a table: its name and the statement that makes it.
struct IndexSql {
    std::string Name;
    std::string Create;
};
std::vector<IndexSql> IndexesOf(const TableSchema& table);

// Creates every table of a new document and stores the version (caller holds a transaction).
void CreateSchema(sqlite3* db);
// The stored version; throws EHostError when the database is not one of our documents,
// was made by a newer version, or lacks a table or column.
int CheckSchema(sqlite3* db);
// Brings a document of an older version up to kSchemaVersion (caller holds a transaction).
void UpgradeSchema(sqlite3* db, int fromVersion);

}  // namespace hostdb
