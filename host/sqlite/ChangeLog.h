#pragma once
// The change log of a document file.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "host/ChangeLog.h"

namespace hostdb {

class Statement;

// Makes the log's table (caller holds a transaction): a new document, or an upgrade.
void CreateChangeLog(sqlite3* db);
// Whether the document has the log's table.
bool HasChangeLog(sqlite3* db);
// The connection logs every change of an item it stores, as origin names it at the time:
// triggers of its own (TEMP, so no other program meets functions it lacks), in the same
// statement as the change. origin must outlive the connection.
void InstallChangeLog(sqlite3* db, const std::string* origin);
// Retention: the entries beyond the log's last kChangeLogLimit go (when a writer opens the
// document and with each group of changes it commits); nothing is written when none are.
// trim is a statement of TrimChangeLogSql(), kept by the connection: a commit pays no
// preparation.
std::string TrimChangeLogSql();
void TrimChangeLog(Statement& trim);
std::vector<TChangeEntry> ReadChangeLog(sqlite3* db, const TChangeFilter& filter);

}  // namespace hostdb
