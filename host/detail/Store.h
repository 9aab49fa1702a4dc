#pragma once
// The open store of one document (an SQLite file or a document on a database server),
// private to the data package. Tables reach their stored rows only through it; the
// transactions and the tables' snapshots are the same for every store.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/ChangeLog.h"
#include "host/IoTable.h"

namespace hostdb {
struct TableSchema;
}

// What a store held when a connection looked: two equal known marks mean that nobody, this
// connection or another program, changed the store in between.
struct TStoreMark {
    int64_t Version = -1;  // -1: the store cannot tell
    int64_t Changes = -1;
    bool Known() const { return Version >= 0; }
    bool operator==(const TStoreMark&) const = default;
};

class TIoConnection {
public:
    TIoConnection() = default;
    virtual ~TIoConnection();
    TIoConnection(const TIoConnection&) = delete;
    TIoConnection& operator=(const TIoConnection&) = delete;

    using RowSink = std::function<void(int64_t row, std::vector<TFieldValue>& values)>;
    // Every stored row of the table in row order, with its values in field order; the mark
    // of the store as the rows were read.
    virtual TStoreMark LoadRows(const hostdb::TableSchema& table, const RowSink& take) = 0;
    // The mark of the store as this connection sees it now (inside a transaction: as the
    // transaction sees it). A store that cannot tell gives an unknown mark.
    virtual TStoreMark Mark() { return {}; }
    // Stores a new row and returns its key, higher than every stored key and never 0.
    virtual int64_t InsertRow(const hostdb::TableSchema& table, const TIoObject& object) = 0;
    // Writes these fields of the record (field indexes, ascending) over its row, leaving
    // the others as they are; false when the row is no longer there.
    virtual bool UpdateRow(const hostdb::TableSchema& table, const TIoObject& object,
                           const std::vector<size_t>& fields) = 0;
    // Gives the rows (keys ascending, each once) new keys, in the same order and higher than
    // every stored key, and leaves what they hold; the new keys in keys. False when the store
    // cannot, and nothing is changed then.
    virtual bool MoveRowsToEnd(const hostdb::TableSchema& /*table*/,
                               const std::vector<int64_t>& /*rows*/,
                               std::vector<int64_t>& /*keys*/) {
        return false;
    }
    // Gives the rows (each once) new keys lower than every stored key, in the order given,
    // and leaves what they hold; the new keys in keys. Keys may go below 1 for it, never to
    // 0. False when the store cannot, and nothing is changed then.
    virtual bool MoveRowsToFront(const hostdb::TableSchema& /*table*/,
                                 const std::vector<int64_t>& /*rows*/,
                                 std::vector<int64_t>& /*keys*/) {
        return false;
    }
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

    // The change log (host/ChangeLog.h): what the changes stored from now on are logged as.
    void SetChangeOrigin(const std::string& origin) { Origin = origin; }
    const std::string& ChangeOriginName() const { return Origin; }
    // The log's entries that match, newest first; none where the document keeps no log.
    virtual std::vector<TChangeEntry> ReadChanges(const TChangeFilter& /*filter*/) { return {}; }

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
    std::string Origin = ChangeOrigin::Other;

private:
    std::vector<TIoTable::Impl*> Tables;
    int Level = 0;
};
