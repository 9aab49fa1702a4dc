// The commands that read and change items, run on a document on the test server.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/DocumentHold.h"

#include "tests/app/HostRun.h"
#include "tests/host/StoreParam.h"

namespace fs = std::filesystem;
using hostrun::host;
using hostrun::Result;
using hostrun::run;
using hosttest::TStore;
using hosttest::TStoreDocs;

namespace {

// The server's name with a password given in it, which no command may take or show.
std::string WithPassword(const std::string& name, const std::string& password) {
    const size_t start = name.find("://") + 3;
    const size_t at = name.find('@', start);
    if (at == std::string::npos)
        return name.substr(0, start) + "baseinfo:" + password + "@" + name.substr(start);
    return name.substr(0, at) + ":" + password + name.substr(at);
}

}  // namespace

TEST(ServerCommands, GetSetAndListWorkOnADocumentOnTheServer) {
    TStoreDocs docs(TStore::Server);
    if (!docs.Available()) BASEINFO_WITHOUT_SERVER();
    hostrun::NewDocument made;
    ASSERT_EQ(made.create().exitCode, 0);
    const std::string name = docs.Name("commands");
    Result copied = run(host(), {"copy", made.Path.string(), name});
    ASSERT_EQ(copied.exitCode, 0) << copied.output;

    Result got = run(host(), {"get", name, "BZDW"});
    EXPECT_EQ(got.exitCode, 0) << got.output;
    EXPECT_EQ(got.firstLine(), "测试编制单位");

    Result set = run(host(), {"set", name, "BZDW", "服务器上的单位"});
    EXPECT_EQ(set.exitCode, 0) << set.output;
    got = run(host(), {"get", name, "BZDW"});
    EXPECT_EQ(got.firstLine(), "服务器上的单位") << got.output;
    EXPECT_EQ(docs.CountRows(name, "code = 'BZDW' AND content = '服务器上的单位'"), 1);

    Result listed = run(host(), {"list", name, "--csv"});
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_TRUE(listed.has("BZDW") && listed.has("服务器上的单位")) << listed.output;
    EXPECT_TRUE(listed.has("JZMJ")) << listed.output;
    // The file it was copied from stays as it was.
    EXPECT_EQ(made.get("BZDW"), "测试编制单位");

    // A document the server does not have is a document error, for reading and writing.
    const std::string missing = docs.Name("missing");
    for (const char* command : {"get", "set"}) {
        std::vector<std::string> args = {command, missing, "BZDW"};
        if (std::string(command) == "set") args.push_back("x");
        Result refused = run(host(), args);
        EXPECT_EQ(refused.exitCode, 3) << command << ": " << refused.output;
        EXPECT_TRUE(refused.has("not found")) << refused.output;
    }
    EXPECT_EQ(docs.CountRows(name, "code = 'BZDW' AND content = 'x'"), 0);

    // A password in the name is refused, and no message shows it.
    const std::string secret = WithPassword(name, "s3cret-pw");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"get", secret, "BZDW"},
                                                 {"list", secret},
                                                 {"set", secret, "BZDW", "x"}}) {
        Result refused = run(host(), args);
        EXPECT_EQ(refused.exitCode, 3) << args[0] << ": " << refused.output;
        EXPECT_FALSE(refused.has("s3cret-pw")) << refused.output;
    }
}

// The window's hold on a document on the server, between real processes: a second window is
// refused (or shows it read-only) and a write waits, until the window's process ends however
// it ends.
TEST(ServerCommands, AWindowHoldsItsServerDocumentAgainstASecondWindowAndAWrite) {
    TStoreDocs docs(TStore::Server);
    if (!docs.Available()) BASEINFO_WITHOUT_SERVER();
    const std::string name = docs.Name("window");
    ASSERT_EQ(run(host(), {"copy", (hostrun::binDir() / "Samples" / "Sample.db").string(), name})
                  .exitCode,
              0);
    hostrun::Running window(host(), {"show", name, "--seconds", "20"});
    // The window holds the document once a write of this process's own is refused.
    bool held = false;
    for (int i = 0; i < 300 && !held; ++i) {
        held = TDocumentHold::tryTake(name, TDocumentHold::Mode::Shared) == nullptr;
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(held) << "the window never held its document";
    const std::string process = "process " + std::to_string(window.pid());

    const Result second = run(host(), {"show", name, "--seconds", "0"});
    EXPECT_EQ(second.exitCode, 8) << second.output;
    EXPECT_TRUE(second.has("is held by") && second.has(process)) << second.output;
    EXPECT_TRUE(second.has("baseinfo-host show --read-only " + name)) << second.output;
    const Result set = run(host(), {"set", name, "BZDW", "写入"});
    EXPECT_EQ(set.exitCode, 8) << set.output;
    EXPECT_TRUE(set.has("nothing was written")) << set.output;

    // Reading goes on: a get, and a second window read-only.
    EXPECT_EQ(run(host(), {"get", name, "BZDW"}).firstLine(), "XX交通规划设计院有限公司");
    const Result readOnly = run(host(), {"show", name, "--read-only", "--seconds", "0"});
    EXPECT_EQ(readOnly.exitCode, 0) << readOnly.output;
    EXPECT_TRUE(readOnly.has("shown read-only (as asked)")) << readOnly.output;

    window.kill(SIGKILL);
    window.wait();
    const Result after = run(host(), {"set", name, "BZDW", "写入"});
    EXPECT_EQ(after.exitCode, 0) << after.output;
    EXPECT_EQ(run(host(), {"get", name, "BZDW"}).firstLine(), "写入");
}

// `new` to a server builds in a scratch folder of its process under the temporary folder; one
// that a kill -9 left is removed by the next `new`, and one of a running program stays.
TEST(ServerCommands, TheScratchFolderOfAKilledNewIsRemovedByTheNext) {
    TStoreDocs docs(TStore::Server);
    if (!docs.Available()) BASEINFO_WITHOUT_SERVER();
    const fs::path temp = docs.Dir.File("tmp");
    fs::create_directory(temp);
    const std::string source = docs.Dir.Write("source.json", hostrun::unitSource());
    const auto scratch = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp))
            names.push_back(entry.path().filename().string());
        return names;
    };
    const auto make = [&](const std::string& base) {
        return std::vector<std::string>{"TMPDIR=" + temp.string(), host().string(), "new", source,
                                        docs.Name(base)};
    };
    hostrun::Running killed("/usr/bin/env", make("killed"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (scratch().empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const pid_t pid = killed.pid();
    killed.kill(SIGKILL);
    killed.wait();
    const std::vector<std::string> left = scratch();
    ASSERT_EQ(left.size(), 1u) << "the kill came before the scratch folder was made";
    EXPECT_EQ(left[0].rfind("baseinfo-host-" + std::to_string(pid) + "-", 0), 0u) << left[0];
    // A running program's folder of that form.
    const std::string running = "baseinfo-host-" + std::to_string(getpid()) + "-abcdef";
    fs::create_directory(temp / running);

    const Result next = run("/usr/bin/env", make("next"));
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_EQ(scratch(), std::vector<std::string>{running});
}
