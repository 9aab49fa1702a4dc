#pragma once
// One document on a PostgreSQL server: the tables of the SQLite store, in a schema of the
// document's name. Every row carries a version, raised by each write, so a record changed
// by another program since it was read is never overwritten.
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

    PGconn* Conn() const { return Handle.get(); }
    const std::string& Display() const { return Shown; }
    const std::string& Schema() const { return Name; }
    // The qualified name of a table of the document.
    std::string Qualified(const std::string& table) const;

    // Runs a statement of ours, prepared once and kept; results in binary form. Throws
    // EHostError naming the document when the server refuses or the connection is lost.
    PGresult* Run(const std::string& sql, Params& params);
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

protected:
    void BeginLevel(int level) override;
    void CommitLevel(int level) override;
    void RollbackLevel(int level) override;

private:
    struct TableSql {
        std::string Load, Insert, Version, Lock, Row, Delete;
        std::vector<std::string> Columns;  // of the fields, for conditions
    };
    const TableSql& SqlOf(const hostdb::TableSchema& table);
    [[noreturn]] void Fail(const PGresult* result);
    void BindField(const hostdb::TableSchema& table, const TIoObject& object, size_t field,
                   Params& params);

    ConnHandle Handle;
    std::string Name, Shown;
    std::map<std::string, std::string> Prepared;  // SQL -> statement name
    std::map<const hostdb::TableSchema*, TableSql> Sql;
    ResultHandle Last;
    // The version of every row as this program last read or wrote it, per table; one copy
    // per open transaction level, so a rollback brings back the versions with the records.
    using Versions = std::map<const hostdb::TableSchema*, std::unordered_map<int64_t, int64_t>>;
    Versions Current;
    std::vector<Versions> Saved;
};

}  // namespace hostpg
