// One document, several programs: reading the rows again inside a transaction, saves that
// write only what changed (in a file and on the test server), and reading a document that
// this program may not write or that another program is writing.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "host/HostError.h"
#include "host/IoModule.h"
#include "tests/host/StoreParam.h"
#include "tests/support/DocumentBuilder.h"
#include "tests/support/TempDir.h"

using hosttest::TStore;
using hosttest::TStoreDocs;
using testsupport::TDocumentBuilder;
using testsupport::TTempDir;

namespace {

// A second program's connection to the document.
class TOtherProgram {
public:
    explicit TOtherProgram(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &Db), SQLITE_OK);
        sqlite3_busy_timeout(Db, 2000);
    }
    ~TOtherProgram() { sqlite3_close(Db); }
    void Run(const std::string& sql) {
        char* error = nullptr;
        int rc = sqlite3_exec(Db, sql.c_str(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql;
        sqlite3_free(error);
    }
    // Changes whenever another connection commits a change.
    int64_t DataVersion() {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(Db, "PRAGMA data_version", -1, &stmt, nullptr);
        sqlite3_step(stmt);
        int64_t version = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return version;
    }
    // Folds the log into the file and empties it; false when a reader's snapshot keeps
    // part of the log needed.
    bool Checkpoint() {
        sqlite3_busy_timeout(Db, 0);  // a reader in the way does not go by waiting
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(Db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &stmt, nullptr);
        sqlite3_step(stmt);
        const bool busy = sqlite3_column_int(stmt, 0) != 0;
        sqlite3_finalize(stmt);
        sqlite3_busy_timeout(Db, 2000);
        return !busy;
    }

private:
    sqlite3* Db = nullptr;
};

class SharingTest : public ::testing::TestWithParam<TStore> {
protected:
    void SetUp() override {
        if (!Docs.Available()) BASEINFO_WITHOUT_SERVER();
        Path = TDocumentBuilder(Docs.Name("shared"))
                   .Items({{.Code = "A", .Content = "a", .Name = "甲", .ID = "1"},
                           {.Code = "B", .Content = "b", .Name = "乙", .ID = "2"},
                           {.Code = "C", .Content = "c", .Name = "丙", .ID = "3"}})
                   .Build();
        Doc = TIoModule::OpenDocument(Path);
        Table = Doc->BaseInfoTable();
        ASSERT_TRUE(Table->Open());
    }
    TBaseInfo* Item(const std::string& id) {
        return static_cast<TBaseInfo*>(Table->FindObject(id));
    }
    std::vector<std::string> Ids() {
        std::vector<std::string> ids;
        for (Table->MoveFirst(); !Table->Eof(); Table->MoveNext())
            ids.push_back(static_cast<TBaseInfo*>(Table->GetCurObject())->ID);
        return ids;
    }

    // What a second program does to the document straight in its store.
    void Other(const std::string& sql) { Docs.RunSql(Path, sql); }
    bool OnServer() const { return GetParam() == TStore::Server; }

    TStoreDocs Docs{GetParam()};
    TTempDir& Dir = Docs.Dir;
    std::string Path;
    std::unique_ptr<TIoModule> Doc;
    TBaseInfoTable* Table = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Stores, SharingTest, ::testing::Values(TStore::File, TStore::Server),
                         hosttest::StoreLabel);

// What only a file shows: its own locking and its bytes.
class FileSharingTest : public SharingTest {};

INSTANTIATE_TEST_SUITE_P(Stores, FileSharingTest, ::testing::Values(TStore::File),
                         hosttest::StoreLabel);

TEST_P(SharingTest, ReadingAgainKeepsOneObjectPerRow) {
    TBaseInfo* a = Item("1");
    TBaseInfo* b = Item("2");
    TBaseInfo* c = Item("3");
    auto* unsaved = static_cast<TBaseInfo*>(Table->NewObject(""));
    unsaved->ID = "mine";
    Other(
        "UPDATE BaseInfo SET Content = 'theirs' WHERE ID = '1';"
        "DELETE FROM BaseInfo WHERE ID = '2';"
        "INSERT INTO BaseInfo (ID, PARENTID, Code, Content) VALUES ('4', '-1', 'D', 'd')");
    ASSERT_TRUE(Table->Locate("Code", std::string("C")));
    ASSERT_TRUE(Table->Reload());

    EXPECT_EQ(Item("1"), a);
    EXPECT_EQ(a->Content, "theirs");
    EXPECT_TRUE(b->Detached());
    EXPECT_EQ(b->Content, "b");  // still a valid object
    EXPECT_EQ(Item("3"), c);
    EXPECT_EQ(static_cast<TBaseInfo*>(Table->GetCurObject()), c);  // the cursor stays on C
    ASSERT_NE(Item("4"), nullptr);
    EXPECT_EQ(Table->GetInfo("D"), "d");
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "3", "4", "mine"}));
    // The record not stored yet is still the table's and is stored once.
    EXPECT_TRUE(unsaved->Save(0));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "3", "4", "mine"}));
    a->Content = "mine too";
    EXPECT_TRUE(a->Save(0));
    Doc.reset();
    auto again = TIoModule::OpenDocument(Path);
    EXPECT_EQ(again->BaseInfoTable()->GetInfo("A"), "mine too");
    EXPECT_EQ(again->BaseInfoTable()->GetRecordCount(), 4);
}

TEST_P(SharingTest, InsideATransactionTheRowsReadAreTheLatestAndARollbackReadsThemAgain) {
    TBaseInfo* a = Item("1");
    Other("UPDATE BaseInfo SET Content = 'committed before' WHERE ID = '1'");
    {
        TIoTransaction transaction(Doc.get());
        ASSERT_TRUE(Table->Reload());
        EXPECT_EQ(a->Content, "committed before");
        a->Content = "ours, rolled back";
        a->Save(0);
        Table->DeleteObject(Item("3"), 0);
    }
    // The objects hold what the database holds, not what they held before the transaction.
    EXPECT_EQ(a->Content, "committed before");
    EXPECT_NE(Item("3"), nullptr);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "2", "3"}));

    // Committed: an outer rollback still reads what the database holds.
    Doc->StartTransaction();
    {
        TIoTransaction inner(Doc.get());
        ASSERT_TRUE(Table->Reload());
        inner.Commit();
    }
    Item("2")->Content = "gone again";
    Item("2")->Save(0);
    Doc->Rollback();
    EXPECT_EQ(Item("2")->Content, "b");
}

TEST_P(SharingTest, ReadingAgainWhenNobodyWroteStillGivesWhatTheDocumentHolds) {
    TBaseInfo* a = Item("1");
    TBaseInfo* b = Item("2");
    // Nobody wrote: the records stay as read, and the table does not count a change.
    const uint64_t changes = Table->ChangeCount();
    ASSERT_TRUE(Table->Reload());
    EXPECT_EQ(Item("1"), a);
    EXPECT_EQ(a->Content, "a");
    if (!OnServer()) {
        EXPECT_EQ(Table->ChangeCount(), changes);
    }

    // A change in memory that was never stored gives way to what the document holds.
    a->Content = "never stored";
    ASSERT_TRUE(Table->Reload());
    EXPECT_EQ(a->Content, "a");

    // Another connection of this program, and another program, inside a transaction too.
    {
        auto second = TIoModule::OpenDocument(Path);
        ASSERT_TRUE(second->BaseInfoTable()->SetInfo("B", "the second's"));
    }
    ASSERT_TRUE(Table->Reload());
    EXPECT_EQ(b->Content, "the second's");
    ASSERT_TRUE(Table->Reload());
    Other("UPDATE BaseInfo SET Content = 'theirs' WHERE ID = '3'");
    {
        TIoTransaction transaction(Doc.get());
        ASSERT_TRUE(Table->Reload());
        EXPECT_EQ(Item("3")->Content, "theirs");
        transaction.Commit();
    }
    // What this program stores is read again as well.
    ASSERT_TRUE(Table->SetInfo("A", "ours"));
    ASSERT_TRUE(Table->Reload());
    EXPECT_EQ(a->Content, "ours");
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_P(SharingTest, ReadingAgainOnlyWhereWrittenKeepsChangesInMemoryWhileNobodyWrote) {
    TBaseInfo* a = Item("1");
    a->Content = "not stored yet";
    ASSERT_TRUE(Table->ReloadIfWritten());
    // The server tells no store mark: it reads again, as Reload does.
    EXPECT_EQ(a->Content, OnServer() ? "a" : "not stored yet");
    a->Content = "a";
    // Another program's write, and another connection's of this program, are read.
    Other("UPDATE BaseInfo SET Content = 'theirs' WHERE ID = '3'");
    {
        TIoTransaction transaction(Doc.get());
        ASSERT_TRUE(Table->ReloadIfWritten());
        EXPECT_EQ(Item("3")->Content, "theirs");
        transaction.Commit();
    }
    {
        auto second = TIoModule::OpenDocument(Path);
        ASSERT_TRUE(second->BaseInfoTable()->SetInfo("B", "the second's"));
    }
    ASSERT_TRUE(Table->ReloadIfWritten());
    EXPECT_EQ(Item("2")->Content, "the second's");
    EXPECT_EQ(Item("1"), a);
}

TEST_P(SharingTest, ASaveWritesOnlyTheChangedFieldsAndNothingWhenNothingChanged) {
    TBaseInfo* a = Item("1");
    Other("UPDATE BaseInfo SET Name = 'their name' WHERE ID = '1'");
    a->Content = "our content";
    ASSERT_TRUE(a->Save(0));
    Doc.reset();
    {
        auto again = TIoModule::OpenDocument(Path);
        auto* item = static_cast<TBaseInfo*>(again->BaseInfoTable()->FindObject("1"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Name, "their name");
        EXPECT_EQ(item->Content, "our content");

        // Saving records as they stand commits nothing: a file's data version, the rows'
        // versions on the server stay.
        std::unique_ptr<TOtherProgram> other;
        if (!OnServer()) other = std::make_unique<TOtherProgram>(Path);
        auto writes = [&] {
            return OnServer() ? Docs.CountRows(Path, "rowversion > 1") +
                                    Docs.CountRows(Path, "rowversion > 2")
                              : other->DataVersion();
        };
        const int64_t version = writes();
        TIoTable* table = again->BaseInfoTable();
        for (const char* id : {"1", "2"}) EXPECT_TRUE(table->FindObject(id)->Save(2));
        EXPECT_TRUE(again->BaseInfoTable()->SetInfo("B", "b"));
        EXPECT_EQ(writes(), version);
        item->Content = "changed";
        EXPECT_TRUE(item->Save(2));
        EXPECT_NE(writes(), version);
    }
}

TEST_P(SharingTest, ARollbackForgetsWhatWasStoredInside) {
    // After a rollback the record differs from the row again and the next save writes it.
    TBaseInfo* a = Item("1");
    {
        TIoTransaction transaction(Doc.get());
        a->Content = "inside";
        a->Save(0);
    }
    EXPECT_EQ(a->Content, "a");
    a->Content = "inside";
    EXPECT_TRUE(a->Save(0));
    Doc.reset();
    EXPECT_EQ(TIoModule::OpenDocument(Path)->BaseInfoTable()->GetInfo("A"), "inside");
}

TEST_P(SharingTest, ARowKeyGivenAgainToAnotherItemGetsAnObjectOfItsOwn) {
    TBaseInfo* c = Item("3");
    // A file gives the key of its last row to the next row once that row is gone.
    Other(
        "DELETE FROM BaseInfo WHERE ID = '3';"
        "INSERT INTO BaseInfo (ID, PARENTID, Code, Content) VALUES ('5', '-1', 'E', 'e')");
    ASSERT_TRUE(Table->Reload());
    EXPECT_TRUE(c->Detached());
    EXPECT_EQ(c->ID, "3");
    EXPECT_EQ(c->Content, "c");
    TBaseInfo* e = Item("5");
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e, c);
    EXPECT_EQ(e->Content, "e");
    EXPECT_EQ(Item("3"), nullptr);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "2", "5"}));
}

TEST_P(SharingTest, ASaveNeverWritesOverAnotherItemThatTookItsRowKey) {
    TBaseInfo* c = Item("3");
    Other(
        "DELETE FROM BaseInfo WHERE ID = '3';"
        "INSERT INTO BaseInfo (ID, PARENTID, Code, Content) VALUES ('5', '-1', 'E', 'e')");
    // Not read again: the record still thinks it holds its row.
    c->Content = "mine";
    try {
        EXPECT_FALSE(c->Save(0));
    } catch (const EHostError&) {
        // a server says the row was changed by another user
    }
    Doc.reset();
    auto again = TIoModule::OpenDocument(Path);
    EXPECT_EQ(again->BaseInfoTable()->GetInfo("E"), "e");
    EXPECT_EQ(again->BaseInfoTable()->GetRecordCount(), 3);
}

TEST_P(FileSharingTest, ReadingDoesNotWaitForAProgramThatWrites) {
    TOtherProgram other(Path);
    other.Run("BEGIN IMMEDIATE; UPDATE BaseInfo SET Content = 'uncommitted' WHERE ID = '1'");
    // A writer holds the document for longer than any write would wait.
    auto reading = TIoModule::OpenForReading(Path);
    EXPECT_TRUE(reading->IsReadOnly());
    EXPECT_EQ(reading->BaseInfoTable()->GetInfo("A"), "a");
    EXPECT_THROW(TIoModule::OpenDocument(Path, false, 50), EHostError);
    other.Run("COMMIT");
    EXPECT_EQ(TIoModule::OpenForReading(Path)->BaseInfoTable()->GetInfo("A"), "uncommitted");
}

TEST_P(SharingTest, WhatAReadingSessionChangesStaysInMemory) {
    Doc.reset();
    const std::string shown = TIoModule::OpenDocument(Path)->GetDBFile();
    const std::string before = OnServer() ? std::string() : TTempDir::Read(Path);
    {
        auto reading = TIoModule::OpenForReading(Path);
        TBaseInfoTable* table = reading->BaseInfoTable();
        TIoTransaction transaction(reading.get());
        EXPECT_TRUE(table->SetInfo("A", "only in memory"));
        EXPECT_EQ(table->DeleteWhere("Code = 'B'"), 1);
        transaction.Commit();
        EXPECT_EQ(table->GetInfo("A"), "only in memory");
        EXPECT_EQ(reading->GetDBFile(), shown);
    }
    if (OnServer())
        EXPECT_EQ(Docs.CountRows(Path, "rowversion = 1 AND content IN ('a', 'b', 'c')"), 3);
    else
        EXPECT_EQ(TTempDir::Read(Path), before);
    EXPECT_EQ(TIoModule::OpenForReading(Path)->BaseInfoTable()->GetInfo("A"), "a");
    EXPECT_EQ(TIoModule::OpenForReading(Path)->BaseInfoTable()->GetRecordCount(), 3);
}

TEST_P(FileSharingTest, AReadingSessionKeepsItsSnapshotBeforeAndAfterItsFirstChange) {
    Doc.reset();
    auto reading = TIoModule::OpenForReading(Path);
    TBaseInfoTable* table = reading->BaseInfoTable();
    EXPECT_EQ(table->GetInfo("A"), "a");
    // A writer is not kept waiting, and what it commits is not seen by the session.
    {
        auto writer = TIoModule::OpenDocument(Path, false, 50);
        ASSERT_TRUE(writer->BaseInfoTable()->SetInfo("A", "later"));
    }
    Other("UPDATE BaseInfo SET Content = 'theirs' WHERE ID = '3'");
    ASSERT_TRUE(table->Reload());
    EXPECT_EQ(table->GetInfo("A"), "a");
    EXPECT_EQ(table->GetInfo("C"), "c");
    TIoObjectArray found;
    ASSERT_TRUE(table->SelectObjects("Content = 'later' OR Content = 'theirs'", found));
    EXPECT_EQ(found.Count(), 0);

    // The first change: the session's own changes join the same snapshot, inside a
    // transaction too, and a rollback takes them back.
    {
        TIoTransaction transaction(reading.get());
        ASSERT_TRUE(table->SetInfo("B", "mine"));
        ASSERT_TRUE(table->Reload());
        EXPECT_EQ(table->GetInfo("B"), "mine");
        EXPECT_EQ(table->GetInfo("A"), "a");
        transaction.Commit();
    }
    {
        TIoTransaction transaction(reading.get());
        ASSERT_TRUE(table->SetInfo("C", "rolled back"));
    }
    ASSERT_TRUE(table->Reload());
    EXPECT_EQ(table->GetInfo("C"), "c");
    EXPECT_EQ(table->DeleteWhere("Content = 'mine'"), 1);
    EXPECT_EQ(table->GetRecordCount(), 2);
    reading.reset();

    auto again = TIoModule::OpenForReading(Path);
    EXPECT_EQ(again->BaseInfoTable()->GetInfo("A"), "later");
    EXPECT_EQ(again->BaseInfoTable()->GetInfo("B"), "b");
    EXPECT_EQ(again->BaseInfoTable()->GetInfo("C"), "theirs");
}

TEST_P(FileSharingTest, AReadingSessionThatLetsGoOfTheFileKeepsItsSnapshotAndHoldsUpNoWriter) {
    Doc.reset();
    auto reading = TIoModule::OpenForReading(Path);
    TBaseInfoTable* table = reading->BaseInfoTable();
    EXPECT_EQ(table->GetInfo("A"), "a");
    TOtherProgram other(Path);
    other.Run("UPDATE BaseInfo SET Content = 'later' WHERE ID = '1'");
    EXPECT_FALSE(other.Checkpoint()) << "the snapshot read in place keeps the log";

    reading->LetGoOfFile();
    other.Run("UPDATE BaseInfo SET Content = 'later still' WHERE ID = '2'");
    EXPECT_TRUE(other.Checkpoint());
    ASSERT_TRUE(table->Reload());
    EXPECT_EQ(table->GetInfo("A"), "a");
    EXPECT_EQ(table->GetInfo("B"), "b");
    // What the session changes afterwards stays in memory as before.
    ASSERT_TRUE(table->SetInfo("C", "mine"));
    EXPECT_EQ(table->GetInfo("C"), "mine");
    reading.reset();
    auto again = TIoModule::OpenForReading(Path);
    EXPECT_EQ(again->BaseInfoTable()->GetInfo("A"), "later");
    EXPECT_EQ(again->BaseInfoTable()->GetInfo("B"), "later still");
    EXPECT_EQ(again->BaseInfoTable()->GetInfo("C"), "c");
}

TEST_P(FileSharingTest, ReadingRefusesWhatIsNoDocument) {
    Doc.reset();
    const std::string foreign = Dir.Write("foreign.db", std::string(200, 'x'));
    for (const std::string& path : {Dir.File("missing.db"), Dir.Path(), foreign}) {
        try {
            TIoModule::OpenForReading(path);
            ADD_FAILURE() << path << " was opened";
        } catch (const EHostError& error) {
            EXPECT_NE(std::string(error.what()).find("cannot open document"), std::string::npos)
                << error.what();
        }
    }
}

// Runs check as a user who may not write the folder's files (root may write any file, so
// as root the check runs as "nobody"); the result is check's exit code.
int AsReader(const std::function<int()>& check) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
        int rc = 91;
        try {
            rc = check();
        } catch (...) {
        }
        ::_exit(rc);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 92;
}

// 0: read as expected; 1: read wrong content; 2: refused; 3: writable after all.
int ReadWithoutWriting(const std::string& path, const std::string& expected) {
    if (TIoModule::CanWrite(path)) return 3;
    try {
        TIoModule::OpenDocument(path);
        return 3;
    } catch (const EDocumentReadOnly&) {
    }
    try {
        auto doc = TIoModule::OpenForReading(path);
        return doc->BaseInfoTable()->GetInfo("A") == expected ? 0 : 1;
    } catch (const EHostError&) {
        return 2;
    }
}

struct TUnwritableCase {
    const char* Name;
    mode_t FileMode;
    mode_t FolderMode;
    bool UnsavedLog;  // the document's latest change is still in its "-wal" file
    int Expected;
};

TEST(UnwritableDocument, IsReadWhereTheDatabaseCanReadItAndRefusedWhereItCannot) {
    const TUnwritableCase cases[] = {
        {"read-only file", 0444, 0777, false, 0},
        {"folder that cannot be written", 0644, 0555, false, 0},
        {"read-only file and folder", 0444, 0555, false, 0},
        {"read-only file, changes in the log", 0444, 0777, true, 0},
        // Read as unchangeable the file would give an older state without a word.
        {"unwritable folder, changes in the log", 0444, 0555, true, 2},
    };
    for (const TUnwritableCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        const std::string folder = dir.File("docs");
        std::filesystem::create_directory(folder);
        const std::string path =
            TDocumentBuilder(folder + "/doc.db").Item({.Code = "A", .Content = "old"}).Build();
        sqlite3* keeper = nullptr;
        if (c.UnsavedLog) {
            // A program that ended without folding its log into the file.
            ASSERT_EQ(sqlite3_open(path.c_str(), &keeper), SQLITE_OK);
            sqlite3_exec(keeper, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr);
            ASSERT_EQ(sqlite3_exec(keeper, "UPDATE BaseInfo SET Content = 'new'", nullptr, nullptr,
                                   nullptr),
                      SQLITE_OK);
            const std::string copy = folder + "/copy.db";
            std::filesystem::copy_file(path, copy);
            std::filesystem::copy_file(path + "-wal", copy + "-wal");
            sqlite3_close(keeper);
            std::filesystem::remove(path);
            std::filesystem::rename(copy, path);
            std::filesystem::rename(copy + "-wal", path + "-wal");
            ::chmod((path + "-wal").c_str(), c.FileMode);
        }
        ::chmod(path.c_str(), c.FileMode);
        ::chmod(folder.c_str(), c.FolderMode);
        const std::string before = TTempDir::Read(path);
        const std::string expected = c.UnsavedLog ? "new" : "old";
        EXPECT_EQ(AsReader([&] { return ReadWithoutWriting(path, expected); }), c.Expected);
        EXPECT_EQ(TTempDir::Read(path), before);
        ::chmod(folder.c_str(), 0755);
    }
}

}  // namespace
