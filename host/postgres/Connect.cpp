/*
 * Opens libpq connections with the module's timeouts and session settings, and explains why a
 * writer could not get one. OpenConnection builds two parallel lists of keywords and values,
 * connects, and then makes sure of the quoting rule that the condition check depends on. When a
 * writer's attempt fails, OnlyReadOnlyServers connects again as a reader to ask the server whether
 * it takes writes, and ReadOnlyServerMessage words the refusal.
 */
#include "host/postgres/Connect.h"

#include <string>
#include <vector>

namespace hostpg {

ConnHandle OpenConnection(const DocumentName& name, ConnectPurpose purpose,
                          const std::string& applicationName) {
    // These strings must outlive the connect call, since the value list holds only pointers into
    // them.
    const std::string connectTimeout = std::to_string(kConnectTimeoutSeconds);
    const std::string idle = std::to_string(kKeepalivesIdleSeconds);
    const std::string interval = std::to_string(kKeepalivesIntervalSeconds);
    const std::string count = std::to_string(kKeepalivesCount);
    const std::string userTimeout = std::to_string(kTcpUserTimeoutMs);
    // One parameter carries both timeouts, so a name that gives its own options replaces the two
    // together.
    const std::string options = "-c lock_timeout=" + std::to_string(kLockTimeoutMs) +
                                " -c statement_timeout=" + std::to_string(kStatementTimeoutMs);
    // With read-write, libpq passes over servers of a multi-host name that take no writes. Hold
    // gets the same as Write.
    const char* sessionAttrs = purpose == ConnectPurpose::Read ? "any" : "read-write";
    // Keys before dbname are defaults the name may override (libpq expands dbname in place);
    // those after it are ours alone.
    std::vector<const char*> keys = {"connect_timeout",      "keepalives",       "keepalives_idle",
                                     "keepalives_interval",  "keepalives_count", "tcp_user_timeout",
                                     "target_session_attrs", "options",          "dbname",
                                     "application_name",     "client_encoding",  nullptr};
    // Matched to keys by position, so an entry added to one list needs its partner at the same
    // place in the other. The null ends both.
    std::vector<const char*> values = {connectTimeout.c_str(),
                                       "1",
                                       idle.c_str(),
                                       interval.c_str(),
                                       count.c_str(),
                                       userTimeout.c_str(),
                                       sessionAttrs,
                                       options.c_str(),
                                       name.ConnInfo.c_str(),
                                       applicationName.c_str(),
                                       "UTF8",
                                       nullptr};
    // The 1 lets libpq expand dbname as a connection string; with 0 the whole string would be
    // taken for a database name.
    ConnHandle conn(PQconnectdbParams(keys.data(), values.data(), 1));
    // The condition check reads quoted text as the SQL standard does; a server (or a name)
    // that turned standard_conforming_strings off would read backslashes in it otherwise.
    if (conn && PQstatus(conn.get()) == CONNECTION_OK) {
        // The value the server reported, read without another query. None reported is treated like
        // "off".
        const char* conforming = PQparameterStatus(conn.get(), "standard_conforming_strings");
        if (!conforming || std::string(conforming) != "on")
            ResultHandle(PQexec(conn.get(), "SET standard_conforming_strings TO on"));
    }
    return conn;
}

bool OnlyReadOnlyServers(const DocumentName& name) {
    // Asked as a reader, because a writer's connection would reject the very server this looks
    // for. If no server answers, the result is false and the writer's first error stands.
    ConnHandle conn = OpenConnection(name, ConnectPurpose::Read, "baseinfo");
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) return false;
    ResultHandle result(
        PQexec(conn.get(),
               "SELECT pg_is_in_recovery() OR current_setting('transaction_read_only')::bool"));
    // PQexec returns text, so a true boolean arrives as "t". A failed query counts as no.
    return PQresultStatus(result.get()) == PGRES_TUPLES_OK && PQntuples(result.get()) == 1 &&
           std::string(PQgetvalue(result.get(), 0, 0)) == "t";
}

std::string ReadOnlyServerMessage(const DocumentName& name) {
    return "cannot open document \"" + name.Display +
           "\" for writing: the server is read-only (a standby, or a server set read-only); "
           "name a server that takes writes";
}

}  // namespace hostpg
