#pragma once
// The open SQLite file of one document, private to the host runtime.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/detail/Store.h"
#include "host/sqlite/LogWriteBack.h"
#include "host/sqlite/Sqlite.h"

class TSqliteConnection final : public TIoConnection {
public:
    // With snapshot, db is a read-only connection that holds the read transaction a session
    // reads, for a session that never writes the file: its first change copies the snapshot
    // to a private database (hostdb::OpenPrivate), where the session's changes then stay.
    TSqliteConnection(hostdb::DbHandle db, std::string path, bool snapshot = false);
    ~TSqliteConnection() override;

    sqlite3* Db() const { return Handle.get(); }
    // Moving this many rows or more, when they are at least half the table, the table's
    // indexes are dropped for the move and made again.
    static constexpr size_t kRemakeIndexesFrom = 1000;
    // A snapshot copied to its private database now, ending its read of the file (no-op
    // otherwise).
    void KeepOwnCopy() { EnsureWritable(); }
    const std::string& Path() const { return File; }

    // A prepared statement kept for the connection's life.
    hostdb::Statement& Cached(const std::string& sql);

    TStoreMark LoadRows(const hostdb::TableSchema& table, const RowSink& take) override;
    TStoreMark Mark() override;
    bool MoveRowsToEnd(const hostdb::TableSchema& table, const std::vector<int64_t>& rows,
                       std::vector<int64_t>& keys) override;
    bool MoveRowsToFront(const hostdb::TableSchema& table, const std::vector<int64_t>& rows,
                         std::vector<int64_t>& keys) override;
    int64_t InsertRow(const hostdb::TableSchema& table, const TIoObject& object) override;
    bool UpdateRow(const hostdb::TableSchema& table, const TIoObject& object,
                   const std::vector<size_t>& fields) override;
    void DeleteRows(const hostdb::TableSchema& table, const std::vector<int64_t>& rows) override;
    void FindRows(const hostdb::TableSchema& table, const std::vector<int>& fields,
                  const std::vector<TFieldValue>& values,
                  const std::function<bool(int64_t row)>& accept) override;
    bool SelectRows(const hostdb::TableSchema& table, const std::string& condition,
                    std::vector<int64_t>& rows) override;
    std::vector<TChangeEntry> ReadChanges(const TChangeFilter& filter) override;

protected:
    void BeginLevel(int level) override;
    void CommitLevel(int level) override;
    void RollbackLevel(int level) override;

private:
    struct TableSql {
        std::string Load, Insert, DeleteRun, LastKey, FirstKey, MoveRow, Count;
    };
    const TableSql& SqlOf(const hostdb::TableSchema& table);
    int64_t QueryKey(const std::string& sql);
    // Gives the rows the keys firstKey(), firstKey() + 1, ... in the order given (keys free
    // now), all or none; the new keys in keys.
    bool MoveRows(const hostdb::TableSchema& table, const std::vector<int64_t>& rows,
                  std::vector<int64_t>& keys, const std::function<int64_t()>& firstKey);
    // Before a change of a snapshot: the snapshot copied to a private database, the levels
    // open there.
    void EnsureWritable();

    hostdb::DbHandle Handle;
    std::string File;
    bool Snapshot = false;
    bool Marked = false;   // the file has the documents' application id (see EnsureWritable)
    bool Logging = false;  // the document keeps a change log, which this connection writes
    std::map<std::string, std::unique_ptr<hostdb::Statement>> Statements;
    std::map<const hostdb::TableSchema*, TableSql> Sql;
    // Last, so that a write-back under way ends before the connection closes.
    std::unique_ptr<hostdb::LogWriteBack> WriteBack;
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
