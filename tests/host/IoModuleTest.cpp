// Opening documents: new, good, bad, locked; transactions (on both stores).
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

#include "host/DocumentId.h"
#include "host/HostError.h"
#include "host/IoModule.h"
#include "tests/host/StoreParam.h"
#include "tests/support/DocumentBuilder.h"
#include "tests/support/TempDir.h"

using hosttest::TStore;
using hosttest::TStoreDocs;
using testsupport::TDocumentBuilder;
using testsupport::TItemRow;
using testsupport::TTempDir;

namespace {

// Returns the text of the EHostError, or an empty string when the open succeeds. Searching the
// empty string for a message gives npos, so a document that opens by mistake fails the caller's
// EXPECT_NE. Other exception types pass through to the test.
std::string ErrorOpening(const std::string& path, bool create = false) {
    try {
        // The returned document is dropped at the end of the statement, so no connection from here
        // outlives the call.
        TIoModule::OpenDocument(path, create);
    } catch (const EHostError& error) {
        return error.what();
    }
    return "";
}

// Writes items coded C0, C1 and so on, and returns the path. Each Content is 200 bytes, so the
// count sets the size of the file: 200 items carry 40000 bytes of content alone.
std::string BuildDocument(const TTempDir& dir, const std::string& name, int items) {
    std::vector<TItemRow> rows;
    for (int i = 0; i < items; ++i)
        rows.push_back({.Code = "C" + std::to_string(i), .Content = std::string(200, 'x')});
    return TDocumentBuilder(dir.File(name)).Items(rows).Build();
}

TEST(IoModuleTest, CreatesANewDocumentAndOpensItAgain) {
    TTempDir dir;
    std::string path = dir.File("new.db");
    // Without the create flag a missing file is an error, and the next check holds that the failed
    // open leaves no empty file behind.
    EXPECT_NE(ErrorOpening(path).find("does not exist"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
    {
        // The inner block closes the first document, so the second open below reads what was
        // written to the file and not what is held in memory.
        auto doc = TIoModule::OpenDocument(path, true);
        EXPECT_EQ(doc->GetDBFile(), path);
        EXPECT_GE(doc->SchemaVersion(), 1);
        EXPECT_TRUE(doc->BaseInfoTable()->SetInfo("YSMC", "名称"));
        for (TTableClass c : {TTableClass::BaseInfo, TTableClass::ExtraValue, TTableClass::BQItem,
                              TTableClass::Project}) {
            ASSERT_NE(doc->GetIoTable(c), nullptr);
            EXPECT_TRUE(doc->GetIoTable(c)->Open());
            EXPECT_EQ(doc->GetIoTable(c)->TableClass(), c);
        }
    }
    auto doc = TIoModule::OpenDocument(path);
    EXPECT_EQ(doc->BaseInfoTable()->GetInfo("YSMC"), "名称");

    // A relative name gives the full path.
    auto cwd = std::filesystem::current_path();
    // The working directory belongs to the whole process. It is put back before GetDBFile is
    // asked, so the check holds only if the full path was settled at the open; resolving "new.db"
    // later would give a path under the old directory.
    std::filesystem::current_path(dir.Path());
    auto relative = TIoModule::OpenDocument("new.db");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(relative->GetDBFile(), path);
}

// The application id lets the desktop tell a document from other SQLite files.
int64_t ApplicationId(const std::string& path) {
    // Reads the mark through a plain SQLite connection, apart from the host code under test. The
    // result is -1 when no row comes back, which keeps a failed read apart from 0, the value of a
    // file that carries no mark.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &stmt, nullptr);
    const int64_t id = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    // The statement goes before the connection, because sqlite3_close refuses to close while a
    // statement is still open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return id;
}

// Gives the file the application id 0, SQLite's default, so that it looks like a document never
// marked. The function returns void because ASSERT_EQ leaves it with a bare return.
void ClearApplicationId(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA application_id = 0", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(IoModuleTest, DocumentsCarryTheApplicationIdFromTheirFirstWrite) {
    TTempDir dir;
    const int64_t mark = kDocumentApplicationId;
    EXPECT_EQ(mark, 0x42494E46);  // "BINF"
    const std::string made = dir.File("made.db");
    // The test writes nothing itself here: creating the document is enough to mark it.
    TIoModule::OpenDocument(made, true);
    EXPECT_EQ(ApplicationId(made), mark);
    // Its bytes in the header, as the MIME type's magic reads them.
    const std::string header = TTempDir::Read(made).substr(68, 4);
    // SQLite keeps the id as four bytes, highest first, at offset 68 of the header. So 0x42, 0x49,
    // 0x4E, 0x46 stand in the file in reading order as B, I, N, F.
    EXPECT_EQ(header, "BINF");

    // A document of an older version: reading and opening leave it as it is; its first
    // write marks it, unless that write is undone.
    const std::string older = BuildDocument(dir, "older.db", 2);
    ClearApplicationId(older);
    TIoModule::OpenForReading(older)->BaseInfoTable()->GetInfo("C0");
    EXPECT_EQ(ApplicationId(older), 0);
    auto doc = TIoModule::OpenDocument(older);
    EXPECT_EQ(ApplicationId(older), 0);
    // The mark has to be written in the same transaction as the first change. The rollback then
    // takes both back and the id is 0 again; a mark written on its own connection or before the
    // transaction would stay.
    doc->StartTransaction();
    EXPECT_TRUE(doc->BaseInfoTable()->SetInfo("C0", "undone"));
    doc->Rollback();
    EXPECT_EQ(ApplicationId(older), 0);
    // With no transaction open this write stands at once, so the mark appears while the document
    // is still open.
    EXPECT_TRUE(doc->BaseInfoTable()->SetInfo("C1", "kept"));
    EXPECT_EQ(ApplicationId(older), mark);
    doc.reset();
    EXPECT_EQ(TIoModule::OpenDocument(older)->BaseInfoTable()->GetInfo("C1"), "kept");
}

// Each bad file is opened with the create flag set, the harder case: a file that exists must be
// refused and not replaced by a new document, even when it is empty. The message must name the
// path, and the bytes must be the same afterwards.
TEST(IoModuleTest, BadFilesGiveAClearErrorAndStayUnchanged) {
    TTempDir dir;
    std::string good = BuildDocument(dir, "good.db", 200);
    std::string bytes = TTempDir::Read(good);
    // The loop below writes up to index 8191, so the file must be longer than that. ASSERT stops
    // the test before an index past the end.
    ASSERT_GT(bytes.size(), 8192u);

    std::string corrupt = bytes;
    // Overwrites bytes 4104 to 8191 and leaves the file's header alone. The file still presents
    // itself as SQLite, so the refusal has to come from looking at its contents, hence "damaged".
    for (size_t i = 4096 + 8; i < 4096 * 2; ++i) corrupt[i] = static_cast<char>(i * 7);
    std::string random(8192, '\0');
    // A fixed formula in place of real random numbers, so each run tests the same bytes. The first
    // is 17, the next 148, which is no SQLite header.
    for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>(i * 131 + 17);

    struct Case {
        std::string name, content, message;
    };
    // The header-only case passes the length 16 because the zero byte belongs to SQLite's header
    // text; without the length the string would end before it. The truncated case keeps the valid
    // header and loses the second half of the file.
    const std::vector<Case> cases = {
        {"empty.db", "", "not an SQLite database"},
        {"text.db", "YSMC=预算\n", "not an SQLite database"},
        {"random.db", random, "not an SQLite database"},
        {"header-only.db", std::string("SQLite format 3\0", 16) + random, "damaged"},
        {"corrupt.db", corrupt, "damaged"},
        {"truncated.db", bytes.substr(0, bytes.size() / 2), "damaged"},
    };
    for (const Case& c : cases) {
        std::string path = dir.Write(c.name, c.content);
        std::string message = ErrorOpening(path, true);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
        EXPECT_NE(message.find(path), std::string::npos) << c.name;
        EXPECT_EQ(TTempDir::Read(path), c.content) << c.name;
    }
    EXPECT_NE(ErrorOpening(dir.Path()).find("folder"), std::string::npos);
    EXPECT_NE(ErrorOpening("").find("no document"), std::string::npos);
}

TEST(IoModuleTest, ForeignDatabasesAreRefused) {
    TStoreDocs files(TStore::File);
    std::string foreign = files.Dir.File("foreign.db");
    // A sound SQLite database without the document's own tables. It must be told apart from a
    // damaged file, and the byte comparison below shows that the refused open added nothing to it.
    files.RunSql(foreign, "CREATE TABLE t(x); INSERT INTO t VALUES (1);");
    std::string before = TTempDir::Read(foreign);
    EXPECT_NE(ErrorOpening(foreign).find("not a BaseInfo document"), std::string::npos);
    EXPECT_EQ(TTempDir::Read(foreign), before);
}

class SchemaCheckTest : public ::testing::TestWithParam<TStore> {
protected:
    void SetUp() override {
        if (!Docs.Available()) BASEINFO_WITHOUT_SERVER();
    }
    // Makes a document with the single item A and returns its name, so that a test can change the
    // tables by SQL before the host opens it.
    std::string Build(const std::string& base) {
        return TDocumentBuilder(Docs.Name(base)).Item({.Code = "A", .Content = "a"}).Build();
    }
    // GetParam can be used in a member initializer because GoogleTest sets the parameter before it
    // constructs the fixture.
    TStoreDocs Docs{GetParam()};
};

TEST_P(SchemaCheckTest, NewerAndDamagedDocumentsAreRefusedAndLeftAlone) {
    struct Case {
        std::string base, damage, message;
    };
    // Each case breaks one thing in an otherwise good document, so the message can be tied to that
    // one cause: a schema number too high, no number, another format name, a missing column, a
    // missing table.
    const std::vector<Case> cases = {
        {"newer", "UPDATE DocumentMeta SET Value = '999' WHERE Name = 'SchemaVersion'",
         "newer version (schema 999"},
        {"noversion", "DELETE FROM DocumentMeta WHERE Name = 'SchemaVersion'", "no schema version"},
        {"foreign", "UPDATE DocumentMeta SET Value = 'x' WHERE Name = 'Format'",
         "not a BaseInfo document"},
        {"nocol", "ALTER TABLE BaseInfo DROP COLUMN Flag", "no column Flag"},
        {"notable", "DROP TABLE ExtraValue", "table ExtraValue is missing"},
    };
    for (const Case& c : cases) {
        std::string name = Build(c.base);
        Docs.RunSql(name, c.damage);
        std::string message = ErrorOpening(name);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.base << ": " << message;
        // The message names a file document by its path and a server document by what DocumentOf
        // makes of the name, so the expected text depends on the store.
        EXPECT_NE(message.find(GetParam() == TStore::File ? name : TStoreDocs::DocumentOf(name)),
                  std::string::npos)
            << message;
        // Item A is still there, so the refused open neither rebuilt nor emptied the BaseInfo
        // table.
        EXPECT_EQ(Docs.CountRows(name, "Code = 'A'"), 1) << c.base;
    }
}

TEST(IoModuleTest, ALockedDocumentIsRefusedClearly) {
    TTempDir dir;
    std::string path = BuildDocument(dir, "locked.db", 3);
    std::string before = TTempDir::Read(path);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // The second connection holds an exclusive transaction with a change not committed, so the
    // open below meets a lock while it reads the document.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE BaseInfo SET Content = 'x';", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    EXPECT_NE(ErrorOpening(path).find("locked"), std::string::npos);
    // The other connection must undo its change before the bytes are compared; only then is the
    // file expected to be what it was.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(TTempDir::Read(path), before);

    // Locked after it was opened: the save says so and the row stays as stored.
    auto doc = TIoModule::OpenDocument(path);
    TBaseInfoTable* table = doc->BaseInfoTable();
    ASSERT_TRUE(table->Locate("Code", std::string("C1")));
    auto* item = static_cast<TBaseInfo*>(table->GetCurObject());
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock but lets others read. The document is already open, so
    // the lock shows up first in the save.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    item->Content = "mine";
    try {
        item->Save(0);
        // Reached only when Save returns without throwing, which would mean the lock went
        // unnoticed.
        ADD_FAILURE() << "save on a locked document succeeded";
    } catch (const EHostError& error) {
        EXPECT_NE(std::string(error.what()).find("locked"), std::string::npos) << error.what();
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The failed save keeps the edit in the object, so the same call succeeds once the lock is
    // gone, and the reopened document shows "mine".
    EXPECT_TRUE(item->Save(0));
    doc.reset();
    EXPECT_EQ(TIoModule::OpenDocument(path)->BaseInfoTable()->GetInfo("C1"), "mine");
}

class TransactionTest : public ::testing::TestWithParam<TStore> {
protected:
    void SetUp() override {
        if (!Docs.Available()) BASEINFO_WITHOUT_SERVER();
        Path = Docs.Name("tx");
        // The IDs are given outright because the tests look records up by them through Item.
        Doc = TDocumentBuilder(Path)
                  .Items({{.Code = "A", .Content = "a", .ID = "1"},
                          {.Code = "B", .Content = "b", .ID = "2"},
                          {.Code = "C", .Content = "c", .ID = "3"}})
                  .Open();
        Table = Doc->BaseInfoTable();
    }
    // Gives null when the table has no record with this ID. The pointer is the table's own object,
    // which lets tests compare identity after a rollback.
    TBaseInfo* Item(const std::string& id) {
        return static_cast<TBaseInfo*>(Table->FindObject(id));
    }

    // Members are destroyed in reverse order, so Doc is closed before Docs goes away. Keep Docs
    // declared first.
    TStoreDocs Docs{GetParam()};
    std::string Path;
    std::unique_ptr<TIoModule> Doc;
    // Belongs to Doc. Whoever resets Doc must fetch it again before using it.
    TBaseInfoTable* Table = nullptr;
};

// Mixes every kind of change in one transaction: a saved edit, an unsaved edit, both ways of
// deleting, a new record and a copy. The rollback must restore the stored rows and also the
// objects callers already point to.
TEST_P(TransactionTest, RollbackBringsBackTheDocumentAndTheObjects) {
    TBaseInfo* a = Item("1");
    TBaseInfo* b = Item("2");
    Doc->StartTransaction();
    EXPECT_TRUE(Doc->InTransaction());
    a->Content = "changed";
    a->Save(0);
    b->Name = "unsaved edit";
    Table->DeleteObject(b, 0);
    EXPECT_EQ(Table->DeleteWhere("Code = 'C'"), 1);
    auto* created = static_cast<TBaseInfo*>(Table->NewObject(""));
    created->ID = "4";
    created->Save(0);
    TIoObject* copied = Table->InsertCopy(*testsupport::MakeItem({.Code = "D", .ID = "5"}), 0);
    // Three records at the start, less B and C, plus the new record 4 and the copy 5, makes three
    // again.
    EXPECT_EQ(Table->GetRecordCount(), 3);
    Doc->Rollback();
    EXPECT_FALSE(Doc->InTransaction());

    EXPECT_EQ(a->Content, "a");
    EXPECT_EQ(b->Name, "");
    EXPECT_FALSE(b->Detached());
    // The deleted record comes back as the same object, so pointers taken before the transaction
    // stay usable.
    EXPECT_EQ(Item("2"), b);
    EXPECT_EQ(Table->GetInfo("C"), "c");
    EXPECT_TRUE(created->Detached());
    EXPECT_TRUE(copied->Detached());
    EXPECT_EQ(Table->FindObject("4"), nullptr);
    std::vector<std::string> order;
    for (Table->MoveFirst(); !Table->Eof(); Table->MoveNext())
        order.push_back(static_cast<TBaseInfo*>(Table->GetCurObject())->ID);
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3"}));
    // The restored objects are the stored rows again.
    b->Content = "after";
    // A save that succeeds shows that the restored object is tied to its stored row again, not
    // merely refilled with values.
    EXPECT_TRUE(b->Save(0));

    Doc.reset();
    Doc = TIoModule::OpenDocument(Path);
    Table = Doc->BaseInfoTable();
    EXPECT_EQ(Table->GetRecordCount(), 3);
    EXPECT_EQ(Table->GetInfo("A"), "a");
    EXPECT_EQ(Table->GetInfo("B"), "after");
}

// A rollback gives every record back what it held when the transaction began: a stored
// record changed inside it from the store, an edit not saved before it from the snapshot.
TEST_P(TransactionTest, RollbackKeepsAnEditNotSavedBeforeTheTransaction) {
    TBaseInfo* a = Item("1");
    TBaseInfo* b = Item("2");
    TBaseInfo* c = Item("3");
    // Set before the transaction and never saved, so the store does not know it. Only a snapshot
    // of the object can bring it back after the rollback.
    b->Name = "not saved";
    {
        // TIoTransaction rolls back at the end of its block unless Commit was called; here it
        // never is.
        TIoTransaction transaction(Doc.get());
        a->Content = "inside";
        ASSERT_TRUE(a->Save(0));
        b->Content = "inside";
        EXPECT_EQ(Table->DeleteWhere("Code = 'C'"), 1);
    }
    EXPECT_EQ(a->Content, "a");
    EXPECT_EQ(b->Name, "not saved");
    EXPECT_EQ(b->Content, "b");
    EXPECT_EQ(Item("3"), c);
    EXPECT_EQ(c->Content, "c");
    EXPECT_TRUE(a->Save(0));
    EXPECT_TRUE(c->Save(0));
}

// What another program stored after the table was read is not what the records held: a
// rollback does not hand it to them (the next read of the table does).
TEST_P(TransactionTest, RollbackAfterAnotherProgramsWriteKeepsWhatTheRecordsHeld) {
    TBaseInfo* a = Item("1");
    TBaseInfo* b = Item("2");
    // The order matters: both records are read above, then the row is changed behind the table's
    // back.
    Docs.RunSql(Path, "UPDATE BaseInfo SET Content = 'theirs' WHERE ID = '2'");
    {
        TIoTransaction transaction(Doc.get());
        a->Content = "inside";
        ASSERT_TRUE(a->Save(0));
        b->Content = "inside";
    }
    EXPECT_EQ(a->Content, "a");
    // Neither "inside" nor "theirs": b was edited in the transaction but not saved, so it returns
    // to the value it held when the transaction began.
    EXPECT_EQ(b->Content, "b");
}

// The inner transaction ends without a commit and the outer one with it. Item 1, saved by the
// outer one before the inner began, must survive the inner rollback.
TEST_P(TransactionTest, CommitKeepsAndNestedRollbackUndoesOnlyItsPart) {
    Item("1")->Content = "outer";
    {
        TIoTransaction outer(Doc.get());
        Item("1")->Save(0);
        {
            TIoTransaction inner(Doc.get());
            Item("2")->Content = "inner";
            Item("2")->Save(0);
            Table->DeleteObject(Item("3"), 0);
        }  // no commit: undone
        EXPECT_EQ(Item("2")->Content, "b");
        EXPECT_NE(Item("3"), nullptr);
        outer.Commit();
    }
    EXPECT_FALSE(Doc->InTransaction());
    Doc.reset();
    Doc = TIoModule::OpenDocument(Path);
    Table = Doc->BaseInfoTable();
    EXPECT_EQ(Table->GetInfo("A"), "outer");
    EXPECT_EQ(Table->GetInfo("B"), "b");
    EXPECT_EQ(Table->GetRecordCount(), 3);
}

TEST_P(TransactionTest, ATableOpenedInsideATransactionIsRestoredToWhatItRead) {
    // The test does not touch the extra values until the transaction is running. The rollback must
    // still leave that table as it read it: no records, and the new one detached.
    TIoTable* extras = Doc->ExtraValueTable();
    Doc->StartTransaction();
    auto* value = static_cast<TExtraValue*>(extras->NewObject("K"));
    value->Value = "v";
    value->Save(0);
    Doc->Rollback();
    EXPECT_TRUE(value->Detached());
    EXPECT_EQ(extras->GetRecordCount(), 0);
    // The rollback has ended the transaction, so a commit now has nothing to close and throws.
    EXPECT_THROW(Doc->Commit(), EHostError);
}

// Runs each test of the suite once for the file store and once for the server. Without an
// instantiation the TEST_P bodies would not run on either.
INSTANTIATE_TEST_SUITE_P(Stores, SchemaCheckTest, ::testing::Values(TStore::File, TStore::Server),
                         hosttest::StoreLabel);
INSTANTIATE_TEST_SUITE_P(Stores, TransactionTest, ::testing::Values(TStore::File, TStore::Server),
                         hosttest::StoreLabel);

}  // namespace
