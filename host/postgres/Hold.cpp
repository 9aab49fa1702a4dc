#include "host/postgres/Hold.h"

#include <chrono>
#include <thread>
#include <vector>

#include "host/HostError.h"
#include "host/postgres/Connect.h"
#include "host/postgres/DocumentName.h"

namespace hostpg {
namespace {

// The first key of every document's lock: ours among other programs' advisory locks.
constexpr const char* kLockClass = "1112096768";  // "BI" in the high bytes
constexpr const char* kNamePrefix = "baseinfo:";

// "baseinfo:program:process@host": what the name's 63 bytes cut, if anything, is the host's end.
std::string Describe(const Holder& me) {
    return kNamePrefix + me.Program + ":" + std::to_string(me.Process) + "@" + me.Host;
}

Holder ParseHolder(const std::string& role, const std::string& name) {
    Holder holder;
    holder.User = role;
    if (name.rfind(kNamePrefix, 0) != 0) return holder;
    std::string rest = name.substr(std::string(kNamePrefix).size());
    const size_t at = rest.find('@');
    if (at != std::string::npos) {
        holder.Host = rest.substr(at + 1);
        rest = rest.substr(0, at);
    }
    const size_t colon = rest.rfind(':');
    holder.Program = rest.substr(0, colon);
    if (colon != std::string::npos)
        holder.Process = std::strtol(rest.c_str() + colon + 1, nullptr, 10);
    return holder;
}

// The first row of a statement with text parameters (none: no row); throws with the
// server's message.
std::vector<std::string> Row(PGconn* conn, const std::string& display, const char* sql,
                             const std::vector<std::string>& parameters) {
    std::vector<const char*> values;
    for (const std::string& p : parameters) values.push_back(p.c_str());
    ResultHandle result(PQexecParams(conn, sql, static_cast<int>(values.size()), nullptr,
                                     values.data(), nullptr, nullptr, 0));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        throw EHostError("cannot hold document \"" + display +
                         "\": " + FailureOf(conn, result.get()).Message);
    std::vector<std::string> row;
    if (PQntuples(result.get()) > 0)
        for (int column = 0; column < PQnfields(result.get()); ++column)
            row.push_back(PQgetvalue(result.get(), 0, column));
    return row;
}

// Who holds the document alone: the role of the holding session, and what its
// application name tells.
Holder HolderOf(PGconn* conn, const std::string& display, const std::string& key) {
    std::vector<std::string> row =
        Row(conn, display,
            "SELECT a.usename, a.application_name FROM pg_locks l "
            "JOIN pg_stat_activity a ON a.pid = l.pid "
            "WHERE l.locktype = 'advisory' AND l.classid = $1::int4::oid AND l.objid = "
            "$2::int4::oid AND l.objsubid = 2 AND l.mode = 'ExclusiveLock' AND l.granted "
            "LIMIT 1",
            {kLockClass, key});
    return row.size() == 2 ? ParseHolder(row[0], row[1]) : Holder{};
}

// The document's hold in the mode on the connection, asked again until the deadline (the
// holder's short write may end); false after it (holder then tells who).
bool TakeLock(PGconn* conn, const std::string& display, const std::string& key, bool exclusive,
              std::chrono::steady_clock::time_point deadline, Holder* holder) {
    const char* lock = exclusive ? "SELECT pg_try_advisory_lock($1::int4, $2::int4)"
                                 : "SELECT pg_try_advisory_lock_shared($1::int4, $2::int4)";
    while (Row(conn, display, lock, {kLockClass, key}).at(0) != "t") {
        if (std::chrono::steady_clock::now() >= deadline) {
            if (holder) *holder = HolderOf(conn, display, key);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace

ConnHandle TryHold(const std::string& text, bool exclusive, const Holder& me, Holder* holder,
                   int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    DocumentName name = ParseDocumentName(text);
    std::string application = Describe(me).substr(0, 63);
    ConnHandle conn = OpenConnection(name, ConnectPurpose::Hold, application);
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) {
        // As the store says it: a holder found servers, but none that takes writes.
        if (conn && OnlyReadOnlyServers(name)) throw EStoreReadOnly(ReadOnlyServerMessage(name));
        throw EHostError("cannot hold document \"" + name.Display +
                         "\": the server refused or could not be reached: " +
                         FailureOf(conn.get(), nullptr).Message);
    }
    PQsetNoticeProcessor(
        conn.get(), [](void*, const char*) {}, nullptr);
    // The schema's number is the document's own key while the document exists. Whether the
    // role may write is asked of the server: USAGE on the schema and every write on every
    // table (has_table_privilege with a list is true for any one of them).
    std::vector<std::string> found =
        Row(conn.get(), name.Display,
            "SELECT n.oid::int4, current_user, has_schema_privilege(n.oid, 'USAGE') AND NOT "
            "EXISTS (SELECT 1 FROM pg_class c WHERE c.relnamespace = n.oid AND c.relkind IN "
            "('r', 'p') AND NOT (has_table_privilege(c.oid, 'SELECT') AND "
            "has_table_privilege(c.oid, 'INSERT') AND has_table_privilege(c.oid, 'UPDATE') AND "
            "has_table_privilege(c.oid, 'DELETE'))) FROM pg_namespace n WHERE n.nspname = $1",
            {name.Document});
    if (found.size() != 3)
        throw EDocumentNotFound("cannot hold document \"" + name.Display +
                                "\": the document does not exist on the server");
    const std::string& key = found[0];
    if (exclusive && found[2] != "t")
        throw EDocumentReadOnly("cannot hold document \"" + name.Display + "\" for editing: role " +
                                found[1] + " may not write it");
    if (!TakeLock(conn.get(), name.Display, key, exclusive, deadline, holder)) return nullptr;
    return conn;
}

bool HoldForCommand(PGconn* conn, const std::string& display, int32_t key, Holder* holder) {
    return TakeLock(conn, display, std::to_string(key), false, std::chrono::steady_clock::now(),
                    holder);
}

bool StillAnswers(PGconn* conn) {
    if (!conn || PQstatus(conn) != CONNECTION_OK) return false;
    ResultHandle result(PQexec(conn, "SELECT 1"));
    return PQresultStatus(result.get()) == PGRES_TUPLES_OK;
}

}  // namespace hostpg
