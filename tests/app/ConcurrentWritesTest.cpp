// Writers of one document at once, as real host processes, on both stores: what a command
// reports as written stays, no item is stored twice, a wait for another's lock ends, and a
// write that a server or a role does not take says so.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/HostRun.h"
#include "tests/app/SampleOnStore.h"
#include "tests/host/StoreParam.h"

namespace fs = std::filesystem;
using hostrun::host;
using hostrun::placeSample;
using hostrun::Result;
using hostrun::run;
using hostrun::sampleDocument;
using hosttest::TStore;
using hosttest::TStoreDocs;

namespace {

// Every committed change of the items, recorded by the store itself: a trigger appends each
// row's change to a table of the test's own in the document. On the server the changes of a
// transaction get its place in the commit order from a counter that each committing
// transaction takes in turn (a deferred trigger holds the counter's row until the commit);
// the file's writers take turns by themselves.
void installAudit(TStoreDocs& docs, const std::string& name) {
    if (docs.Store() == TStore::File) {
        docs.RunSql(name, R"(
            CREATE TABLE audit_change (seq INTEGER PRIMARY KEY AUTOINCREMENT, op TEXT,
                oldrow INTEGER, newrow INTEGER, id TEXT, groupno INTEGER, code TEXT, content TEXT);
            CREATE TRIGGER audit_i AFTER INSERT ON BaseInfo BEGIN
                INSERT INTO audit_change (op, newrow, id, groupno, code, content)
                VALUES ('I', NEW.RowNo, NEW.ID, NEW.GroupNo, NEW.Code, NEW.Content); END;
            CREATE TRIGGER audit_u AFTER UPDATE ON BaseInfo BEGIN
                INSERT INTO audit_change (op, oldrow, newrow, id, groupno, code, content)
                VALUES ('U', OLD.RowNo, NEW.RowNo, NEW.ID, NEW.GroupNo, NEW.Code, NEW.Content); END;
            CREATE TRIGGER audit_d AFTER DELETE ON BaseInfo BEGIN
                INSERT INTO audit_change (op, oldrow) VALUES ('D', OLD.RowNo); END;)");
        return;
    }
    docs.RunSql(name, R"(
        CREATE TABLE audit_clock (n bigint NOT NULL);
        INSERT INTO audit_clock VALUES (0);
        CREATE TABLE audit_commit (tx bigint PRIMARY KEY, n bigint NOT NULL);
        CREATE TABLE audit_change (seq bigserial PRIMARY KEY, tx bigint NOT NULL, op text,
            oldrow bigint, newrow bigint, id text, groupno integer, code text, content text);
        CREATE FUNCTION audit_row() RETURNS trigger LANGUAGE plpgsql SET search_path FROM CURRENT
        AS $$ BEGIN
            IF TG_OP = 'DELETE' THEN
                INSERT INTO audit_change (tx, op, oldrow) VALUES (txid_current(), 'D', OLD.rowno);
            ELSE
                INSERT INTO audit_change (tx, op, oldrow, newrow, id, groupno, code, content)
                VALUES (txid_current(), left(TG_OP, 1),
                        CASE WHEN TG_OP = 'UPDATE' THEN OLD.rowno END, NEW.rowno, NEW.id,
                        NEW.groupno, NEW.code, NEW.content);
            END IF;
            RETURN NULL;
        END $$;
        CREATE TRIGGER audit_row AFTER INSERT OR UPDATE OR DELETE ON baseinfo
            FOR EACH ROW EXECUTE FUNCTION audit_row();
        CREATE FUNCTION audit_commit() RETURNS trigger LANGUAGE plpgsql
        SET search_path FROM CURRENT AS $$ BEGIN
            IF NOT EXISTS (SELECT 1 FROM audit_commit WHERE tx = txid_current()) THEN
                UPDATE audit_clock SET n = n + 1;
                INSERT INTO audit_commit SELECT txid_current(), n FROM audit_clock;
            END IF;
            RETURN NULL;
        END $$;
        CREATE CONSTRAINT TRIGGER audit_commit AFTER INSERT OR UPDATE OR DELETE ON baseinfo
            DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION audit_commit();)");
}

struct Item {
    std::string Id, Code, Content;
    int Group = 0;
};

struct Change {
    char Op = 0;
    int64_t Old = 0, New = 0;
    Item Row;
    int64_t Commit = 0;  // its transaction's place in the commit order (the server's)
};

std::vector<std::string> fields(const std::string& row) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t bar; (bar = row.find('|', start)) != std::string::npos; start = bar + 1)
        out.push_back(row.substr(start, bar - start));
    out.push_back(row.substr(start));
    return out;
}

std::map<int64_t, Item> itemsNow(TStoreDocs& docs, const std::string& name) {
    std::map<int64_t, Item> items;
    for (const std::string& row :
         docs.ReadRows(name,
                       "SELECT CAST(RowNo AS TEXT), ID, CAST(GroupNo AS TEXT), Code, "
                       "Content FROM BaseInfo")) {
        const auto f = fields(row);
        items[std::stoll(f[0])] = {f[1], f[3], f[4], std::stoi(f[2])};
    }
    return items;
}

std::vector<Change> auditTrail(TStoreDocs& docs, const std::string& name) {
    const bool server = docs.Store() == TStore::Server;
    const std::string sql =
        std::string(
            "SELECT op, CAST(coalesce(oldrow, 0) AS TEXT), CAST(coalesce(newrow, 0) AS "
            "TEXT), coalesce(id, ''), CAST(coalesce(groupno, 0) AS TEXT), "
            "coalesce(code, ''), coalesce(content, ''), ") +
        (server ? "CAST(k.n AS TEXT) FROM audit_change c JOIN audit_commit k ON k.tx = c.tx "
                  "ORDER BY k.n, c.seq"
                : "'0' FROM audit_change ORDER BY seq");
    std::vector<Change> trail;
    for (const std::string& row : docs.ReadRows(name, sql)) {
        const auto f = fields(row);
        Change change;
        change.Op = f[0].empty() ? '?' : f[0][0];
        change.Old = std::stoll(f[1]);
        change.New = std::stoll(f[2]);
        change.Row = {f[3], f[5], f[6], std::stoi(f[4])};
        change.Commit = std::stoll(f[7]);
        trail.push_back(change);
    }
    return trail;
}

// What one command loop did: the values its writes reported done, in order, and the
// messages of those that failed.
struct Loop {
    std::vector<std::string> Written;
    std::vector<std::string> Failures;
};

void setLoop(const std::string& document, const std::string& code, const std::string& prefix,
             int rounds, Loop& loop) {
    for (int i = 1; i <= rounds; ++i) {
        const std::string value = prefix + std::to_string(i);
        const Result r = run(host(), {"set", document, code, value});
        if (r.exitCode == 0 && r.has(code + " = " + value))
            loop.Written.push_back(value);
        else
            loop.Failures.push_back(std::to_string(r.exitCode) + ": " + r.output);
    }
}

// The replay of the trail in commit order: at every point no ID and no code of a group is
// held twice; each watched item only ever takes a value of a writer that it had not held
// before (a write undone would bring back an older one); at every commit it holds a writer's
// value (or its first); in the end it holds the last value it took, and every write reported
// done was among them.
void expectTrailKeepsEveryWrite(std::map<int64_t, Item> items, const std::vector<Change>& trail,
                                const std::vector<std::string>& watched,
                                const std::vector<const Loop*>& loops, bool commits) {
    const std::regex writerValue("[ab][0-9]+");
    std::map<std::string, std::vector<std::string>> taken;  // code -> values in order
    std::map<std::string, std::string> first;
    const auto contentOf = [&](const std::string& code, bool* found) {
        for (const auto& [row, item] : items)
            if (item.Code == code) {
                *found = true;
                return item.Content;
            }
        *found = false;
        return std::string();
    };
    for (const std::string& code : watched) {
        bool found = false;
        first[code] = contentOf(code, &found);
        taken[code] = {first[code]};
    }
    int problems = 0;
    const auto problem = [&](const std::string& what) {
        if (++problems <= 5) ADD_FAILURE() << what;
    };
    for (size_t k = 0; k < trail.size(); ++k) {
        const Change& change = trail[k];
        if (change.Op == 'D' || change.Op == 'U') items.erase(change.Old);
        if (change.Op == 'I' || change.Op == 'U') items[change.New] = change.Row;
        const bool commitEnds =
            !commits || k + 1 == trail.size() || trail[k + 1].Commit != change.Commit;
        std::set<std::string> ids;
        std::set<std::pair<int, std::string>> codes;
        for (const auto& [row, item] : items) {
            if (!item.Id.empty() && !ids.insert(item.Id).second)
                problem("ID \"" + item.Id + "\" held twice after change " + std::to_string(k));
            if (!item.Code.empty() && !codes.insert({item.Group, item.Code}).second)
                problem("code \"" + item.Code + "\" held twice in group " +
                        std::to_string(item.Group) + " after change " + std::to_string(k));
        }
        for (const std::string& code : watched) {
            bool found = false;
            const std::string now = contentOf(code, &found);
            const bool ours = found && (now == first[code] || std::regex_match(now, writerValue));
            if (commits && commitEnds && !ours)
                problem(code + " holds \"" + now + "\" (" + (found ? "" : "gone") +
                        ") at the commit of change " + std::to_string(k));
            if (!ours || now == taken[code].back()) continue;
            auto& values = taken[code];
            if (std::find(values.begin(), values.end(), now) != values.end())
                problem(code + " went back to \"" + now + "\" at change " + std::to_string(k) +
                        ", after \"" + values.back() + "\"");
            values.push_back(now);
        }
    }
    const auto finalItems = items;
    for (const std::string& code : watched) {
        bool found = false;
        EXPECT_EQ(contentOf(code, &found), taken[code].back()) << code << " in the end";
        EXPECT_TRUE(found) << code;
    }
    for (const Loop* loop : loops)
        for (const std::string& value : loop->Written) {
            bool seen = false;
            for (const auto& [code, values] : taken)
                seen = seen || std::find(values.begin(), values.end(), value) != values.end();
            if (!seen) problem("the write of \"" + value + "\" was reported done but never stored");
        }
    EXPECT_EQ(problems, 0) << problems << " problems in " << trail.size() << " changes";
}

class ConcurrentWritesTest : public ::testing::TestWithParam<TStore> {
protected:
    void SetUp() override {
        if (!Docs.Available()) BASEINFO_WITHOUT_SERVER();
    }
    TStoreDocs Docs{GetParam()};
};

// Two writers of items of group 1 and a third that applies the item template to group 1
// again and again, all started at once on a document whose first opening still merges the
// template: on two items of their own, and on one item both write.
TEST_P(ConcurrentWritesTest, RacingWritersLoseNoReportedWriteAndHoldNoItemTwice) {
    struct Case {
        const char* Label;
        const char* Base;
        const char* CodeA;
        const char* CodeB;
    };
    const fs::path itemTemplate = hostrun::binDir() / "Conf" / "BaseInfo" / "Info.Data";
    for (const Case& c : {Case{"different items", "race_two", "BZDW", "ZJZXBZR"},
                          Case{"one item", "race_one", "BZDW", "BZDW"}}) {
        SCOPED_TRACE(c.Label);
        const std::string name = placeSample(Docs, c.Base);
        installAudit(Docs, name);
        const auto before = itemsNow(Docs, name);
        constexpr int kRounds = 60;
        Loop a, b, applied;
        std::atomic<int> writing{2};
        std::thread first([&] {
            setLoop(name, c.CodeA, "a", kRounds, a);
            --writing;
        });
        std::thread second([&] {
            setLoop(name, c.CodeB, "b", kRounds, b);
            --writing;
        });
        std::thread third([&] {
            while (writing > 0) {
                const Result r =
                    run(host(), {"template", "apply", name, itemTemplate.string(), "1"});
                (r.exitCode == 0 ? applied.Written : applied.Failures).push_back(r.output);
            }
        });
        first.join();
        second.join();
        third.join();
        // A write may be refused for another user's change since it was read, and says so;
        // it never fails otherwise. The template went in between them.
        for (const Loop* loop : {&a, &b, &applied})
            for (const std::string& failure : loop->Failures)
                EXPECT_NE(failure.find("Open the document again to see the change"),
                          std::string::npos)
                    << failure;
        EXPECT_GT(a.Written.size() + b.Written.size(), size_t{kRounds / 2})
            << "too few writes done";
        EXPECT_FALSE(applied.Written.empty()) << "the template never went in";
        std::vector<std::string> watched = {c.CodeA};
        if (std::string(c.CodeB) != c.CodeA) watched.push_back(c.CodeB);
        expectTrailKeepsEveryWrite(before, auditTrail(Docs, name), watched, {&a, &b},
                                   Docs.Store() == TStore::Server);
        // The command's own view agrees with the store's.
        if (!a.Written.empty() && watched.size() == 2) {
            EXPECT_EQ(run(host(), {"get", name, c.CodeA}).firstLine(), a.Written.back());
        }
    }
}

// A document of the version before items' IDs were unique, as such a document may be: the
// one that holds no item twice is brought up to this version by the first writer, the one
// that holds an item twice is refused by every command, naming the item.
TEST_P(ConcurrentWritesTest, AnOlderDocumentIsUpgradedOrRefusedNamingTheItemsItHoldsTwice) {
    const std::string name = placeSample(Docs, "older");
    ASSERT_EQ(run(host(), {"set", name, "ZJZXBZR", "李四"}).exitCode, 0);
    const auto makeOlder = [&](bool twice) {
        Docs.RunSql(name,
                    "DROP INDEX ux_baseinfo_id; DROP INDEX ux_extravalue_key; UPDATE "
                    "DocumentMeta SET Value = '1' WHERE Name = 'SchemaVersion'");
        if (twice)
            Docs.RunSql(name,
                        "INSERT INTO BaseInfo (SEQ, GroupNo, Kind, Flag, ID, PARENTID, Code, Name, "
                        "Content, ExtValue, Blob, Unit, RECORDID) SELECT SEQ, GroupNo, Kind, Flag, "
                        "ID, PARENTID, Code, Name, 'copy', ExtValue, Blob, Unit, RECORDID FROM "
                        "BaseInfo WHERE Code = 'BZDW'");
    };
    const std::string version = "SELECT Value FROM DocumentMeta WHERE Name = 'SchemaVersion'";
    const std::string index =
        Docs.Store() == TStore::File
            ? "SELECT name FROM sqlite_master WHERE name = 'ux_baseinfo_id'"
            : "SELECT indexname::text FROM pg_indexes WHERE indexname = 'ux_baseinfo_id' AND "
              "schemaname = current_schema()";

    makeOlder(false);
    const Result set = run(host(), {"set", name, "BZDW", "升级后"});
    EXPECT_EQ(set.exitCode, 0) << set.output;
    EXPECT_EQ(Docs.ReadRows(name, version), std::vector<std::string>{"3"});
    EXPECT_EQ(Docs.ReadRows(name, index), std::vector<std::string>{"ux_baseinfo_id"});

    makeOlder(true);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"get", name, "YSMC"},
                                                 {"list", name},
                                                 {"set", name, "YSMC", "x"}}) {
        const Result refused = run(host(), args);
        EXPECT_EQ(refused.exitCode, 3) << args[0] << ": " << refused.output;
        EXPECT_TRUE(refused.has("holds records twice") &&
                    refused.has("item \"BZDW\" (编制单位) with ID \"B0301\" in 2 rows"))
            << args[0] << ": " << refused.output;
    }
    EXPECT_EQ(Docs.ReadRows(name, version), std::vector<std::string>{"1"});
    EXPECT_EQ(Docs.CountRows(name, "Code = 'YSMC' AND Content = 'x'"), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, ConcurrentWritesTest,
                         ::testing::Values(TStore::File, TStore::Server), hosttest::StoreLabel);

// A session of the test's own on the server, as another program's.
class Session {
public:
    explicit Session(const std::string& uri) : Conn(PQconnectdb(uri.c_str())) {
        EXPECT_EQ(PQstatus(Conn), CONNECTION_OK) << PQerrorMessage(Conn);
        PQsetNoticeProcessor(
            Conn, [](void*, const char*) {}, nullptr);
    }
    ~Session() { PQfinish(Conn); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // Runs the statements; fails the test when the server refuses them.
    void exec(const std::string& sql) {
        PGresult* result = PQexec(Conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            << sql << ": " << PQresultErrorMessage(result);
        PQclear(result);
    }

private:
    PGconn* Conn;
};

std::string schemaOf(const std::string& name) {
    return "\"" + TStoreDocs::DocumentOf(name) + "\"";
}

class ServerWritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Docs.Available()) BASEINFO_WITHOUT_SERVER();
    }
    TStoreDocs Docs{TStore::Server};
};

// A row another program holds locked: a write gives up once the lock timeout has passed
// (ours, or the one the name gives), names the item (also the one to remove) and the
// timeout, writes nothing and exits with 13: a set of the item, and a template's application
// to its group, which removes the group's items first.
TEST_F(ServerWritesTest, AWriteOnARowAnotherSessionHoldsLockedGivesUpInTimeNamingTheItem) {
    const std::string name = placeSample(Docs, "locked");
    ASSERT_EQ(run(host(), {"set", name, "ZJZXBZR", "李四"}).exitCode, 0);
    const std::string itemTemplate =
        (hostrun::binDir() / "Conf" / "BaseInfo" / "Info.Data").string();
    const std::string ownTimeout = name + "&options=-c%20lock_timeout%3D1500";
    struct Case {
        const char* Label;
        std::vector<std::string> Args;
        const char* Said;
        const char* Shown;
        int Seconds;
    };
    for (const Case& c : {Case{"set, our timeout",
                               {"set", name, "BZDW", "等待"},
                               "the item \"BZDW\" (编制单位) is locked by another program's change",
                               "(5s)",
                               5},
                          Case{"set, the name's timeout",
                               {"set", ownTimeout, "BZDW", "等待"},
                               "the item \"BZDW\" (编制单位) is locked by another program's change",
                               "(1500ms)",
                               2},
                          Case{"template",
                               {"template", "apply", ownTimeout, itemTemplate, "1"},
                               "the item \"BZDW\" (编制单位) to remove is locked by another "
                               "program's change",
                               "(1500ms)",
                               2}}) {
        SCOPED_TRACE(c.Label);
        Session other(hosttest::ServerUri());
        other.exec("BEGIN; SELECT 1 FROM " + schemaOf(name) +
                   ".baseinfo WHERE code = 'BZDW' FOR UPDATE");
        const auto start = std::chrono::steady_clock::now();
        const Result refused = run(host(), c.Args);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(refused.exitCode, 13) << refused.output;
        EXPECT_TRUE(refused.has(c.Said) && refused.has(c.Shown) && refused.has("Try again later"))
            << refused.output;
        EXPECT_LT(waited, std::chrono::seconds(c.Seconds + 10));
        other.exec("ROLLBACK");
        EXPECT_EQ(run(host(), {"get", name, "BZDW"}).firstLine(), "XX交通规划设计院有限公司");
    }
    EXPECT_EQ(run(host(), {"set", name, "BZDW", "不再等待"}).exitCode, 0);
    EXPECT_EQ(run(host(), {"get", name, "BZDW"}).firstLine(), "不再等待");
}

// A role that may read the document but not change it: reading works, a write exits with 10
// and says why, naming the document.
TEST_F(ServerWritesTest, AWriteOfARoleThatMayOnlyReadExitsWithReadOnly) {
    const std::string name = placeSample(Docs, "reader");
    ASSERT_EQ(run(host(), {"set", name, "ZJZXBZR", "李四"}).exitCode, 0);
    const std::string role = "reader_" + std::to_string(getpid());
    Session admin(hosttest::ServerUri());
    admin.exec("CREATE ROLE " + role + " LOGIN; GRANT USAGE ON SCHEMA " + schemaOf(name) + " TO " +
               role + "; GRANT SELECT ON ALL TABLES IN SCHEMA " + schemaOf(name) + " TO " + role);
    std::string asReader = name;
    asReader.replace(asReader.find("://") + 3, asReader.find('@') - asReader.find("://") - 3, role);
    EXPECT_EQ(run(host(), {"get", asReader, "ZJZXBZR"}).firstLine(), "李四");
    const Result set = run(host(), {"set", asReader, "BZDW", "读者"});
    EXPECT_EQ(set.exitCode, 10) << set.output;
    EXPECT_TRUE(set.has("may not change the document") && set.has(TStoreDocs::DocumentOf(name)))
        << set.output;
    EXPECT_EQ(Docs.CountRows(name, "Content = '读者'"), 0);
    admin.exec("DROP OWNED BY " + role + "; DROP ROLE " + role);
}

// A second throwaway server that takes no writes (default_transaction_read_only), with the
// document on it as well.
class ReadOnlyServer {
public:
    ReadOnlyServer() {
        const Result started =
            run("/bin/bash",
                {std::string(BASEINFO_SOURCE_DIR) + "/scripts/pg-test-server.sh", "start"});
        EXPECT_EQ(started.exitCode, 0) << started.output;
        Folder = started.firstLine();
        std::ifstream in(Folder + "/uri");
        std::getline(in, Uri);
        EXPECT_FALSE(Uri.empty()) << started.output;
    }
    ~ReadOnlyServer() {
        if (!Folder.empty())
            run("/bin/bash",
                {std::string(BASEINFO_SOURCE_DIR) + "/scripts/pg-test-server.sh", "stop", Folder});
    }
    void takeNoWrites() {
        Session admin(Uri);
        admin.exec("ALTER SYSTEM SET default_transaction_read_only = on");
        admin.exec("SELECT pg_reload_conf()");
    }
    std::string Folder, Uri;
};

// The value of a parameter of a "postgresql://...?host=...&port=..." name.
std::string parameterOf(const std::string& uri, const std::string& key) {
    const size_t at = uri.find(key + "=");
    if (at == std::string::npos) return "";
    const size_t end = uri.find('&', at);
    return uri.substr(at + key.size() + 1,
                      end == std::string::npos ? end : end - at - key.size() - 1);
}

// A name listing a read-only server first, then the writable one: readers may read the first,
// writers go on to the one that takes writes; a writer that the name sends to the read-only
// one, or whose name lists only it, is told so and exits with 10.
TEST_F(ServerWritesTest, AMultiHostNameReadsFromAnyServerAndWritesToTheWritableOne) {
    ReadOnlyServer standby;
    ASSERT_FALSE(standby.Uri.empty());
    const std::string primary = placeSample(Docs, "multi");
    const std::string document = TStoreDocs::DocumentOf(primary);
    const std::string onStandby = standby.Uri + "&document=" + document;
    ASSERT_EQ(run(host(), {"copy", sampleDocument().string(), onStandby}).exitCode, 0);
    ASSERT_EQ(run(host(), {"set", onStandby, "BZDW", "备用服务器"}).exitCode, 0);
    standby.takeNoWrites();
    const std::string server = hosttest::ServerUri();
    const std::string both =
        "postgresql://baseinfo@/postgres?host=" + parameterOf(standby.Uri, "host") + "," +
        parameterOf(server, "host") + "&port=" + parameterOf(standby.Uri, "port") + "," +
        parameterOf(server, "port") + "&document=" + document;

    EXPECT_EQ(run(host(), {"get", both, "BZDW"}).firstLine(), "备用服务器");
    const Result set = run(host(), {"set", both, "BZDW", "主服务器"});
    EXPECT_EQ(set.exitCode, 0) << set.output;
    EXPECT_EQ(run(host(), {"get", primary, "BZDW"}).firstLine(), "主服务器");
    EXPECT_EQ(run(host(), {"get", onStandby, "BZDW"}).firstLine(), "备用服务器");

    // Sent there by the name's own target_session_attrs, or by a name listing only it.
    for (const std::string& readOnly : {both + "&target_session_attrs=any", onStandby}) {
        SCOPED_TRACE(readOnly);
        const Result refused = run(host(), {"set", readOnly, "BZDW", "x"});
        EXPECT_EQ(refused.exitCode, 10) << refused.output;
        EXPECT_TRUE(refused.has("the server is read-only")) << refused.output;
    }
    EXPECT_EQ(run(host(), {"get", onStandby, "BZDW"}).firstLine(), "备用服务器");
}

}  // namespace
