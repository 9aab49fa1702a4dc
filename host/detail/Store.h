#pragma once
// The open store of one document (an SQLite file or a document on a database server),
// private to the data package. Tables reach their stored rows only through it; the
// transactions and the tables' snapshots are the same for every store.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/IoTable.h"

namespace hostdb {
struct TableSchema;
}

class TIoConnection {
public:
    TIoConnection() = default;
    virtual ~TIoConnection();
    TIoConnection(const TIoConnection&) = delete;
    TIoConnection& operator=(const TIoConnection&) = delete;

    using RowSink = std::function<void(int64_t row, std::vector<TFieldValue>& values)>;
    // Every stored row of the table in row order, with its values in field order.
    virtual void LoadRows(const hostdb::TableSchema& table, const RowSink& take) = 0;
    // Stores a new row and returns its key, higher than every key read before.
    virtual int64_t InsertRow(const hostdb::TableSchema& table, const TIoObject& object) = 0;
    // Writes these fields of the record (field indexes, ascending) over its row, leaving
    // the others as they are; false when the row is no longer there.
    virtual bool UpdateRow(const hostdb::TableSchema& table, const TIoObject& object,
                           const std::vector<size_t>& fields) = 0;
    // Removes the rows (keys ascending, each once), all or none.
    virtual void DeleteRows(const hostdb::TableSchema& table, const std::vector<int64_t>& rows) = 0;
    // Keys of the stored rows whose fields equal the values (bound, never pasted), in row
    // order, offered to accept until it takes one.
    virtual void FindRows(const hostdb::TableSchema& table, const std::vector<int>& fields,
                          const std::vector<TFieldValue>& values,
                          const std::function<bool(int64_t row)>& accept) = 0;
    // Row keys of the rows that match a caller's condition, in the order it asks and then
    // in row order. The condition may only read. False when the store refuses the
    // condition (LastError says why); throws EHostError when running it fails.
    virtual bool SelectRows(const hostdb::TableSchema& table, const std::string& condition,
                            std::vector<int64_t>& rows) = 0;
    const std::string& LastError() const { return Error; }

    // Open tables take part in transactions.
    void Attach(TIoTable::Impl* table);
    void Detach(TIoTable::Impl* table);

    void Begin();
    void Commit();
    void Rollback();
    int Depth() const { return Level; }

protected:
    // The store's own side of a transaction level (1 the outermost).
    virtual void BeginLevel(int level) = 0;
    virtual void CommitLevel(int level) = 0;
    virtual void RollbackLevel(int level) = 0;
    // Tables still open lose their connection (called first by a store's destructor).
    void DisconnectTables();

    std::string Error;

private:
    std::vector<TIoTable::Impl*> Tables;
    int Level = 0;
};
