// A window's hold on a document on a server lasts as long as the window: the real host
// shows its window under Xvfb on a server of the test's own, and the test ends the hold's
// session, restarts the server, fails it over to a streaming standby, or takes the document
// in the gap; a role that may only read gets a read-only window that keeps nobody out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/app/HostRun.h"
#include "tests/app/TestServer.h"

namespace fs = std::filesystem;
using namespace hostrun;

namespace {

using Clock = std::chrono::steady_clock;

// A program on the PATH; the test fails without it rather than passing.
std::string tool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    ADD_FAILURE() << name << " is not installed";
    return "/nonexistent/" + name;
}

// A display of the test's own; the windows started after it appear there.
class Display {
public:
    Display() {
        // Another display may take the number in the same moment: asked, it must answer.
        for (int attempt = 0; attempt < 3 && Name.empty(); ++attempt) {
            start();
            if (!Name.empty() && run(tool("xdpyinfo"), {"-display", Name}).exitCode != 0) {
                stop();
                Name.clear();
            }
        }
        EXPECT_FALSE(Name.empty()) << "Xvfb did not start: " << log();
        setenv("DISPLAY", Name.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    ~Display() {
        stop();
        std::remove(Log.c_str());
    }
    // What Xvfb said, and whether it still runs: for a failure's message.
    std::string log() const {
        std::ifstream in(Log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool running = Pid > 0 && waitpid(Pid, nullptr, WNOHANG) == 0;
        return (running ? "(Xvfb runs) " : "(Xvfb has ended) ") + text;
    }
    // The caption of the host's window, once it shows one (empty after the wait).
    std::string caption(const std::string& containing, int seconds = 15) const {
        const std::string xdotool = tool("xdotool");
        std::string last;
        for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
            const Result ids =
                run(xdotool, {"search", "--onlyvisible", "--class", "baseinfo-host"});
            std::istringstream lines(ids.output);
            for (std::string id; lines >> id;) {
                last = run(xdotool, {"getwindowname", id}).output;
                if (!last.empty() && last.back() == '\n') last.pop_back();
                if (last.find(containing) != std::string::npos) return last;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ADD_FAILURE() << "no window's caption holds \"" << containing << "\"; last seen: " << last
                      << "; display " << Name << " " << log();
        return {};
    }
    // The module's window (not a message over it), for keys and its close.
    std::string window() const {
        const std::string xdotool = tool("xdotool");
        std::istringstream ids(
            run(xdotool, {"search", "--onlyvisible", "--class", "baseinfo-host"}).output);
        for (std::string id; ids >> id;)
            if (run(xdotool, {"getwindowname", id}).output.rfind("基本信息", 0) == 0) return id;
        return {};
    }
    std::string Name;

private:
    void start() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string xvfb = tool("Xvfb");
        Pid = fork();
        if (Pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            int out = open(Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(out, 2);
            execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24",
                  "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        pollfd wait{fds[0], POLLIN, 0};
        char buffer[32] = {};
        if (poll(&wait, 1, 10000) > 0 && read(fds[0], buffer, sizeof buffer - 1) > 0)
            Name = ":" + std::to_string(std::atoi(buffer));
        close(fds[0]);
    }
    void stop() {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            waitpid(Pid, nullptr, 0);
        }
        Pid = -1;
    }
    pid_t Pid = -1;
    const std::string Log =
        (fs::temp_directory_path() / ("server_hold_xvfb_" + std::to_string(getpid()) + ".log"))
            .string();
};

// The backend that holds a document alone for a window, waited for ("" after the wait);
// other than the one given.
std::string holderPid(const std::string& uri, const std::string& other = "", int seconds = 20) {
    const std::string sql =
        "SELECT l.pid FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE "
        "l.locktype = 'advisory' AND l.mode = 'ExclusiveLock' AND l.granted AND "
        "a.application_name LIKE 'baseinfo:%'" +
        (other.empty() ? std::string() : " AND l.pid <> " + other);
    for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
        std::string pid = query(uri, sql);
        if (!pid.empty()) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return {};
}

class ServerHold : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Server.ok());
        ASSERT_FALSE(Screen.Name.empty());
        setenv("LANG", "zh_CN.UTF-8", 1);
    }
    // The sample on the server as document name, with engineers who may write it and a
    // reader who may only read it.
    std::string Put(const std::string& uri, const std::string& name) {
        const std::string document = uri + "&document=" + name;
        const Result copied =
            run(host(), {"copy", (binDir() / "Samples" / "Sample.db").string(), document});
        EXPECT_EQ(copied.exitCode, 0) << copied.output;
        query(Server.Uri,
              "CREATE ROLE engineer1 LOGIN; CREATE ROLE engineer2 LOGIN; CREATE ROLE reader LOGIN;"
              "GRANT USAGE ON SCHEMA \"" +
                  name +
                  "\" TO engineer1, engineer2, reader;"
                  "GRANT SELECT ON ALL TABLES IN SCHEMA \"" +
                  name +
                  "\" TO reader;"
                  "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA \"" +
                  name +
                  "\" TO engineer1, engineer2;"
                  "GRANT USAGE ON ALL SEQUENCES IN SCHEMA \"" +
                  name + "\" TO engineer1, engineer2");
        return document;
    }
    static Result Set(const std::string& document, const std::string& value) {
        return run(host(), {"set", document, "BZDW", value});
    }
    static std::string Get(const std::string& document, const std::string& code = "BZDW") {
        const Result r = run(host(), {"get", document, code});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r.output.substr(0, r.output.find('\n'));
    }
    // Closes the window as its close button does and gives what the host wrote.
    Result Close(Running& window) {
        const std::string id = Screen.window();
        if (!id.empty())
            run("/usr/bin/python3",
                {std::string(BASEINFO_SOURCE_DIR) + "/tests/app/xvfb/close_window.py", id});
        return window.wait();
    }

    // A person's keys: a new content of 预算名称 in the budget tree (as the Xvfb window test).
    void TypeBudgetName(const std::string& text) {
        const std::string xdotool = tool("xdotool");
        run(xdotool, {"mousemove", "--window", Screen.window(), "300", "168", "click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (const std::vector<std::string>& keys :
             {std::vector<std::string>{"key", "--clearmodifiers", "--delay", "60", "Down"},
              {"key", "--clearmodifiers", "--delay", "60", "Tab"},
              {"type", "--delay", "80", text},
              {"key", "--clearmodifiers", "--delay", "60", "Return"}}) {
            run(xdotool, keys);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }

    TestServer Server;
    Display Screen;
};

TEST_F(ServerHold, AWindowTakesItsHoldAgainAfterItsSessionEndsAndTurnsReadOnlyWhenAnotherTookIt) {
    const std::string document = Put(Server.Uri, "Held");
    const std::string mine = Server.as("engineer1", document);
    const std::string other = Server.as("engineer2", document);
    Running window(host(), {"show", mine, "--seconds", "120"});
    Screen.caption("基本信息");
    const std::string first = holderPid(Server.Uri);
    ASSERT_FALSE(first.empty()) << "the window holds nothing";
    // The holder is named by its database role, its host and its program.
    const Result refused = Set(other, "engineer2 的值");
    EXPECT_EQ(refused.exitCode, 8) << refused.output;
    EXPECT_TRUE(refused.has("role engineer1 on ")) << refused.output;
    EXPECT_TRUE(refused.has("baseinfo-host process " + std::to_string(window.pid())))
        << refused.output;

    // The server ends the hold's session: the window holds again within seconds.
    query(Server.Uri, "SELECT pg_terminate_backend(" + first + ", 5000)");
    const std::string second = holderPid(Server.Uri, first, 10);
    ASSERT_FALSE(second.empty()) << "the window did not take its hold again";
    EXPECT_EQ(Set(other, "engineer2 的值").exitCode, 8);

    // Ended again, and another program takes the document in the gap: the window turns
    // read-only and says so; it keeps nobody out and writes nothing at its close.
    const std::string key =
        query(Server.Uri, "SELECT oid::int4 FROM pg_namespace WHERE nspname = 'Held'");
    PGconn* taker = PQconnectdb(Server.Uri.c_str());
    ASSERT_EQ(PQstatus(taker), CONNECTION_OK);
    PQclear(PQexec(taker, ("SELECT pg_terminate_backend(" + second + ", 5000)").c_str()));
    PGresult* took =
        PQexec(taker, ("SELECT pg_try_advisory_lock(1112096768, " + key + ")").c_str());
    ASSERT_EQ(std::string(PQgetvalue(took, 0, 0)), "t") << "the window took its hold too soon";
    PQclear(took);
    // The caption names the window, that it is read-only, then the document.
    EXPECT_EQ(Screen.caption("（只读）").rfind("基本信息（只读） - ", 0), 0u);
    PQfinish(taker);
    EXPECT_EQ(holderPid(Server.Uri, "", 3), "") << "the read-only window holds the document";
    const Result written = Set(other, "engineer2 的值");
    EXPECT_EQ(written.exitCode, 0) << written.output;
    const Result closed = Close(window);
    EXPECT_EQ(closed.exitCode, 0) << closed.output;
    EXPECT_TRUE(closed.has("was lost and taken again")) << closed.output;
    EXPECT_TRUE(closed.has("the window is read-only and writes nothing")) << closed.output;
    EXPECT_TRUE(closed.has("(read-only)")) << closed.output;
    EXPECT_EQ(Get(mine), "engineer2 的值");
}

TEST_F(ServerHold, AWindowHoldsAgainAfterTheServerRestarts) {
    const std::string document = Put(Server.Uri, "Restarted");
    Running window(host(), {"show", Server.as("engineer1", document), "--seconds", "120"});
    Screen.caption("基本信息");
    const std::string first = holderPid(Server.Uri);
    ASSERT_FALSE(first.empty()) << "the window holds nothing";
    Server.restart();
    ASSERT_FALSE(holderPid(Server.Uri, first).empty()) << "no hold after the restart";
    const Result refused = Set(Server.as("engineer2", document), "写入");
    EXPECT_EQ(refused.exitCode, 8) << refused.output;
    const Result closed = Close(window);
    EXPECT_EQ(closed.exitCode, 0) << closed.output;
    EXPECT_FALSE(closed.has("(read-only)")) << closed.output;
}

// The window's user goes on typing on the promoted standby, and what is typed is stored there.
TEST_F(ServerHold, AWindowOnAPrimaryThatFailsOverHoldsOnThePromotedStandbyAndStoresThere) {
    const std::string both = Server.addStandby();
    ASSERT_FALSE(Server.Standby.empty());
    const std::string document = Put(Server.Uri, "FailedOver");
    const std::string mine = Server.as("engineer1", both + "&document=FailedOver");
    // The standby has the document (and the roles) before the primary goes.
    for (auto end = Clock::now() + std::chrono::seconds(10);
         Clock::now() < end && query(Server.Standby,
                                     "SELECT 1 FROM pg_roles WHERE rolname = "
                                     "'reader'") != "1";)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Running window(host(), {"show", mine, "--seconds", "120"});
    Screen.caption("基本信息");
    ASSERT_FALSE(holderPid(Server.Uri).empty()) << "the window holds nothing";
    Server.failover();
    ASSERT_FALSE(holderPid(Server.Standby, "", 30).empty()) << "no hold on the promoted standby";
    const Result refused = Set(Server.as("engineer2", both + "&document=FailedOver"), "写入");
    EXPECT_EQ(refused.exitCode, 8) << refused.output;

    TypeBudgetName("after failover");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Result closed = Close(window);
    EXPECT_EQ(closed.exitCode, 0) << closed.output;
    EXPECT_FALSE(closed.has("(read-only)")) << closed.output;
    EXPECT_EQ(Get(Server.as("engineer2", Server.Standby + "&document=FailedOver"), "YSMC"),
              "after failover");
}

// The server ends sessions idle for four seconds; the window's stay busy, so it keeps its
// hold and stores what is typed after a long pause.
TEST_F(ServerHold, AWindowKeepsItsHoldAndStoresEditsWhereTheServerEndsIdleSessions) {
    const std::string document = Put(Server.Uri, "Idle");
    query(Server.Uri, "ALTER ROLE engineer1 SET idle_session_timeout = '4s'");
    Running window(host(), {"show", Server.as("engineer1", document), "--seconds", "120"});
    Screen.caption("基本信息");
    const std::string first = holderPid(Server.Uri);
    ASSERT_FALSE(first.empty()) << "the window holds nothing";
    std::this_thread::sleep_for(std::chrono::seconds(9));
    EXPECT_EQ(holderPid(Server.Uri), first);
    EXPECT_EQ(Set(Server.as("engineer2", document), "写入").exitCode, 8);
    TypeBudgetName("after a pause");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Result closed = Close(window);
    EXPECT_EQ(closed.exitCode, 0) << closed.output;
    EXPECT_EQ(Get(Server.as("engineer2", document), "YSMC"), "after a pause");
}

TEST_F(ServerHold, AReadersWindowIsReadOnlyAndKeepsTheEngineersIn) {
    const std::string document = Put(Server.Uri, "Read");
    Running window(host(), {"show", Server.as("reader", document), "--seconds", "120"});
    EXPECT_EQ(Screen.caption("基本信息"), "基本信息（只读） - Read");
    EXPECT_EQ(holderPid(Server.Uri, "", 2), "") << "a reader's window holds the document";
    const Result written = Set(Server.as("engineer1", document), "工程师的值");
    EXPECT_EQ(written.exitCode, 0) << written.output;
    const Result closed = Close(window);
    EXPECT_EQ(closed.exitCode, 0) << closed.output;
    EXPECT_TRUE(closed.has("shown read-only (role reader may not write it)")) << closed.output;
    EXPECT_EQ(Get(Server.as("engineer2", document)), "工程师的值");
}

}  // namespace
