// `copy` and `clean` as scripts run them: the real baseinfo-host, killed at any moment, with
// the files an earlier run or another program left beside the target.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/BaseInfo.h"
#include "host/IoModule.h"
#include "host/Utils.h"
#include "tests/app/HostRun.h"
#include "tests/host/StoreParam.h"
#include "tests/support/DocumentBuilder.h"

namespace fs = std::filesystem;
using hostrun::host;
using hostrun::Result;
using hostrun::run;
using hostrun::Running;
using hosttest::TStore;
using hosttest::TStoreDocs;

namespace {

constexpr const char* kValue = "源文档的单位";

// A document with count items besides BZDW, which holds kValue.
void FillDocument(const std::string& name, int count) {
    auto doc = TIoModule::OpenDocument(name, true);
    TIoTransaction transaction(doc.get());
    TIoTable* table = doc->BaseInfoTable();
    for (int i = 0; i <= count; ++i) {
        auto* item = static_cast<TBaseInfo*>(table->NewObject(""));
        item->ID = GenLiteGUID();
        item->PARENTID = "-1";
        item->SEQ = i + 1;
        item->Code = i == 0 ? "BZDW" : "C" + std::to_string(i);
        item->GroupNo = 1 + i % 3;
        item->Name = "项目 " + std::to_string(i);
        item->Content = i == 0 ? kValue : "内容 " + std::to_string(i);
        item->Save(0);
    }
    transaction.Commit();
}

// Runs a program of its own that writes to the file and ends without closing it, as a
// killed writer does: what it wrote stays in the log (or, in rollback mode, the journal).
void LeaveLog(const std::string& file, bool journal) {
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        const char* sql = journal ? "PRAGMA journal_mode=DELETE; PRAGMA cache_size=1; BEGIN; "
                                    "UPDATE BaseInfo SET Content = hex(randomblob(300));"
                                  : "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                                    "UPDATE BaseInfo SET Content = '日志里的旧值' || Code;";
        _exit(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file;
}

std::string IntegrityOf(const std::string& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        else
            result = sqlite3_errmsg(db);
        sqlite3_finalize(check);
    }
    sqlite3_close(db);
    return result;
}

// The names in the folder.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The documents on the server whose name begins with prefix.
std::set<std::string> SchemasLike(TStoreDocs& docs, const std::string& any,
                                  const std::string& prefix) {
    std::set<std::string> names;
    for (const std::string& row :
         docs.ReadRows(any,
                       "SELECT nspname::text FROM pg_catalog.pg_namespace WHERE nspname "
                       "LIKE '" +
                           prefix + "%'"))
        names.insert(row);
    return names;
}

// A process number that no process has: a child that has ended and been reaped.
pid_t EndedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

std::string CopyName(const std::string& target, pid_t pid) {
    return target + ".copy-" + std::to_string(pid);
}

}  // namespace

// A log or journal beside the target, of an earlier copy to the same name or of another
// document, is never replayed into the copy.
TEST(CopyCommand, LogsBesideTheTargetAreNeverReplayedIntoTheCopy) {
    struct Case {
        const char* what;
        bool sameName;  // the earlier document was the target itself (a copy, then removed)
        bool journal;
    } cases[] = {
        {"the log of an earlier copy to the same name", true, false},
        {"the log of another document", false, false},
        {"the journal of another document", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStoreDocs files(TStore::File);
        const std::string source = files.Name("Source"), target = files.Name("New");
        FillDocument(source, 40);
        const std::string earlier = c.sameName ? target : files.Name("Other");
        if (c.sameName) {
            ASSERT_EQ(run(host(), {"copy", source, target}).exitCode, 0);
        } else {
            testsupport::TDocumentBuilder(earlier)
                .Items({{.Code = "X1", .Content = std::string(500, 'x')},
                        {.Code = "X2", .Content = std::string(500, 'y')}})
                .Build();
        }
        LeaveLog(earlier, c.journal);
        const std::string log = earlier + (c.journal ? "-journal" : "-wal");
        ASSERT_TRUE(fs::exists(log)) << log;
        if (c.sameName) {
            fs::remove(target);
        } else {
            fs::rename(log, target + (c.journal ? "-journal" : "-wal"));
            if (fs::exists(earlier + "-shm")) fs::rename(earlier + "-shm", target + "-shm");
        }

        Result copied = run(host(), {"copy", source, target});
        if (copied.exitCode != 0) {
            // Refusing is sound too, when it leaves no document.
            EXPECT_FALSE(fs::exists(target)) << copied.output;
            continue;
        }
        EXPECT_EQ(IntegrityOf(target), "ok");
        Result got = run(host(), {"get", target, "BZDW"});
        EXPECT_EQ(got.exitCode, 0) << got.output;
        EXPECT_EQ(got.output.substr(0, got.output.find('\n')), kValue);
        EXPECT_EQ(files.CountRows(target), 41);
        for (const std::string& name : FilesIn(files.Dir.Path()))
            EXPECT_EQ(name.find(".copy-"), std::string::npos) << name;
    }
}

// A new document never takes the name of another one's log, shared-memory or journal file:
// that document's next opening would remove it, or read it as its own log.
TEST(CopyCommand, ATargetNamedLikeADocumentsLogFileIsRefused) {
    TStoreDocs files(TStore::File);
    const std::string source = files.Name("Source");
    FillDocument(source, 5);
    fs::create_hard_link(source, files.Dir.File("hard.db"));
    const std::string json = files.Dir.Write("New.json", hostrun::unitSource());
    const std::vector<std::vector<std::string>> calls = {
        {"copy", source, source + "-journal"},
        {"copy", source, files.Dir.File("hard.db-wal")},
        {"new", json, files.Dir.File("hard.db-journal")},
    };
    // Reading the source may leave its own log files beside it, as any reader of it does.
    const auto made = [&] {
        std::set<std::string> names = FilesIn(files.Dir.Path());
        names.erase("Source.db-wal");
        names.erase("Source.db-shm");
        return names;
    };
    const std::set<std::string> before = made();
    for (const std::vector<std::string>& call : calls) {
        SCOPED_TRACE(call[0] + " " + call[2]);
        const Result r = run(host(), call);
        EXPECT_EQ(r.exitCode, 3) << r.output;
        EXPECT_TRUE(r.has("log, shared-memory or journal file")) << r.output;
        EXPECT_EQ(made(), before);
    }
    EXPECT_EQ(IntegrityOf(source), "ok");
}

// Killed at any moment, a copy leaves no document or a whole one and nothing else; the next
// run to the same target succeeds and leaves nothing either.
TEST(CopyCommand, AKilledCopyLeavesNothingAndTheNextRunSucceeds) {
    constexpr int kItems = 20000;
    constexpr int kRounds = 8;
    TStoreDocs files(TStore::File), server(TStore::Server);
    const std::string source = files.Name("Big");
    FillDocument(source, kItems);
    std::mt19937 random(std::random_device{}());
    for (TStore store : {TStore::File, TStore::Server}) {
        if (store == TStore::Server && !server.Available()) {
            if (!hosttest::ServerSkippedOnPurpose()) ADD_FAILURE() << hosttest::kNoServer;
            continue;
        }
        TStoreDocs& docs = store == TStore::File ? files : server;
        int wholeMs = 0;
        for (int round = 0; round < kRounds; ++round) {
            const std::string target = docs.Name("Killed" + std::to_string(round));
            const std::string base = store == TStore::File ? fs::path(target).filename().string()
                                                           : TStoreDocs::DocumentOf(target);
            if (round == 0) {
                const auto started = std::chrono::steady_clock::now();
                ASSERT_EQ(run(host(), {"copy", source, target}).exitCode, 0);
                wholeMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - started)
                                               .count());
                continue;
            }
            // Anywhere from the start to a little after a whole copy's time.
            const int killAfterMs =
                std::uniform_int_distribution<int>(0, wholeMs + wholeMs / 5)(random);
            SCOPED_TRACE((store == TStore::File ? "file, killed after " : "server, killed after ") +
                         std::to_string(killAfterMs) + " ms");
            {
                Running copy(host(), {"copy", source, target});
                std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
                copy.kill(SIGKILL);
                copy.wait();
            }
            // No document, or a whole one.
            if (TIoModule::DocumentExists(target)) {
                EXPECT_EQ(docs.CountRows(target), kItems + 1);
            } else {
                Result again = run(host(), {"copy", source, target});
                ASSERT_EQ(again.exitCode, 0) << again.output;
            }
            EXPECT_EQ(docs.CountRows(target), kItems + 1);
            EXPECT_EQ(
                docs.CountRows(target, "Code = 'BZDW' AND Content = '" + std::string(kValue) + "'"),
                1);
            if (store == TStore::File) {
                EXPECT_EQ(IntegrityOf(target), "ok");
                for (const std::string& name : FilesIn(files.Dir.Path())) {
                    if (name.rfind(base, 0) == 0) {
                        EXPECT_EQ(name, base);
                    }
                }
            } else {
                EXPECT_EQ(SchemasLike(server, target, base), std::set<std::string>{base});
            }
        }
    }
}

// `clean` removes what killed runs left and nothing else: not a document, not what a
// running program works on. What is left never opens as a document.
TEST(CopyCommand, CleanRemovesDeadLeftoversOnlyAndLeftoversNeverOpen) {
    TStoreDocs files(TStore::File);
    const std::string folder = files.Dir.Path();
    const std::string document = files.Name("Live");
    FillDocument(document, 3);
    const pid_t dead = EndedProcess();
    Running alive(fs::path("/bin/sleep"), {"60"});
    ASSERT_GT(alive.pid(), 0);

    // A whole copy that was killed just before its move, with its log files.
    const std::string deadCopy = CopyName(files.Name("Target"), dead);
    fs::copy_file(document, deadCopy);
    files.Dir.Write(fs::path(deadCopy).filename().string() + "-shm", std::string(32768, '\0'));
    files.Dir.Write(fs::path(deadCopy).filename().string() + "-wal", "");
    const std::string liveCopy = CopyName(files.Name("Busy"), alive.pid());
    fs::copy_file(document, liveCopy);
    const std::string deadBuild = "Made.building-" + std::to_string(dead) + "-123";
    files.Dir.Write(deadBuild, "partial");
    files.Dir.Write(deadBuild + "-journal", "partial");
    const std::string deadOutput = ".baseinfo-host-" + std::to_string(dead) + "-AbC123";
    const std::string liveOutput = ".baseinfo-host-" + std::to_string(alive.pid()) + "-XyZ789";
    files.Dir.Write(deadOutput + "/out.xls", "partial");
    files.Dir.Write(liveOutput + "/out.xls", "partial");
    files.Dir.Write("Notes.copy-12.txt", "not ours");

    for (const std::string& leftover : {deadCopy, liveCopy}) {
        Result refused = run(host(), {"get", leftover, "BZDW"});
        EXPECT_EQ(refused.exitCode, 3) << refused.output;
        EXPECT_TRUE(refused.has("did not finish")) << refused.output;
    }

    // Nor is a document made under such a name.
    Result named = run(host(), {"copy", document, CopyName(files.Name("Named"), dead)});
    EXPECT_EQ(named.exitCode, 3) << named.output;

    Result cleaned = run(host(), {"clean", folder});
    EXPECT_EQ(cleaned.exitCode, 0) << cleaned.output;
    const std::string copyName = fs::path(deadCopy).filename().string();
    EXPECT_EQ(FilesIn(folder),
              (std::set<std::string>{"Live.db", fs::path(liveCopy).filename().string(), liveOutput,
                                     "Notes.copy-12.txt"}))
        << cleaned.output;
    EXPECT_TRUE(cleaned.has(copyName)) << cleaned.output;
    EXPECT_EQ(run(host(), {"get", document, "BZDW"}).exitCode, 0);

    // The next output to that folder removes what killed runs left there; a live program's
    // partial output stays.
    testsupport::TTempDir reports;
    const std::string sample = reports.File("Sample.db");
    fs::copy_file(hostrun::binDir() / "Samples" / "Sample.db", sample);
    const std::string forReport = ".baseinfo-host-" + std::to_string(dead) + "-Rep001";
    const std::string forExport = ".baseinfo-host-" + std::to_string(dead) + "-Exp001";
    reports.Write(forReport + "/Out.pdf", "partial");
    reports.Write(forExport + "/Out.xls", "partial");
    const std::string live = ".baseinfo-host-" + std::to_string(getpid()) + "-Liv001";
    reports.Write(live + "/Out.xls", "partial");
    Result reported = run(host(), {"report", sample, reports.File("Out.pdf")});
    EXPECT_EQ(reported.exitCode, 0) << reported.output;
    EXPECT_FALSE(fs::exists(reports.File(forReport)));
    EXPECT_FALSE(fs::exists(reports.File(forExport)));
    EXPECT_TRUE(fs::exists(reports.File(live)));

    // On a server: the temporary documents that copies of earlier versions committed before
    // filling them. One that a session still works on stays, as do a schema of such a name
    // that is no document and every document.
    TStoreDocs server(TStore::Server);
    if (!server.Available()) {
        if (!hosttest::ServerSkippedOnPurpose()) ADD_FAILURE() << hosttest::kNoServer;
        return;
    }
    const std::string kept = server.Name("Kept");
    FillDocument(kept, 2);
    const std::string deadSchema = server.Name("Gone.copy-" + std::to_string(dead));
    const std::string busySchema = server.Name("Busy.copy-" + std::to_string(dead));
    const std::string otherSchema = server.Name("Plain.copy-5");
    TIoModule::OpenDocument(deadSchema, true);
    TIoModule::OpenDocument(busySchema, true);
    server.RunSql(kept, "CREATE SCHEMA \"" + TStoreDocs::DocumentOf(otherSchema) + "\"");
    PGconn* session = PQconnectdb(hosttest::ServerUri().c_str());
    ASSERT_EQ(PQstatus(session), CONNECTION_OK);
    PQclear(PQexec(session, ("BEGIN; LOCK TABLE \"" + TStoreDocs::DocumentOf(busySchema) +
                             "\".baseinfo IN ROW EXCLUSIVE MODE")
                                .c_str()));
    Result refused = run(host(), {"list", deadSchema});
    EXPECT_EQ(refused.exitCode, 3) << refused.output;
    EXPECT_TRUE(refused.has("did not finish")) << refused.output;

    Result onServer = run(host(), {"clean", hosttest::ServerUri()});
    EXPECT_EQ(onServer.exitCode, 0) << onServer.output;
    const std::string prefix = "t" + std::to_string(getpid()) + "_";
    std::set<std::string> left = SchemasLike(server, kept, prefix);
    EXPECT_EQ(left.count(TStoreDocs::DocumentOf(deadSchema)), 0u) << onServer.output;
    for (const std::string& stays : {kept, busySchema, otherSchema})
        EXPECT_EQ(left.count(TStoreDocs::DocumentOf(stays)), 1u) << stays;
    PQfinish(session);
    // Once its session is gone, so is the busy one.
    Result again = run(host(), {"clean", hosttest::ServerUri()});
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(SchemasLike(server, kept, TStoreDocs::DocumentOf(busySchema)).size(), 0u);
}
