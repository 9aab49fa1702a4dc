// Documents on the test server: names and secrets, bad input, several programs at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include <string>
#include <vector>

#include "host/HostError.h"
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "tests/host/StoreParam.h"
#include "tests/support/DocumentBuilder.h"

using hosttest::TStore;
using hosttest::TStoreDocs;
using testsupport::TDocumentBuilder;

namespace {

std::string ErrorOpening(const std::string& name, bool create = false) {
    try {
        TIoModule::OpenDocument(name, create);
    } catch (const EHostError& error) {
        return error.what();
    }
    return "";
}

std::string ErrorReading(const std::string& name) {
    try {
        TIoModule::OpenForReading(name);
    } catch (const EHostError& error) {
        return error.what();
    }
    return "";
}

// The server's name with the part after "postgresql://" changed.
std::string WithAuthority(const std::string& uri, const std::string& authority) {
    size_t start = uri.find("://") + 3;
    size_t end = uri.find('/', start);
    return uri.substr(0, start) + authority + uri.substr(end);
}

TEST(ServerDocumentName, PasswordsInTheNameAreRefusedAndNeverShown) {
    const std::vector<std::string> names = {
        "postgresql://engineer:S3cretPass@db.example/cost?document=road",
        "postgres://engineer:S3cretPass@/cost?host=/nowhere&document=road",
        "postgresql://engineer@db.example/cost?password=S3cretPass&document=road",
        "postgresql://engineer@db.example/cost?document=road&password=S3cretPass",
    };
    for (const std::string& name : names) {
        std::string message = ErrorOpening(name, true);
        EXPECT_NE(message.find("password does not belong"), std::string::npos) << message;
        EXPECT_NE(message.find(".pgpass"), std::string::npos) << message;
        EXPECT_EQ(message.find("S3cretPass"), std::string::npos) << message;
        EXPECT_NE(message.find("engineer"), std::string::npos) << message;
    }
}

TEST(ServerDocumentName, NamesWithoutAUsableDocumentAreRefused) {
    struct Case {
        std::string name, message;
    };
    const std::vector<Case> cases = {
        {"postgresql://db.example/cost", "does not say which document"},
        {"postgresql://db.example/cost?document=", "does not say which document"},
        {"postgresql://db.example/cost?document=pg_catalog", "the server's own"},
        {"postgresql://db.example/cost?document=public", "the server's own"},
        {"postgresql://db.example/cost?document=" + std::string(64, 'x'), "longer than 63"},
        {"postgresql://db.example/cost?document=a%0Ab", "control character"},
    };
    for (const Case& c : cases) {
        std::string message = ErrorOpening(c.name, true);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
        EXPECT_NE(message.find("db.example/cost"), std::string::npos) << message;
    }
}

class ServerDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (hosttest::ServerUri().empty()) BASEINFO_WITHOUT_SERVER();
    }
    std::string Build(const std::string& base) {
        return TDocumentBuilder(Docs.Name(base))
            .Items({{.Code = "A", .Content = "a", .Name = "甲", .ID = "1"},
                    {.Code = "B", .Content = "b", .ID = "2"}})
            .Build();
    }
    static TBaseInfo* Item(TIoModule& doc, const std::string& id) {
        return static_cast<TBaseInfo*>(doc.BaseInfoTable()->FindObject(id));
    }
    // Two programs on one document: mine read it before theirs changed item B.
    struct TwoPrograms {
        std::unique_ptr<TIoModule> Mine, Theirs;
    };
    static TwoPrograms ChangedByThem(const std::string& name) {
        TwoPrograms both{TIoModule::OpenDocument(name), nullptr};
        EXPECT_TRUE(both.Mine->BaseInfoTable()->Open());
        both.Theirs = TIoModule::OpenDocument(name);
        Item(*both.Theirs, "2")->Content = "theirs";
        EXPECT_TRUE(Item(*both.Theirs, "2")->Save(0));
        return both;
    }
    TStoreDocs Docs{TStore::Server};
};

TEST_F(ServerDocumentTest, UnreachableMissingAndForbiddenDocumentsGiveAClearError) {
    const std::string server = hosttest::ServerUri();
    std::string good = Build("good");
    std::string missing = Docs.Name("missing");
    const std::string document = "document=" + TStoreDocs::DocumentOf(good);
    std::string wrongDatabase = server;
    wrongDatabase.replace(wrongDatabase.find("/postgres?"), 10, "/nosuchdb?");
    // A role of this run's own: roles are the whole server's.
    const std::string guest = "baseinfo_guest_" + std::to_string(::getpid());
    Docs.RunSql(good,
                "CREATE ROLE " + guest + " LOGIN; GRANT CONNECT ON DATABASE postgres TO " + guest);

    struct Case {
        std::string label, name, message;
    };
    const std::vector<Case> cases = {
        {"missing document", missing, "does not exist on the server"},
        {"wrong database", wrongDatabase + "&" + document, "nosuchdb"},
        {"server down", "postgresql:///postgres?host=/nonexistent/socket&" + document,
         "could not be reached"},
        {"no permission", WithAuthority(server, guest + "@") + "&" + document, "permission denied"},
        {"unknown user", WithAuthority(server, "nobody_here@") + "&" + document,
         "could not be reached"},
    };
    for (const Case& c : cases) {
        std::string message = ErrorOpening(c.name);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.label << ": " << message;
        EXPECT_NE(message.find("cannot open document \"postgresql://"), std::string::npos)
            << c.label << ": " << message;
        EXPECT_NE(message.find(TStoreDocs::DocumentOf(c.name)), std::string::npos) << message;
        // Opening for reading only meets the same error.
        EXPECT_EQ(ErrorReading(c.name), message) << c.label;
    }
    EXPECT_EQ(Docs.CountRows(missing.substr(0, missing.rfind('&')) +
                             "&document=" + TStoreDocs::DocumentOf(good)),
              2);
    Docs.RunSql(good, "DROP OWNED BY " + guest + "; DROP ROLE " + guest);
}

// Sets an environment variable for one scope (none: unset), and puts back what was there.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const char* value) : Name(name) {
        if (const char* old = std::getenv(name)) Old = old, Had = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~TScopedEnv() { Had ? setenv(Name, Old.c_str(), 1) : unsetenv(Name); }

private:
    const char* Name;
    std::string Old;
    bool Had = false;
};

TEST_F(ServerDocumentTest, APasswordComesFromLibpqsOwnMeansAndIsNeverShown) {
    std::string name = Build("secret");
    const std::string document = TStoreDocs::DocumentOf(name);
    const std::string password = "Pw-Secret-" + std::to_string(::getpid());
    // The test server asks this role, and only this one, for a password.
    Docs.RunSql(name,
                "DO $$BEGIN CREATE ROLE baseinfo_password LOGIN; EXCEPTION WHEN duplicate_object "
                "THEN NULL; END$$; ALTER ROLE baseinfo_password PASSWORD '" +
                    password + "'; GRANT USAGE ON SCHEMA \"" + document +
                    "\" TO baseinfo_password; GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES "
                    "IN SCHEMA \"" +
                    document + "\" TO baseinfo_password");
    const std::string asUser =
        WithAuthority(hosttest::ServerUri(), "baseinfo_password@") + "&document=" + document;
    TScopedEnv noPassword("PGPASSWORD", nullptr);
    TScopedEnv noFile("PGPASSFILE", "/nonexistent/pgpass");
    TScopedEnv noService("PGSERVICE", nullptr);

    std::string message = ErrorOpening(asUser);
    if (message.empty())
        GTEST_SKIP() << "this server asks no password of baseinfo_password "
                        "(scripts/pg-test-server.sh makes one that does)";
    EXPECT_NE(message.find("no password supplied"), std::string::npos) << message;
    EXPECT_NE(message.find(document), std::string::npos) << message;
    {
        TScopedEnv wrong("PGPASSWORD", "Wrong-Secret-99");
        message = ErrorOpening(asUser);
        EXPECT_NE(message.find("password authentication failed"), std::string::npos) << message;
        EXPECT_EQ(message.find("Wrong-Secret-99"), std::string::npos) << message;
    }
    {
        TScopedEnv right("PGPASSWORD", password.c_str());
        EXPECT_EQ(TIoModule::OpenDocument(asUser)->BaseInfoTable()->GetInfo("A"), "a");
    }
    std::string passFile = Docs.Dir.Write("pgpass", "*:*:*:baseinfo_password:" + password + "\n");
    ASSERT_EQ(::chmod(passFile.c_str(), 0600), 0);
    TScopedEnv file("PGPASSFILE", passFile.c_str());
    auto doc = TIoModule::OpenDocument(asUser);
    EXPECT_TRUE(doc->BaseInfoTable()->SetInfo("A", "by password"));
    EXPECT_EQ(doc->GetDBFile().find(password), std::string::npos);
}

TEST_F(ServerDocumentTest, AStaleSaveIsRefusedAndOverwritesNothing) {
    std::string name = Build("stale");
    auto mine = TIoModule::OpenDocument(name);
    auto theirs = TIoModule::OpenDocument(name);
    TBaseInfo* a = Item(*mine, "1");
    TBaseInfo* theirA = Item(*theirs, "1");
    theirA->Content = "theirs";
    ASSERT_TRUE(theirA->Save(0));

    a->Content = "mine";
    try {
        a->Save(0);
        ADD_FAILURE() << "a stale save was taken";
    } catch (const EHostError& error) {
        std::string message = error.what();
        EXPECT_NE(message.find("item \"A\" (甲)"), std::string::npos) << message;
        EXPECT_NE(message.find("changed by another user"), std::string::npos) << message;
    }
    EXPECT_EQ(Docs.CountRows(name, "Content = 'theirs'"), 1);
    // Their record saves again; a fresh read of mine sees their change and may change it.
    theirA->Content = "theirs again";
    EXPECT_TRUE(theirA->Save(0));
    mine = TIoModule::OpenDocument(name);
    a = Item(*mine, "1");
    EXPECT_EQ(a->Content, "theirs again");
    a->Content = "mine";
    EXPECT_TRUE(a->Save(0));
    EXPECT_EQ(Docs.CountRows(name, "Content = 'mine'"), 1);
}

TEST_F(ServerDocumentTest, ARemovalOfARowChangedSinceTheReadIsRefusedAndRemovesNothing) {
    std::string name = Build("remove");
    auto [mine, theirs] = ChangedByThem(name);

    // One at a time, a bulk removal by a condition, and a removal inside a transaction: the
    // row they changed stays, and so does every other row of the same removal.
    const struct {
        const char* Name;
        std::function<void()> Remove;
    } cases[] = {
        {"one", [&] { mine->BaseInfoTable()->DeleteObject(Item(*mine, "2"), 0); }},
        {"condition", [&] { mine->BaseInfoTable()->DeleteWhere("1 = 1"); }},
        {"transaction",
         [&] {
             TIoTransaction transaction(mine.get());
             mine->BaseInfoTable()->DeleteWhere("ID IN ('1', '2')");
             transaction.Commit();
         }},
    };
    for (const auto& c : cases) {
        try {
            c.Remove();
            ADD_FAILURE() << c.Name << ": a stale removal was taken";
        } catch (const EDocumentConflict& error) {
            std::string message = error.what();
            EXPECT_NE(message.find("item \"B\""), std::string::npos) << message;
            EXPECT_NE(message.find("changed by another user"), std::string::npos) << message;
        }
        EXPECT_EQ(Docs.CountRows(name), 2) << c.Name;
        EXPECT_EQ(Docs.CountRows(name, "Content = 'theirs'"), 1) << c.Name;
        EXPECT_FALSE(mine->InTransaction()) << c.Name;
    }
    // What was not changed since the read goes; once read again, their row goes too.
    EXPECT_TRUE(mine->BaseInfoTable()->DeleteObject(Item(*mine, "1"), 0));
    EXPECT_EQ(Docs.CountRows(name), 1);
    mine = TIoModule::OpenDocument(name);
    EXPECT_EQ(mine->BaseInfoTable()->DeleteWhere("1 = 1"), 1);
    EXPECT_EQ(Docs.CountRows(name), 0);
    // A row another program added since the read is theirs too: not removed unseen.
    auto late = TIoModule::OpenDocument(name);
    ASSERT_TRUE(late->BaseInfoTable()->Open());
    ASSERT_TRUE(theirs->BaseInfoTable()->SetInfo("C", "new"));
    EXPECT_THROW(late->BaseInfoTable()->DeleteWhere("1 = 1"), EDocumentConflict);
    EXPECT_EQ(Docs.CountRows(name, "Code = 'C'"), 1);
}

TEST_F(ServerDocumentTest, AConflictInsideATransactionLeavesTheDocumentAsItWas) {
    std::string name = Build("conflict");
    auto [mine, theirs] = ChangedByThem(name);

    TBaseInfo* a = Item(*mine, "1");
    TBaseInfo* b = Item(*mine, "2");
    {
        TIoTransaction transaction(mine.get());
        a->Content = "changed";
        ASSERT_TRUE(a->Save(0));
        b->Content = "stale";
        EXPECT_THROW(b->Save(0), EHostError);
    }  // rolled back
    EXPECT_EQ(a->Content, "a");
    EXPECT_EQ(b->Content, "b");
    EXPECT_EQ(Docs.CountRows(name, "Content = 'a'"), 1);
    EXPECT_EQ(Docs.CountRows(name, "Content = 'theirs'"), 1);
    // The rollback brought back the versions too: the record that was not stale saves.
    a->Content = "after";
    EXPECT_TRUE(a->Save(0));
}

TEST_F(ServerDocumentTest, ATableFirstReadInsideARolledBackTransactionSavesAfterwards) {
    std::string name = Build("readinside");
    auto doc = TIoModule::OpenDocument(name);
    {
        TIoTransaction outer(doc.get());
        TIoTransaction inner(doc.get());
        TBaseInfo* a = Item(*doc, "1");  // the table is read here, two levels deep
        a->Content = "undone";
        ASSERT_TRUE(a->Save(0));
    }
    TBaseInfo* a = Item(*doc, "1");
    TBaseInfo* b = Item(*doc, "2");
    EXPECT_EQ(a->Content, "a");
    // The rolled-back write took its row version with it: no false conflict.
    a->Content = "after";
    EXPECT_TRUE(a->Save(0));
    b->Content = "after";
    EXPECT_TRUE(b->Save(0));
    EXPECT_EQ(Docs.CountRows(name, "Content = 'after'"), 2);
}

TEST_F(ServerDocumentTest, ARefusedConditionInsideATransactionKeepsItGoing) {
    std::string name = Build("refused");
    auto doc = TIoModule::OpenDocument(name);
    TIoTransaction transaction(doc.get());
    Item(*doc, "1")->Content = "kept";
    ASSERT_TRUE(Item(*doc, "1")->Save(0));
    TIoObjectArray result;
    EXPECT_FALSE(doc->BaseInfoTable()->SelectObjects("NoSuchColumn = 1", result));
    EXPECT_FALSE(doc->BaseInfoTable()->SelectObjects("Code = 1", result));  // text = integer
    EXPECT_THROW(doc->BaseInfoTable()->DeleteWhere("GroupNo = 'x'"), EHostError);
    ASSERT_TRUE(doc->BaseInfoTable()->SelectObjects("Code = 'B'", result));
    EXPECT_EQ(result.Count(), 1);
    transaction.Commit();
    EXPECT_EQ(Docs.CountRows(name, "Content = 'kept'"), 1);
}

TEST_F(ServerDocumentTest, ConditionsThatCouldDoMoreThanReadAreRefused) {
    std::string name = Build("attack");
    auto doc = TIoModule::OpenDocument(name);
    TBaseInfoTable* table = doc->BaseInfoTable();
    const std::vector<std::string> conditions = {
        "GroupNo = 1 OR pg_terminate_backend(pg_backend_pid())",
        "pg_sleep(5) IS NULL",
        "Code = (SELECT current_user)",
        "EXISTS (SELECT 1 FROM pg_class)",
        "Code = E'\\x41'",
        "Code = $$A$$",
        "Code = 'A' -- ",
        "Code = 'A' /* */",
        "Code = 'A'; DROP SCHEMA public CASCADE",
        "set_config('search_path', 'x', false) = ''",
        "Code = 'A' ORDER BY (SELECT 1)",
        "\"Code\" = 'A'",  // quoted names are exact on the server: not a column
        "Code = 'unclosed",
        "(Code = 'A'",
    };
    for (const std::string& condition : conditions) {
        TIoObjectArray result;
        EXPECT_FALSE(table->SelectObjects(condition, result)) << condition;
        EXPECT_THROW(table->DeleteWhere(condition), EHostError) << condition;
    }
    EXPECT_EQ(Docs.CountRows(name), 2);
    // Plain comparisons and the computing functions pass.
    for (const char* condition : {"lower(Code) = 'a'", "Code IN ('A', 'B') AND Content IS NOT NULL",
                                  "length(Name) > 0 ORDER BY SEQ DESC",
                                  "coalesce(Unit, '') = '' AND GroupNo BETWEEN 0 AND 9",
                                  "code = 'A' order by code asc, seq"}) {
        TIoObjectArray result;
        EXPECT_TRUE(table->SelectObjects(condition, result)) << condition;
        EXPECT_GE(result.Count(), 1) << condition;
    }
}

// The condition check reads quoted text as the SQL standard does; a name (or a server) that
// turns standard_conforming_strings off must not make the server read it otherwise.
TEST_F(ServerDocumentTest, ConditionsReadQuotedTextAsTheCheckDidWhateverTheServerIsSetTo) {
    std::string name = TDocumentBuilder(Docs.Name("backslash"))
                           .Items({{.Code = "\\", .Content = "a", .ID = "1"},
                                   {.Code = "B", .Content = "b", .ID = "2"}})
                           .Build();
    std::string withOptions = name;
    withOptions.insert(withOptions.rfind("document="),
                       "options=-c%20standard_conforming_strings%3Doff&");
    auto doc = TIoModule::OpenDocument(withOptions);
    TIoObjectArray result;
    ASSERT_TRUE(doc->BaseInfoTable()->SelectObjects("Code = '\\'", result));
    EXPECT_EQ(result.Count(), 1);
}

TEST_F(ServerDocumentTest, ATextTheServerCannotHoldIsRefusedNotCutShort) {
    std::string name = Build("zero");
    auto doc = TIoModule::OpenDocument(name);
    TBaseInfo* a = Item(*doc, "1");
    a->Content = std::string("before\0after", 12);
    try {
        a->Save(0);
        ADD_FAILURE() << "a text with a zero byte was stored";
    } catch (const EHostError& error) {
        EXPECT_NE(std::string(error.what()).find("item \"A\" (甲) holds a zero byte in Content"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(Docs.CountRows(name, "Content = 'a'"), 1);
    auto* added = static_cast<TBaseInfo*>(doc->BaseInfoTable()->NewObject(""));
    added->Code = std::string("Z\0", 2);
    EXPECT_THROW(added->Save(0), EHostError);
    EXPECT_EQ(Docs.CountRows(name), 2);
}

TEST_F(ServerDocumentTest, AConnectionLostHalfWayThroughABulkChangeWritesNothing) {
    std::string name = Build("lost");
    auto doc = TIoModule::OpenDocument(name);
    TBaseInfo* a = Item(*doc, "1");
    TBaseInfo* b = Item(*doc, "2");
    try {
        TIoTransaction transaction(doc.get());
        a->Content = "changed";
        ASSERT_TRUE(a->Save(0));
        // The server ends this program's connection, as a network or a server stop would.
        Docs.RunSql(name,
                    "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> "
                    "pg_backend_pid() AND application_name = 'baseinfo' AND query LIKE '%" +
                        TStoreDocs::DocumentOf(name) + "%'");
        b->Content = "changed";
        b->Save(0);
        ADD_FAILURE() << "a save on a lost connection succeeded";
    } catch (const EHostError& error) {
        std::string message = error.what();
        EXPECT_NE(message.find("connection to the server was lost"), std::string::npos) << message;
        EXPECT_NE(message.find(TStoreDocs::DocumentOf(name)), std::string::npos) << message;
    }
    EXPECT_EQ(a->Content, "a");
    EXPECT_EQ(b->Content, "b");
    EXPECT_EQ(Docs.CountRows(name, "Content = 'changed'"), 0);
}

TEST_F(ServerDocumentTest, GetDBFileNamesTheDocumentAndCreateMakesItOnce) {
    std::string name = Docs.Name("created");
    {
        auto doc = TIoModule::OpenDocument(name, true);
        EXPECT_EQ(doc->GetDBFile(), name);
        EXPECT_TRUE(doc->BaseInfoTable()->SetInfo("YSMC", "名称"));
    }
    auto again = TIoModule::OpenDocument(name, true);  // opens, does not replace
    EXPECT_EQ(again->BaseInfoTable()->GetInfo("YSMC"), "名称");
    EXPECT_EQ(again->SchemaVersion(), 3);
}

}  // namespace
