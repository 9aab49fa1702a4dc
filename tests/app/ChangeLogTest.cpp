// The change log, history and diff as users and scripts meet them: the real baseinfo-host,
// two processes at once, on a file and on a document on the test server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include <unistd.h>
#include <vector>

#include "host/ChangeLog.h"
#include "tests/app/HostRun.h"
#include "tests/app/SampleOnStore.h"
#include "tests/host/StoreParam.h"

namespace fs = std::filesystem;
using hostrun::host;
using hostrun::placeSample;
using hostrun::Result;
using hostrun::run;
using hostrun::Running;
using hosttest::TStore;
using hosttest::TStoreDocs;

namespace {

// One line of history's plain output.
struct Entry {
    int64_t Number = 0;
    std::string Time, Who, Program, Origin, Action, Group, Code, Name, Before, After;
};

std::vector<std::string> split(const std::string& line, char mark) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = line.find(mark, start)) != std::string::npos; start = at + 1)
        out.push_back(line.substr(start, at - start));
    out.push_back(line.substr(start));
    return out;
}

// The entries history prints, newest first.
std::vector<Entry> history(const std::string& name, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"history", name};
    args.insert(args.end(), more.begin(), more.end());
    const Result r = run(host(), args);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::vector<Entry> entries;
    const std::vector<std::string> lines = split(r.output, '\n');
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const auto f = split(lines[i], '\t');
        if (f.size() < 11) {
            ADD_FAILURE() << "not an entry: " << lines[i];
            continue;
        }
        entries.push_back(
            {std::stoll(f[0]), f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]});
    }
    return entries;
}

std::vector<Entry> ofOrigin(const std::vector<Entry>& entries, const std::string& origin) {
    std::vector<Entry> out;
    for (const Entry& e : entries)
        if (e.Origin == origin) out.push_back(e);
    return out;
}

std::string get(const std::string& name, const std::string& code) {
    const Result r = run(host(), {"get", name, code});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.firstLine();
}

class ChangeLogTest : public ::testing::TestWithParam<TStore> {
protected:
    void SetUp() override {
        if (!Docs.Available()) BASEINFO_WITHOUT_SERVER();
    }
    // Who the log names for this test's writes: the user and host, or the server's role.
    std::string author(const std::string& name) {
        if (Docs.Store() == TStore::File) return ChangeAuthor();
        const auto rows = Docs.ReadRows(name, "SELECT CAST(session_user AS TEXT)");
        return rows.empty() ? std::string() : rows[0];
    }
    TStoreDocs Docs{GetParam()};
};

// Two programs set two items each, at once: every value each reported done is in the log
// once, in the order of the commits (each entry's value before is the one the entry before
// it of the item left), by this user, and what the log ends with is what the item holds.
TEST_P(ChangeLogTest, EveryChangeOfTwoProgramsIsLoggedOnceInCommitOrderByItsAuthor) {
    const std::string name = placeSample(Docs, "racing");
    ASSERT_EQ(run(host(), {"set", name, "BZDW", "起点"}).exitCode, 0);
    constexpr int kRounds = 8;
    std::map<std::string, std::vector<std::string>> written;
    {
        std::vector<std::unique_ptr<Running>> writers;
        std::vector<std::pair<std::string, std::string>> started;
        for (int round = 0; round < kRounds; ++round) {
            for (const char* code : {"BZDW", "LJKD"}) {
                const std::string value = std::string(code) + "-" + std::to_string(round) + "'\"";
                writers.push_back(std::make_unique<Running>(
                    host(), std::vector<std::string>{"set", name, code, value}));
                started.emplace_back(code, value);
            }
            // Two at a time: one of each item.
            for (size_t k = writers.size() - 2; k < writers.size(); ++k) {
                const Result r = writers[k]->wait();
                if (r.exitCode == 0)
                    written[started[k].first].push_back(started[k].second);
                else
                    EXPECT_EQ(r.exitCode, 13) << r.output;  // only a wait that ran out
            }
        }
    }
    const std::vector<Entry> entries = history(name);
    const std::string who = author(name);
    int64_t last = INT64_MAX;
    for (const Entry& e : entries) {
        EXPECT_LT(e.Number, last) << "not newest first";
        last = e.Number;
        EXPECT_EQ(e.Who, who) << e.Number;
        EXPECT_EQ(e.Program, "baseinfo-host") << e.Number;
    }
    for (const char* code : {"BZDW", "LJKD"}) {
        std::vector<Entry> sets;
        for (const Entry& e : ofOrigin(entries, "set"))
            if (e.Code == code) sets.insert(sets.begin(), e);  // oldest first
        std::multiset<std::string> logged, done(written[code].begin(), written[code].end());
        for (const Entry& e : sets) logged.insert(e.After);
        if (std::string(code) == "BZDW") done.insert("起点");
        EXPECT_EQ(logged, done) << code;
        for (size_t i = 1; i < sets.size(); ++i)
            EXPECT_EQ(sets[i].Before, sets[i - 1].After) << code << " #" << sets[i].Number;
        ASSERT_FALSE(sets.empty());
        EXPECT_EQ(sets.back().After, get(name, code)) << code;
    }
    // One item's entries alone, and those since a time.
    const std::vector<Entry> bzdw = history(name, {"BZDW"});
    for (const Entry& e : bzdw) EXPECT_EQ(e.Code, "BZDW");
    EXPECT_EQ(ofOrigin(bzdw, "set").size(), written["BZDW"].size() + 1);
    const std::vector<Entry> since = history(name, {"--since", entries.front().Time});
    ASSERT_FALSE(since.empty());
    EXPECT_EQ(since.front().Number, entries.front().Number);
    EXPECT_LT(since.size(), entries.size());
}

// A change that is rolled back leaves no entry: a set refused after the opening merged the
// template into the same transaction takes the merge's entries with it, and a template
// application that fails half-way leaves none either.
TEST_P(ChangeLogTest, AChangeRolledBackLeavesNoEntry) {
    const std::string name = placeSample(Docs, "refused");
    // The sample file's own making is its log's start; a copy on the server starts empty.
    const size_t made = history(name).size();
    const Result refused = run(host(), {"set", name, "YSLB", "不是一个选项"});
    EXPECT_NE(refused.exitCode, 0) << refused.output;
    EXPECT_EQ(history(name).size(), made);
    EXPECT_EQ(run(host(), {"set", name, "BZDW", "\xff\xfe"}).exitCode, 11);
    EXPECT_EQ(history(name).size(), made);

    ASSERT_EQ(run(host(), {"set", name, "BZDW", "甲"}).exitCode, 0);
    const std::vector<Entry> done = history(name);
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.front().Origin, "set");
    EXPECT_EQ(done.front().After, "甲");
    EXPECT_FALSE(ofOrigin(done, "template").empty()) << "the opening's merge is logged with it";

    // A template whose last item holds a text that is no UTF-8: the data package refuses it
    // when the application stores it, after the items before it were stored.
    const fs::path good = fs::path(Docs.Dir.Path()) / "good.Data",
                   bad = fs::path(Docs.Dir.Path()) / "bad.Data";
    ASSERT_EQ(run(host(), {"template", "save", name, good.string()}).exitCode, 0);
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string unit = "预算编号";
    const size_t at = bytes.rfind(unit);
    ASSERT_NE(at, std::string::npos);
    bytes[at] = '\xff';
    std::ofstream(bad, std::ios::binary) << bytes;
    const Result failed = run(host(), {"template", "apply", name, bad.string()});
    EXPECT_NE(failed.exitCode, 0) << failed.output;
    EXPECT_EQ(history(name).size(), done.size()) << failed.output;

    const Result applied = run(host(), {"template", "apply", name, good.string()});
    EXPECT_EQ(applied.exitCode, 0) << applied.output;
    const std::vector<Entry> after = history(name);
    for (size_t i = 0; i + done.size() < after.size(); ++i)
        EXPECT_EQ(after[i].Origin, "template") << after[i].Number;
}

// restore puts an earlier value back as a new change, by the change's number or by a time,
// and logs it; a value set would refuse is refused the same way.
TEST_P(ChangeLogTest, RestoreBringsTheValueBackAndLogsIt) {
    const std::string name = placeSample(Docs, "restore");
    ASSERT_EQ(run(host(), {"set", name, "BZDW", "第一"}).exitCode, 0);
    // The second set a second later than the first.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(run(host(), {"set", name, "BZDW", "第二"}).exitCode, 0);
    const std::vector<Entry> sets = ofOrigin(history(name, {"BZDW"}), "set");
    ASSERT_EQ(sets.size(), 2u);
    const Entry& first = sets[1];

    const Result byNumber =
        run(host(), {"history", "restore", name, "BZDW", "#" + std::to_string(first.Number)});
    EXPECT_EQ(byNumber.exitCode, 0) << byNumber.output;
    EXPECT_EQ(get(name, "BZDW"), "第一");
    const Entry newest = history(name, {"BZDW"}).front();
    EXPECT_EQ(newest.Origin, "restore");
    EXPECT_EQ(newest.Before, "第二");
    EXPECT_EQ(newest.After, "第一");

    ASSERT_EQ(run(host(), {"set", name, "BZDW", "第三"}).exitCode, 0);
    // At the first set's time (to the second, which holds the first set and not the second):
    // the value the item held then.
    const Result atTime =
        run(host(), {"history", "restore", name, "BZDW", first.Time.substr(0, 19)});
    EXPECT_EQ(atTime.exitCode, 0) << atTime.output;
    EXPECT_EQ(get(name, "BZDW"), "第一");
    EXPECT_EQ(history(name, {"BZDW"}).front().Origin, "restore");

    EXPECT_EQ(run(host(), {"history", "restore", name, "BZDW", "#999999"}).exitCode, 5);
    EXPECT_EQ(run(host(), {"history", "restore", name, "BZDW", "yesterday"}).exitCode, 1);
    EXPECT_EQ(run(host(), {"history", name, "--since", "soon"}).exitCode, 1);
}

// The compile description is logged by its digest and size, with its text kept for its last
// changes: restore puts an earlier text back, as description set stores one.
TEST_P(ChangeLogTest, RestoreBringsAnEarlierDescriptionBack) {
    const std::string name = placeSample(Docs, "described");
    const fs::path first = fs::path(Docs.Dir.Path()) / "first.rtf",
                   second = fs::path(Docs.Dir.Path()) / "second.rtf",
                   back = fs::path(Docs.Dir.Path()) / "back.rtf";
    const std::string text = "{\\rtf1\\ansi The first text\\par}";
    std::ofstream(first, std::ios::binary) << text;
    std::ofstream(second, std::ios::binary) << "{\\rtf1\\ansi The second text\\par}";
    ASSERT_EQ(run(host(), {"description", "set", name, first.string()}).exitCode, 0);
    ASSERT_EQ(run(host(), {"description", "set", name, second.string()}).exitCode, 0);
    const std::vector<Entry> sets = ofOrigin(history(name, {"BZXX"}), "set");
    ASSERT_EQ(sets.size(), 2u);
    const Result restored =
        run(host(), {"history", "restore", name, "BZXX", "#" + std::to_string(sets[1].Number)});
    EXPECT_EQ(restored.exitCode, 0) << restored.output;
    ASSERT_EQ(run(host(), {"description", "get", name, back.string()}).exitCode, 0);
    std::ifstream in(back, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    EXPECT_EQ(history(name, {"BZXX"}).front().Origin, "restore");
}

// diff of a document and its copy (to the other store where the test runs on the server) is
// empty; after three sets on the copy it lists exactly those three, with both values.
TEST_P(ChangeLogTest, DiffOfACopyIsEmptyAndListsExactlyThreeSets) {
    const std::string name = placeSample(Docs, "diffed");
    const std::string copy = Docs.Store() == TStore::File
                                 ? (fs::path(Docs.Dir.Path()) / "copy.db").string()
                                 : Docs.Name("diffed-copy");
    const fs::path file = fs::path(Docs.Dir.Path()) / "file.db";
    // Across stores: the server's document against a file copy of it.
    ASSERT_EQ(run(host(), {"copy", name, copy}).exitCode, 0);
    const Result same = run(host(), {"diff", name, copy});
    EXPECT_EQ(same.exitCode, 0) << same.output;
    EXPECT_EQ(same.output, "");
    if (Docs.Store() == TStore::Server) {
        ASSERT_EQ(run(host(), {"copy", name, file.string()}).exitCode, 0);
        const Result across = run(host(), {"diff", name, file.string()});
        EXPECT_EQ(across.output, "");
    }

    const std::map<std::string, std::string> values = {
        {"DXDM", "山岭重丘"}, {"LJKD", "24.5m"}, {"BZDW", "某某设计院\t二所"}};
    std::map<std::string, std::string> before;
    for (const auto& [code, value] : values) {
        before[code] = get(name, code);
        ASSERT_EQ(run(host(), {"set", copy, code, value}).exitCode, 0);
    }
    const Result three = run(host(), {"diff", name, copy});
    EXPECT_EQ(three.exitCode, 0) << three.output;
    std::map<std::string, std::pair<std::string, std::string>> listed;
    for (const std::string& line : split(three.output, '\n')) {
        if (line.empty()) continue;
        const auto f = split(line, '\t');
        ASSERT_EQ(f.size(), 6u) << line;
        EXPECT_EQ(f[0], "changed") << line;
        listed[f[2]] = {f[4], f[5]};
    }
    ASSERT_EQ(listed.size(), 3u) << three.output;
    for (const auto& [code, value] : values) {
        EXPECT_EQ(listed[code].first, before[code]) << code;
        EXPECT_EQ(listed[code].second, code == "BZDW" ? "某某设计院\\t二所" : value) << code;
    }
    const Result json = run(host(), {"diff", name, copy, "--json"});
    EXPECT_TRUE(json.has("\"changed\":[{") && json.has("\"before\":\"" + before["DXDM"] + "\""))
        << json.output;

    // The description, told changed and as browse mode shows it.
    const fs::path rtf = fs::path(Docs.Dir.Path()) / "d.rtf";
    std::ofstream(rtf, std::ios::binary) << "{\\rtf1\\ansi First line\\par A new text\\par}";
    ASSERT_EQ(run(host(), {"description", "set", copy, rtf.string()}).exitCode, 0);
    const Result described = run(host(), {"diff", name, copy});
    EXPECT_TRUE(described.has("description\tchanged\n") && described.has("\n+ A new text\n"))
        << described.output;
}

// Reading the log writes nothing: the file stays byte for byte as it was (and a document of
// the version before the log stays of that version); the first writer upgrades it, and its
// change is the log's first entry.
TEST_P(ChangeLogTest, ReadingTheLogWritesNothingAndTheFirstWriterUpgrades) {
    const std::string name = placeSample(Docs, "older");
    ASSERT_EQ(run(host(), {"set", name, "BZDW", "甲"}).exitCode, 0);
    if (Docs.Store() == TStore::File)
        Docs.RunSql(name,
                    "DROP TABLE changelog; UPDATE DocumentMeta SET Value = '2' WHERE Name = "
                    "'SchemaVersion'");
    else
        Docs.RunSql(
            name,
            "DROP TABLE changelog; DROP FUNCTION baseinfo_log() CASCADE; DROP FUNCTION "
            "baseinfo_log_indices() CASCADE; UPDATE DocumentMeta SET Value = '2' WHERE Name = "
            "'SchemaVersion'");
    const std::string version = "SELECT Value FROM DocumentMeta WHERE Name = 'SchemaVersion'";
    const auto fileBytes = [&] {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string was = Docs.Store() == TStore::File ? fileBytes() : std::string();
    EXPECT_TRUE(history(name).empty());
    EXPECT_EQ(run(host(), {"diff", name, name}).output, "");
    EXPECT_EQ(Docs.ReadRows(name, version), std::vector<std::string>{"2"});
    if (Docs.Store() == TStore::File) {
        EXPECT_TRUE(fileBytes() == was) << "the file was written";
        EXPECT_FALSE(fs::exists(name + "-wal") && fs::file_size(name + "-wal") > 0);
    }

    ASSERT_EQ(run(host(), {"set", name, "BZDW", "乙"}).exitCode, 0);
    EXPECT_EQ(Docs.ReadRows(name, version), std::vector<std::string>{"3"});
    const std::vector<Entry> entries = history(name);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Before, "甲");
    EXPECT_EQ(entries[0].After, "乙");
}

// A document's name is the user's: one that holds what the server's log functions are
// quoted with ($body$) and a quote of SQL's gets its log as any other, and changes no SQL.
TEST_P(ChangeLogTest, ADocumentNamedLikeTheLogsSqlIsLoggedAsAnyOther) {
    const std::string name = placeSample(Docs, "a$body$b'c");
    ASSERT_EQ(run(host(), {"set", name, "BZDW", "$body$'); --"}).exitCode, 0);
    const std::vector<Entry> entries = history(name, {"BZDW"});
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().After, "$body$'); --");
    EXPECT_EQ(entries.front().Origin, "set");
}

// On a server each change is named by the role that made it: an engineer's role that may
// change the items but not write the log itself still gets its changes logged, under its
// own name, and reads them.
TEST_P(ChangeLogTest, OnAServerEachChangeNamesTheRoleThatMadeIt) {
    if (Docs.Store() == TStore::File) GTEST_SKIP() << "a file names its writer's user and host";
    const std::string name = placeSample(Docs, "roles");
    ASSERT_EQ(run(host(), {"set", name, "BZDW", "甲"}).exitCode, 0);
    const std::string role = "engineer_" + std::to_string(getpid());
    const std::string schema = "\"" + TStoreDocs::DocumentOf(name) + "\"";
    Docs.RunSql(name, "CREATE ROLE " + role + " LOGIN; GRANT USAGE ON SCHEMA " + schema + " TO " +
                          role + "; GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " +
                          schema + " TO " + role + "; REVOKE INSERT, UPDATE, DELETE ON " + schema +
                          ".changelog FROM " + role);
    std::string asEngineer = name;
    asEngineer.replace(asEngineer.find("://") + 3,
                       asEngineer.find('@') - asEngineer.find("://") - 3, role);
    const Result set = run(host(), {"set", asEngineer, "BZDW", "乙"});
    EXPECT_EQ(set.exitCode, 0) << set.output;
    const std::vector<Entry> entries = history(asEngineer, {"BZDW"});
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0].Who, role);
    EXPECT_EQ(entries[0].After, "乙");
    EXPECT_EQ(entries[1].Who, author(name));
    EXPECT_EQ(entries[1].After, "甲");
    Docs.RunSql(name, "DROP OWNED BY " + role + "; DROP ROLE " + role);
}

INSTANTIATE_TEST_SUITE_P(Stores, ChangeLogTest, ::testing::Values(TStore::File, TStore::Server),
                         hosttest::StoreLabel);

}  // namespace
