// A commit that leaves a long log: the log goes back into the document file on a thread of
// its own while the program goes on, and readers and later writes meet the document whole.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/IoModule.h"
#include "host/IoTable.h"
#include "tests/support/TempDir.h"

using testsupport::TTempDir;

namespace {

// Items whose texts make a log of more pages than the write-back waits for.
void AddLongItems(TIoModule& doc, const std::string& prefix, int count = 1500) {
    TIoTable* table = doc.BaseInfoTable();
    ASSERT_TRUE(table->Open());
    TIoTransaction transaction(&doc);
    for (int i = 0; i < count; ++i) {
        auto* item = static_cast<TBaseInfo*>(table->NewObject(""));
        item->ID = prefix + std::to_string(i);
        item->Code = item->ID;
        item->Content = std::string(3000, static_cast<char>('a' + i % 26));
        item->Save(0);
    }
    transaction.Commit();
}

// The first column of the query's first row (-1 when the query fails).
int64_t QueryInt(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    const int64_t value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return value;
}

// The items of a prefix in one query on a connection of its own; with fileOnly, on the
// document file alone, as if the log beside it were not there.
int64_t CountItems(const std::string& path, const std::string& prefix, bool fileOnly) {
    sqlite3* db = nullptr;
    const std::string name = fileOnly ? "file:" + path + "?immutable=1" : path;
    EXPECT_EQ(sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr),
              SQLITE_OK);
    // As the program's own readers: a writer's close may hold the file for a moment.
    sqlite3_busy_timeout(db, 2000);
    const int64_t count =
        QueryInt(db, "SELECT count(*) FROM BaseInfo WHERE ID LIKE '" + prefix + "%'");
    sqlite3_close(db);
    return count;
}

// Waits up to a few seconds for the file alone to hold the items of a prefix.
bool FileHolds(const std::string& path, const std::string& prefix, int64_t count) {
    for (int tries = 0; tries < 100; ++tries) {
        if (CountItems(path, prefix, true) == count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(LogWriteBack, ALongLogGoesBackIntoTheFileWhileTheDocumentStaysOpen) {
    TTempDir dir;
    const std::string path = dir.File("doc.db");
    auto doc = TIoModule::OpenDocument(path, true);
    AddLongItems(*doc, "A");
    // Neither another commit nor the close: the write-back after the commit alone.
    EXPECT_TRUE(FileHolds(path, "A", 1500));
    // A short commit leaves the log as it is; the next long one goes back as well.
    AddLongItems(*doc, "S", 3);
    AddLongItems(*doc, "B");
    EXPECT_TRUE(FileHolds(path, "B", 1500));
    EXPECT_EQ(CountItems(path, "S", false), 3);
}

TEST(LogWriteBack, AReaderKeepsItsSnapshotAndWritesGoOnDuringTheWriteBack) {
    TTempDir dir;
    const std::string path = dir.File("doc.db");
    auto doc = TIoModule::OpenDocument(path, true);
    AddLongItems(*doc, "A");
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &reader), SQLITE_OK);
    const auto readerCount = [&] { return QueryInt(reader, "SELECT count(*) FROM BaseInfo"); };
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(readerCount(), 1500);
    // Long commits one after the other, each starting a write-back while the last may run.
    for (const char* prefix : {"B", "C", "D"}) AddLongItems(*doc, prefix);
    EXPECT_EQ(readerCount(), 1500);  // what the reader began with
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    EXPECT_EQ(readerCount(), 6000);
    sqlite3_close(reader);
    doc.reset();
    // Closed: the file alone holds everything, whole.
    EXPECT_EQ(CountItems(path, "", true), 6000);
    auto again = TIoModule::OpenDocument(path);
    ASSERT_TRUE(again->BaseInfoTable()->Open());
    EXPECT_EQ(again->BaseInfoTable()->GetRecordCount(), 6000);
}

TEST(LogWriteBack, AnotherProgramReadsTheDocumentWholeWhileItsLogGoesBack) {
    TTempDir dir;
    const std::string path = dir.File("doc.db");
    TIoModule::OpenDocument(path, true).reset();
    // The writing program: long commits one after the other, each with its write-back.
    const pid_t writer = ::fork();
    if (writer == 0) {
        int failed = 0;
        try {
            auto doc = TIoModule::OpenDocument(path);
            for (const char* prefix : {"A", "B", "C", "D"}) AddLongItems(*doc, prefix);
        } catch (...) {
            failed = 1;
        }
        ::_exit(failed || ::testing::Test::HasFailure() ? 1 : 0);
    }
    ASSERT_GT(writer, 0);
    // This program reads meanwhile: always whole commits, never fewer items than before.
    int64_t seen = 0;
    int status = 0;
    for (bool done = false; !done;) {
        done = ::waitpid(writer, &status, WNOHANG) == writer;
        const int64_t count = CountItems(path, "", false);
        EXPECT_EQ(count % 1500, 0) << count;
        EXPECT_GE(count, seen);
        seen = count;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    auto doc = TIoModule::OpenDocument(path);
    ASSERT_TRUE(doc->BaseInfoTable()->Open());
    EXPECT_EQ(doc->BaseInfoTable()->GetRecordCount(), 6000);
}

}  // namespace
