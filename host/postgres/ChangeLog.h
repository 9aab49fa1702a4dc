#pragma once
// The change log of a document on a server.
#include <vector>

#include "host/ChangeLog.h"

namespace hostpg {

class Connection;

// The log's table, its trigger and the function the trigger runs (caller holds a
// transaction; the role owns the document's tables). The function runs as the tables'
// owner, so every role that may write an item writes its entry, and nobody else's.
// Roles that may read the items may read the log (granted at an upgrade).
void CreateChangeLog(Connection& db);
bool HasChangeLog(Connection& db);
std::vector<TChangeEntry> ReadChangeLog(Connection& db, const TChangeFilter& filter);

}  // namespace hostpg
