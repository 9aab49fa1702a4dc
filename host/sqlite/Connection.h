#pragma once
// The open database of one document, private to the host runtime.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/IoTable.h"
#include "host/sqlite/Sqlite.h"

class TIoConnection {
public:
    TIoConnection(hostdb::DbHandle db, std::string path);
    ~TIoConnection();
    TIoConnection(const TIoConnection&) = delete;
    TIoConnection& operator=(const TIoConnection&) = delete;

    sqlite3* Db() const { return Handle.get(); }
    const std::string& Path() const { return File; }

    // A prepared statement kept for the connection's life.
    hostdb::Statement& Cached(const std::string& sql);

    // Row keys of the rows of table that match a caller's condition, in the order it asks
    // and then in row order. The condition may only read. False when the database refuses
    // the condition (LastError says why); throws EHostError when running it fails.
    bool SelectRows(const char* table, const std::string& condition, std::vector<int64_t>& rows);
    const std::string& LastError() const { return Error; }

    // Open tables take part in transactions.
    void Attach(TIoTable::Impl* table);
    void Detach(TIoTable::Impl* table);

    void Begin();
    void Commit();
    void Rollback();
    int Depth() const { return Level; }

private:
    hostdb::DbHandle Handle;
    std::string File;
    std::map<std::string, std::unique_ptr<hostdb::Statement>> Statements;
    std::vector<TIoTable::Impl*> Tables;
    int Level = 0;
    std::string Error;
};

namespace hostdb {

// One change of several rows that either happens whole or not at all.
class AtomicChange {
public:
    explicit AtomicChange(sqlite3* db);
    ~AtomicChange();
    void Done();

private:
    sqlite3* Db;
    bool Finished = false;
};

}  // namespace hostdb
