#include "host/postgres/Hold.h"

#include <chrono>
#include <thread>

#include "host/HostError.h"
#include "host/postgres/Connect.h"
#include "host/postgres/DocumentName.h"

namespace hostpg {
namespace {

// The first key of every document's lock: ours among other programs' advisory locks.
constexpr const char* kLockClass = "1112096768";  // "BI" in the high bytes
constexpr const char* kNamePrefix = "baseinfo:";

std::string Describe(const Holder& me) {
    return kNamePrefix + me.User + "@" + me.Host + ":" + std::to_string(me.Process);
}

Holder ParseHolder(const std::string& name) {
    Holder holder;
    if (name.rfind(kNamePrefix, 0) != 0) return holder;
    std::string rest = name.substr(std::string(kNamePrefix).size());
    size_t colon = rest.rfind(':');
    if (colon != std::string::npos) {
        holder.Process = std::strtol(rest.c_str() + colon + 1, nullptr, 10);
        rest = rest.substr(0, colon);
    }
    size_t at = rest.find('@');
    holder.User = rest.substr(0, at);
    if (at != std::string::npos) holder.Host = rest.substr(at + 1);
    return holder;
}

// One value of a statement with text parameters; throws with the server's message.
std::string Value(PGconn* conn, const std::string& display, const char* sql,
                  const std::vector<std::string>& parameters, bool* found = nullptr) {
    std::vector<const char*> values;
    for (const std::string& p : parameters) values.push_back(p.c_str());
    ResultHandle result(PQexecParams(conn, sql, static_cast<int>(values.size()), nullptr,
                                     values.data(), nullptr, nullptr, 0));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        throw EHostError("cannot hold document \"" + display +
                         "\": " + FailureOf(conn, result.get()).Message);
    bool has = PQntuples(result.get()) > 0;
    if (found) *found = has;
    return has ? PQgetvalue(result.get(), 0, 0) : std::string();
}

// Who holds the document alone, as far as its connection names it.
Holder HolderOf(PGconn* conn, const std::string& display, const std::string& key) {
    return ParseHolder(
        Value(conn, display,
              "SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
              "WHERE l.locktype = 'advisory' AND l.classid = $1::int4::oid AND l.objid = "
              "$2::int4::oid AND l.objsubid = 2 AND l.mode = 'ExclusiveLock' AND l.granted "
              "LIMIT 1",
              {kLockClass, key}));
}

}  // namespace

ConnHandle TryHold(const std::string& text, bool exclusive, const Holder& me, Holder* holder,
                   int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    DocumentName name = ParseDocumentName(text);
    std::string application = Describe(me).substr(0, 63);
    ConnHandle conn = OpenConnection(name, ConnectPurpose::Hold, application);
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK)
        throw EHostError("cannot hold document \"" + name.Display +
                         "\": the server refused or could not be reached: " +
                         FailureOf(conn.get(), nullptr).Message);
    PQsetNoticeProcessor(
        conn.get(), [](void*, const char*) {}, nullptr);
    bool exists = false;
    // The schema's number is the document's own key while the document exists.
    std::string key =
        Value(conn.get(), name.Display, "SELECT oid::int4 FROM pg_namespace WHERE nspname = $1",
              {name.Document}, &exists);
    if (!exists)
        throw EHostError("cannot hold document \"" + name.Display +
                         "\": the document does not exist on the server");
    const char* lock = exclusive ? "SELECT pg_try_advisory_lock($1::int4, $2::int4)"
                                 : "SELECT pg_try_advisory_lock_shared($1::int4, $2::int4)";
    // One connection asks again until the deadline: the holder's short write may end.
    while (Value(conn.get(), name.Display, lock, {kLockClass, key}) != "t") {
        if (std::chrono::steady_clock::now() >= deadline) {
            if (holder) *holder = HolderOf(conn.get(), name.Display, key);
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return conn;
}

}  // namespace hostpg
