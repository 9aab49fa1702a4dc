#pragma once
// One document on a PostgreSQL server: the tables of the SQLite store, in a schema of the
// document's name. Every row carries a version, raised by each write, so a record changed
// by another program since it was read is never overwritten.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/detail/Store.h"
#include "host/postgres/Pq.h"

namespace hostpg {

// Column names on the server: unquoted names fold to lower case there, so the callers'
// conditions reach the columns in any letter case.
std::string ColumnName(const char* field);
std::string TableName(const hostdb::TableSchema& table);
constexpr const char* kRowColumn = "rowno";
constexpr const char* kVersionColumn = "rowversion";

class Connection final : public TIoConnection {
public:
    // schema: the document's name; display: its name for messages.
    Connection(ConnHandle conn, std::string schema, std::string display);
    ~Connection() override;

    // Every transaction of a connection that writes first takes the document's write lock,
    // which every other writer of the document takes too: whatever a transaction reads to
    // decide what to write (a template's application, a removal, a merge) no other writer
    // changes before it ends. key: the document's own number on the server; until it is
    // known (a document being made) no lock is taken.
    void SetDocumentKey(int32_t key);
    // A connection that only reads: each transaction reads one snapshot and takes no lock.
    void SetReading() { Reading = true; }
    // The connection's lock and statement timeouts as the server shows them, for messages.
    void SetTimeouts(std::string lock, std::string statement);

    PGconn* Conn() const { return Handle.get(); }
    const std::string& Display() const { return Shown; }
    const std::string& Schema() const { return Name; }
    // The qualified name of a table of the document.
    std::string Qualified(const std::string& table) const;

    // What a statement writes, for the message of its refusal: a record of a table, or
    // (no record) rows of it.
    struct Subject {
        const hostdb::TableSchema* Table = nullptr;
        const TIoObject* Record = nullptr;
        std::string Label;  // names a record to remove, where one is known ("item \"X\" (…)")
    };
    // Runs a statement of ours, prepared once and kept; results in binary form; subject is
    // given for a statement that writes. Throws as Fail does when the server refuses or the
    // connection is lost.
    PGresult* Run(const std::string& sql, Params& params, const Subject* subject = nullptr);
    // Runs statements without parameters or results.
    void Exec(const std::string& sql);
    // A lost connection connects again with the same parameters (a multi-host name: to the
    // server that takes writes now); the row versions read before are kept, so a record
    // another program changed meanwhile is still refused. Outside a transaction only;
    // false when no server answers.
    bool Reconnect();

    TStoreMark LoadRows(const hostdb::TableSchema& table, const RowSink& take) override;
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
    // The session tells the log's trigger the origin of what it writes next, when it changed.
    void SendChangeOrigin();

protected:
    void BeginLevel(int level) override;
    void CommitLevel(int level) override;
    void RollbackLevel(int level) override;

private:
    struct TableSql {
        std::string Load, Insert, Lock, LockFree, Row, Delete;
        std::vector<std::string> Columns;  // of the fields, for conditions
    };
    const TableSql& SqlOf(const hostdb::TableSchema& table);
    // Throws for a failed statement: EStoreReadOnly for a write the server or the role does
    // not take, EDocumentBusy for a wait that ran out, EDocumentConflict for a record another
    // program stored since this one read, EHostError otherwise; the message names the
    // document and, for a write, what it wrote.
    [[noreturn]] void Fail(const PGresult* result, const Subject* subject = nullptr);
    // BEGIN, and the document's write lock unless the connection only reads.
    void BeginTransaction();
    // A WITH clause that takes the document's write lock (doclock), for a write on its own.
    std::string LockCte() const;
    void BindField(const hostdb::TableSchema& table, const TIoObject& object, size_t field,
                   Params& params);

    ConnHandle Handle;
    std::string Name, Shown;
    std::string LockSql;  // takes the document's write lock; empty while the key is unknown
    bool Reading = false;
    std::string LockTimeout, StatementTimeout;
    std::map<std::string, std::string> Prepared;  // SQL -> statement name
    std::map<const hostdb::TableSchema*, TableSql> Sql;
    ResultHandle Last;
    // The origin the session was last told (kUnsent: not told, or taken back by a rollback).
    static constexpr const char* kUnsent = "\x01";
    std::string SentOrigin = kUnsent;
    // The version of every row as this program last read or wrote it, per table; one copy
    // per open transaction level, so a rollback brings back the versions with the records.
    using Versions = std::map<const hostdb::TableSchema*, std::unordered_map<int64_t, int64_t>>;
    Versions Current;
    std::vector<Versions> Saved;
};

}  // namespace hostpg
