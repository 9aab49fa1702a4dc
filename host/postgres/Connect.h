#pragma once
// Every connection to a document's server is opened here, so that each one carries the same
// promises: a bounded connect, keepalives that notice a dead peer within seconds, bounded
// lock and statement waits, and a writer that never lands on a read-only standby.
#include <string>

#include "host/postgres/DocumentName.h"
#include "host/postgres/Pq.h"

namespace hostpg {

enum class ConnectPurpose {
    Read,   // reads only: any server of a multi-host name will do, a standby included
    Write,  // reads and writes: target_session_attrs=read-write unless the name says otherwise
    Hold,   // a window's long-lived hold: as Write, and idle for long stretches
};

// Our defaults. A parameter the name gives itself (connect_timeout, keepalives_*,
// tcp_user_timeout, target_session_attrs, options) replaces ours.
constexpr int kConnectTimeoutSeconds = 10;
constexpr int kKeepalivesIdleSeconds = 5;
constexpr int kKeepalivesIntervalSeconds = 2;
constexpr int kKeepalivesCount = 3;
constexpr int kTcpUserTimeoutMs = 10000;
constexpr int kLockTimeoutMs = 5000;
constexpr int kStatementTimeoutMs = 120000;

// The connection for the name, whatever its status: the caller checks PQstatus and words
// the refusal. The application name is ours and is never taken from the name.
ConnHandle OpenConnection(const DocumentName& name, ConnectPurpose purpose,
                          const std::string& applicationName);

// After a writer's connection failed: whether a server of the name answers but takes no
// writes (a standby, or a server set read-only), so the refusal can say that.
bool OnlyReadOnlyServers(const DocumentName& name);
// The refusal of a writer that OnlyReadOnlyServers found, the same from every writer.
std::string ReadOnlyServerMessage(const DocumentName& name);

}  // namespace hostpg
