#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/DocumentHold.h"
#include "host/HostError.h"
#include "host/IoModule.h"
#include "tests/host/StoreParam.h"
#include "tests/support/DocumentBuilder.h"

namespace {

using hosttest::TStore;
using Mode = TDocumentHold::Mode;

// Another process that takes a hold on the file and keeps it until it is killed.
class OtherProgram {
public:
    OtherProgram(const std::string& path, Mode mode) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        Pid = fork();
        if (Pid == 0) {
            close(ready[0]);
            auto hold = TDocumentHold::tryTake(path, mode);
            const char answer = hold ? '1' : '0';
            (void)!write(ready[1], &answer, 1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char answer = 0;
        EXPECT_EQ(read(ready[0], &answer, 1), 1);
        close(ready[0]);
        Took = answer == '1';
    }
    ~OtherProgram() { kill(); }
    void kill() {
        if (Pid <= 0) return;
        ::kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
        Pid = 0;
    }
    pid_t Pid = 0;
    bool Took = false;
};

// A file is held as it stands; a document on the server must exist.
class DocumentHoldTest : public ::testing::TestWithParam<TStore> {
protected:
    void SetUp() override {
        if (!Docs.Available()) BASEINFO_WITHOUT_SERVER();
        Path = Docs.Name("doc");
        if (GetParam() == TStore::File)
            std::ofstream(Path) << "document";
        else
            testsupport::TDocumentBuilder(Path).Build();
    }
    hosttest::TStoreDocs Docs{GetParam()};
    std::string Path;
};

TEST_P(DocumentHoldTest, AWindowsHoldKeepsOutEveryOtherHoldAndNamesItsHolder) {
    OtherProgram window(Path, Mode::Exclusive);
    ASSERT_TRUE(window.Took);
    for (Mode mode : {Mode::Exclusive, Mode::Shared}) {
        TDocumentHolder holder;
        EXPECT_EQ(TDocumentHold::tryTake(Path, mode, &holder), nullptr);
        EXPECT_EQ(holder.Process, window.Pid);
        EXPECT_NE(holder.describe().find("process " + std::to_string(window.Pid)),
                  std::string::npos)
            << holder.describe();
    }
}

TEST_P(DocumentHoldTest, WritingCommandsShareAHoldButKeepAWindowOut) {
    OtherProgram command(Path, Mode::Shared);
    ASSERT_TRUE(command.Took);
    EXPECT_NE(TDocumentHold::tryTake(Path, Mode::Shared), nullptr);
    TDocumentHolder holder;
    EXPECT_EQ(TDocumentHold::tryTake(Path, Mode::Exclusive, &holder), nullptr);
    EXPECT_EQ(holder.describe(), "another program") << "a command leaves no holder file";
}

TEST_P(DocumentHoldTest, TheHoldEndsWithTheProcessHoweverItEnds) {
    OtherProgram window(Path, Mode::Exclusive);
    ASSERT_TRUE(window.Took);
    window.kill();
    // The killed program's holder file is still there, but it holds nothing any more. (The
    // server may take a moment to see the connection gone.)
    auto hold = TDocumentHold::take(Path, Mode::Exclusive, 5000);
    ASSERT_NE(hold, nullptr);
    hold.reset();
    EXPECT_FALSE(std::filesystem::exists(TDocumentHold::holderFile(Path)));
}

TEST_P(DocumentHoldTest, TakeWaitsForAShortHoldToEnd) {
    auto window = TDocumentHold::tryTake(Path, Mode::Exclusive);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TDocumentHold::take(Path, Mode::Shared, 30), nullptr) << "within one process too";
    window.reset();
    EXPECT_NE(TDocumentHold::take(Path, Mode::Shared, 30), nullptr);
}

TEST_P(DocumentHoldTest, TakeWaitsForAnotherProgramToLetGo) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t window = fork();
    if (window == 0) {
        close(ready[0]);
        close(done[0]);
        auto hold = TDocumentHold::tryTake(Path, Mode::Exclusive);
        (void)!write(ready[1], hold ? "1" : "0", 1);
        usleep(300 * 1000);             // a short write, then the program ends and lets go
        (void)!write(done[1], "1", 1);  // said before the hold ends with the program
        _exit(0);
    }
    close(ready[1]);
    close(done[1]);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    ASSERT_EQ(answer, '1');
    EXPECT_EQ(TDocumentHold::tryTake(Path, Mode::Shared), nullptr) << "held while it writes";
    TDocumentHolder holder;
    EXPECT_EQ(TDocumentHold::take(Path, Mode::Shared, 20, &holder), nullptr) << "too short a wait";
    EXPECT_EQ(holder.Process, window) << "the holder is named after the wait too";
    auto hold = TDocumentHold::take(Path, Mode::Shared, 20000);
    EXPECT_NE(hold, nullptr);
    // Taken only once the other program let go: it had said it was done by then (a look at
    // whether it has ended would race with its exit, which lets go before it is reaped).
    fcntl(done[0], F_SETFL, O_NONBLOCK);
    char said = 0;
    EXPECT_EQ(read(done[0], &said, 1), 1) << "taken while the other program still held it";
    close(done[0]);
    int status = 0;
    waitpid(window, &status, 0);
}

// A command's hold taken with its document (on a server, on the document's own
// connection): it keeps a window out as long as the document is open, and a window's hold
// refuses the open, naming who holds it, before anything is written.
TEST_P(DocumentHoldTest, ACommandsHoldComesAndGoesWithItsDocument) {
    const std::string document = Docs.Name("opened");
    testsupport::TDocumentBuilder(document).Build();
    auto opened = TIoModule::OpenAndHold(document);
    EXPECT_EQ(TDocumentHold::tryTake(document, Mode::Exclusive), nullptr);
    EXPECT_NE(TDocumentHold::tryTake(document, Mode::Shared), nullptr) << "commands share it";
    opened.reset();
    auto window = TDocumentHold::take(document, Mode::Exclusive, 5000);
    ASSERT_NE(window, nullptr) << "the hold outlived its document";
    try {
        TIoModule::OpenAndHold(document);
        ADD_FAILURE() << "opened while a window holds it";
    } catch (const EDocumentHeld& e) {
        EXPECT_EQ(e.Holder.Process, getpid()) << e.what();
    }
    window.reset();
    EXPECT_NE(TIoModule::OpenAndHold(document), nullptr);
    EXPECT_THROW(TIoModule::OpenAndHold(Docs.Name("missing")), EHostError);
}

TEST_P(DocumentHoldTest, AMissingDocumentIsAnError) {
    EXPECT_THROW(TDocumentHold::tryTake(Docs.Name("missing"), Mode::Shared), EHostError);
}

// A server's hold ends with its connection: the holder learns it and takes the hold again,
// unless another program took the document in the gap.
class ServerHoldTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Docs.Available()) BASEINFO_WITHOUT_SERVER();
        testsupport::TDocumentBuilder(Path).Build();
    }
    // The backend that holds the document alone ("" none).
    std::string HolderPid() {
        auto rows = Docs.ReadRows(Path,
                                  "SELECT CAST(l.pid AS text) FROM pg_locks l JOIN pg_namespace n "
                                  "ON l.objid = n.oid WHERE l.locktype = 'advisory' AND l.mode = "
                                  "'ExclusiveLock' AND l.granted AND n.nspname = '" +
                                      hosttest::TStoreDocs::DocumentOf(Path) + "'");
        return rows.empty() ? std::string() : rows[0];
    }
    void EndSession(const std::string& pid) {
        Docs.RunSql(Path, "SELECT pg_terminate_backend(" + pid + ", 5000)");
    }
    hosttest::TStoreDocs Docs{TStore::Server};
    std::string Path = Docs.Name("held");
};

TEST_F(ServerHoldTest, ALostHoldIsToldAndTakenAgainOrNamesWhoTookIt) {
    auto hold = TDocumentHold::tryTake(Path, Mode::Exclusive);
    ASSERT_NE(hold, nullptr);
    EXPECT_TRUE(hold->stillHeld());
    const std::string first = HolderPid();
    ASSERT_FALSE(first.empty());
    EndSession(first);
    EXPECT_FALSE(hold->stillHeld());
    ASSERT_TRUE(hold->takeAgain());
    EXPECT_TRUE(hold->stillHeld());
    const std::string second = HolderPid();
    EXPECT_FALSE(second.empty());
    EXPECT_NE(second, first);

    EndSession(second);
    OtherProgram other(Path, Mode::Exclusive);
    ASSERT_TRUE(other.Took);
    TDocumentHolder holder;
    EXPECT_FALSE(hold->takeAgain(&holder));
    EXPECT_EQ(holder.Process, other.Pid);
    // Named by its database role, its host and its program.
    const std::string named = holder.describe();
    const std::string role = Docs.ReadRows(Path, "SELECT CAST(current_user AS text)").at(0);
    EXPECT_EQ(named.rfind("role " + role + " on ", 0), 0) << named;
    EXPECT_NE(named.find(", " + std::string(program_invocation_short_name) + " process " +
                         std::to_string(other.Pid)),
              std::string::npos)
        << named;
}

// A role that may only read takes no hold that keeps the writers out; its commands still
// meet the writers' holds.
TEST_F(ServerHoldTest, ARoleThatMayOnlyReadTakesNoWindowsHold) {
    const std::string role = "reader_" + std::to_string(getpid());
    const std::string schema = "\"" + hosttest::TStoreDocs::DocumentOf(Path) + "\"";
    Docs.RunSql(Path, "CREATE ROLE " + role + " LOGIN; GRANT USAGE ON SCHEMA " + schema + " TO " +
                          role + "; GRANT SELECT ON ALL TABLES IN SCHEMA " + schema + " TO " +
                          role);
    std::string asReader = Path;
    asReader.replace(asReader.find("baseinfo@"), 8, role);
    EXPECT_THROW(TDocumentHold::tryTake(asReader, Mode::Exclusive), EDocumentReadOnly);
    EXPECT_NE(TDocumentHold::tryTake(asReader, Mode::Shared), nullptr);
    Docs.RunSql(Path,
                "GRANT INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " + schema + " TO " + role);
    EXPECT_NE(TDocumentHold::tryTake(asReader, Mode::Exclusive), nullptr) << "once it may write";
    Docs.RunSql(Path, "DROP OWNED BY " + role + "; DROP ROLE " + role);
}

INSTANTIATE_TEST_SUITE_P(Stores, DocumentHoldTest, ::testing::Values(TStore::File, TStore::Server),
                         hosttest::StoreLabel);

}  // namespace
