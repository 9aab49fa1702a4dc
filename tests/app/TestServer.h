#pragma once
// A PostgreSQL server of a test's own (scripts/pg-test-server.sh), which the test may
// restart, fail over or configure without disturbing the other tests, and one statement
// on it.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <fstream>
#include <string>

#include "tests/app/HostRun.h"

namespace hostrun {

inline std::string lastLine(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    return trimmed.substr(trimmed.rfind('\n') + 1);
}

// One statement on a connection of its own; the first value of its first row ("" none).
inline std::string query(const std::string& uri, const std::string& sql) {
    PGconn* conn = PQconnectdb(uri.c_str());
    std::string value;
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult* result = PQexec(conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
            << sql << ": " << PQerrorMessage(conn);
        if (status == PGRES_TUPLES_OK && PQntuples(result) > 0) value = PQgetvalue(result, 0, 0);
        PQclear(result);
    }
    PQfinish(conn);
    return value;
}

// A server of the test's own, which it may restart or fail over without disturbing others.
class TestServer {
public:
    TestServer() {
        const Result started = run("/bin/bash", {Script, "start"});
        EXPECT_EQ(started.exitCode, 0) << started.output;
        if (started.exitCode != 0) return;
        Folder = lastLine(started.output);
        std::ifstream(Folder + "/uri") >> Uri;
    }
    ~TestServer() {
        if (!Folder.empty()) run("/bin/bash", {Script, "stop", Folder});
    }
    bool ok() const { return !Uri.empty(); }
    // The server's own log (pg_ctl -l).
    std::string log() const { return Folder + "/server.log"; }
    // The name of the server and a standby of it, both in one (libpq's multi-host form).
    std::string addStandby() {
        const Result made = run("/bin/bash", {Script, "standby", Folder});
        EXPECT_EQ(made.exitCode, 0) << made.output;
        Both = lastLine(made.output);
        const std::string ports = Both.substr(Both.rfind("port=") + 5);
        Standby = Uri.substr(0, Uri.rfind("port=") + 5) + ports.substr(ports.find(',') + 1);
        return Both;
    }
    void restart() {
        const Result r = run("/bin/bash", {Script, "restart", Folder});
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    void failover() {
        const Result r = run("/bin/bash", {Script, "failover", Folder});
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    // The server's name as role signs in.
    std::string as(const std::string& role, const std::string& uri = "") const {
        std::string name = uri.empty() ? Uri : uri;
        return name.replace(name.find("baseinfo@"), 8, role);
    }

    std::string Folder, Uri, Both, Standby;
    const std::string Script = std::string(BASEINFO_SOURCE_DIR) + "/scripts/pg-test-server.sh";
};

}  // namespace hostrun
