// A command on a document on a server connects to the server once: the short hold of a
// command that writes is taken on the document's own connection, and whether the document
// is there is asked by its open. The server itself counts the connections: with
// log_connections, every backend logs "connection authorized" before its client goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/HostRun.h"
#include "tests/app/TestServer.h"

namespace fs = std::filesystem;
using namespace hostrun;

namespace {

// Connections the server's log tells of after offset bytes.
int connectionsSince(const std::string& log, std::uintmax_t offset) {
    std::ifstream in(log, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    int count = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("connection authorized") != std::string::npos) ++count;
    return count;
}

}  // namespace

TEST(ServerConnections, ACommandConnectsToTheServerOnce) {
    TestServer server;
    ASSERT_TRUE(server.ok());
    query(server.Uri, "ALTER SYSTEM SET log_connections = on");
    query(server.Uri, "SELECT pg_reload_conf()");
    // A backend started once the server has read its configuration again logs its own.
    bool logging = false;
    for (int i = 0; i < 200 && !logging; ++i) {
        logging = query(server.Uri, "SHOW log_connections") == "on";
        if (!logging) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(logging) << "the server does not log its connections";
    NewDocument made;
    ASSERT_EQ(made.create().exitCode, 0);
    const std::string name = server.Uri + "&document=counted";
    const Result copied = run(host(), {"copy", made.Path.string(), name});
    ASSERT_EQ(copied.exitCode, 0) << copied.output;
    const std::string missing = server.Uri + "&document=missing";

    struct Case {
        std::vector<std::string> Args;
        int Exit;
        std::string Says;
    };
    const std::vector<Case> cases = {
        {{"set", name, "BZDW", "一次连接"}, 0, "BZDW = 一次连接"},
        {{"get", name, "BZDW"}, 0, "一次连接"},
        // The open says so itself, with the exit code of a missing document.
        {{"set", missing, "BZDW", "x"}, 3, "document not found: " + missing},
        {{"get", missing, "BZDW"}, 3, "document not found: " + missing},
    };
    for (const Case& c : cases) {
        const std::uintmax_t before = fs::file_size(server.log());
        const Result r = run(host(), c.Args);
        EXPECT_EQ(r.exitCode, c.Exit) << c.Args[0] << ": " << r.output;
        EXPECT_TRUE(r.has(c.Says)) << r.output;
        // The backends logged before their clients got an answer, and the client has ended.
        EXPECT_EQ(connectionsSince(server.log(), before), 1) << c.Args[0] << " " << c.Args[1];
    }
}
