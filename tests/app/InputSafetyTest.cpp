// What commands take from outside, run as real processes: a set racing another program that
// renumbers the rows, input files that are no regular file or too large, values that are
// not UTF-8, secrets in a server's name, and a failed change that must store nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/HostRun.h"
#include "tests/host/StoreParam.h"

namespace fs = std::filesystem;
using hostrun::host;
using hostrun::Result;
using hostrun::run;
using hosttest::TStore;

namespace {

// A command that waits on its input would never end: each is stopped after a while and
// answers 124 then.
Result runBounded(const std::vector<std::string>& args) {
    std::vector<std::string> bounded = {"60", host().string()};
    bounded.insert(bounded.end(), args.begin(), args.end());
    return run("/usr/bin/timeout", bounded);
}

class InputSafety : public ::testing::TestWithParam<TStore> {
protected:
    void SetUp() override {
        if (!Docs.Available()) BASEINFO_WITHOUT_SERVER();
    }
    // A unit project made by `new` on the store.
    std::string Made(const std::string& base) {
        const std::string name = Docs.Name(base);
        const std::string source = Docs.Dir.Write(base + ".json", hostrun::unitSource());
        const Result r = run(host(), {"new", source, name});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return name;
    }
    // The items' codes in the order the store keeps their rows.
    std::vector<std::string> RowOrder(const std::string& name) {
        return Docs.ReadRows(name, "SELECT Code FROM BaseInfo ORDER BY RowNo");
    }

    hosttest::TStoreDocs Docs{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Stores, InputSafety, ::testing::Values(TStore::File, TStore::Server),
                         hosttest::StoreLabel);

// Applying a template to group 1 stores the group's items anew, under new row keys, each
// time. A set meanwhile finds the item it was asked for and writes it: every valid value
// goes in and stays, and a refusal could only name the item asked for.
TEST_P(InputSafety, SetBesideAProgramThatRenumbersTheRowsWritesEveryValidValue) {
    const std::string doc = Made("Raced");
    const std::string data = Docs.Dir.File("Raced.Data");
    ASSERT_EQ(run(host(), {"template", "save", doc, data}).exitCode, 0);
    hostrun::Running renumberer(
        "/bin/sh", {"-c",
                    "i=0; while [ $i -lt 200 ]; do \"$0\" template apply \"$1\" \"$2\" 1 "
                    ">/dev/null || exit $?; i=$((i+1)); done",
                    host().string(), doc, data});
    int sets = 0;
    std::string last;
    for (; sets < 60; ++sets) {
        last = "审核人" + std::to_string(sets);
        const Result r = run(host(), {"set", doc, "SHR", last});
        ASSERT_EQ(r.exitCode, 0) << "set " << sets << ": " << r.output;
        EXPECT_TRUE(r.has("SHR = " + last)) << r.output;
        EXPECT_FALSE(r.has("BAZJLY")) << r.output;
        // Stored, and kept by the applications after it.
        EXPECT_EQ(run(host(), {"get", doc, "SHR"}).output, last + "\n") << "set " << sets;
    }
    renumberer.kill(SIGTERM);
    const Result ended = renumberer.wait();
    EXPECT_TRUE(ended.exitCode == -1 || ended.exitCode == 0) << ended.output;
    const Result got = run(host(), {"get", doc, "SHR"});
    EXPECT_EQ(got.output, last + "\n");
}

// A set that fails stores nothing of its session: not the value, and not
// what its opening did to the rows (the template's application puts the characteristics
// first, which a group's template applied last left behind).
TEST_P(InputSafety, AFailedChangeStoresNothingOfItsOpening) {
    const std::string doc = Made("Failed");
    const std::string data = Docs.Dir.File("Failed.Data");
    ASSERT_EQ(run(host(), {"template", "save", doc, data}).exitCode, 0);
    const std::vector<std::vector<std::string>> failing = {
        {"set", doc, "GLDJ", "五级公路"},
        {"set", doc, "TBSJ", "明天"},
        {"set", doc, "NOSUCH", "x"},
    };
    for (const auto& args : failing) {
        ASSERT_EQ(run(host(), {"template", "apply", doc, data, "2"}).exitCode, 0);
        const std::vector<std::string> before = RowOrder(doc);
        const Result r = run(host(), args);
        EXPECT_NE(r.exitCode, 0) << r.output;
        EXPECT_EQ(RowOrder(doc), before) << args[0] << " " << args[2] << " stored its opening";
    }
    // The opening does write here, once it is stored.
    const std::vector<std::string> before = RowOrder(doc);
    ASSERT_EQ(run(host(), {"set", doc, "GLDJ", "一级公路"}).exitCode, 0);
    EXPECT_NE(RowOrder(doc), before) << "the fixture left nothing for the opening to write";
}

// A value that is not UTF-8, typed or in a template, is refused on both stores with the
// same message naming the item, and nothing of it is stored.
TEST_P(InputSafety, AValueThatIsNotUtf8IsRefusedAndNotStored) {
    const std::string doc = Made("Utf8");
    const Result set = run(host(), {"set", doc, "BZDW",
                                    "a\xff\xfe"
                                    "b"});
    EXPECT_EQ(set.exitCode, 11) << set.output;
    EXPECT_EQ(set.output,
              "baseinfo-host: the Content of item \"BZDW\" is not valid UTF-8 text and is "
              "refused; nothing was written\n");
    EXPECT_EQ(run(host(), {"get", doc, "BZDW"}).output, "测试编制单位\n");

    // The template's name of "SHR" made bytes that are no text.
    const std::string data = Docs.Dir.File("Utf8.Data");
    ASSERT_EQ(run(host(), {"template", "save", doc, data}).exitCode, 0);
    std::string bytes = testsupport::TTempDir::Read(data);
    const std::string name = "审核人";
    for (size_t at; (at = bytes.find(name)) != std::string::npos;)
        bytes.replace(at, name.size(), std::string(name.size(), '\xff'));
    const std::string bad = Docs.Dir.Write("Bad.Data", bytes);
    const std::vector<std::string> before = RowOrder(doc);
    for (const char* group : {"", "1"}) {
        std::vector<std::string> args = {"template", "apply", doc, bad};
        if (*group) args.push_back(group);
        const Result r = run(host(), args);
        EXPECT_EQ(r.exitCode, 11) << group << ": " << r.output;
        EXPECT_EQ(r.output,
                  "baseinfo-host: the Name of item \"SHR\" is not valid UTF-8 text and is "
                  "refused; nothing was written\n");
        EXPECT_EQ(RowOrder(doc), before);
    }
}

// A file written by an older version may hold bytes that are not UTF-8: in an item the item
// template no longer has (OLDX), and in one it has (BZDW). The store refuses new ones but
// still reads them: the reading commands work, every --json output stays a valid JSON text
// with U+FFFD for each byte that is no part of a character, and the document is not changed.
TEST(OlderDocuments, JsonOfBytesThatAreNotUtf8IsStillValidJson) {
    hosttest::TStoreDocs docs(TStore::File);
    const std::string doc = docs.Name("Older");
    ASSERT_EQ(
        run(host(), {"new", docs.Dir.Write("Older.json", hostrun::unitSource()), doc}).exitCode, 0);
    // A surrogate, then a whole character; a stray byte, a character cut short.
    docs.RunSql(doc,
                "INSERT INTO BaseInfo (ID, PARENTID, Code, GroupNo, Name, Content) SELECT "
                "'OLD01', PARENTID, 'OLDX', GroupNo, CAST(X'EDA080E7BC96' AS TEXT), "
                "CAST(X'61FF62E6B5' AS TEXT) FROM BaseInfo WHERE Code = 'BZDW';"
                "UPDATE BaseInfo SET Content = CAST(X'E6B5FF' AS TEXT) WHERE Code = 'BZDW'");
    const std::string rows = "SELECT Name, Content FROM BaseInfo ORDER BY RowNo";
    const std::vector<std::string> before = docs.ReadRows(doc, rows);
    // The output parsed by a strict reader; the item's name and content as ASCII JSON.
    const std::string parse =
        "import json, sys\n"
        "d = json.loads(open(sys.argv[1], 'rb').read().decode('utf-8'))\n"
        "i = [i for i in d['items'] if i['code'] == sys.argv[2]][0] if 'items' in d else d\n"
        "print(json.dumps([i.get('name', ''), i.get('content', i.get('value'))]))\n";
    const std::string out = docs.Dir.File("out.json");
    struct Case {
        const char* Code;
        std::vector<std::string> Args;
        const char* Parsed;
    };
    for (const Case& c : {
             Case{"OLDX",
                  {"list", doc, "--json"},
                  R"(["\ufffd\ufffd\ufffd\u7f16", "a\ufffdb\ufffd\ufffd"])"},
             Case{"OLDX",
                  {"get", doc, "OLDX", "--json"},
                  R"(["\ufffd\ufffd\ufffd\u7f16", "a\ufffdb\ufffd\ufffd"])"},
             Case{"BZDW",
                  {"list", doc, "--json"},
                  R"(["\u7f16\u5236\u5355\u4f4d", "\ufffd\ufffd\ufffd"])"},
             Case{"BZDW",
                  {"get", doc, "BZDW", "--json"},
                  R"(["\u7f16\u5236\u5355\u4f4d", "\ufffd\ufffd\ufffd"])"},
         }) {
        SCOPED_TRACE(c.Args[0] + " " + c.Code);
        std::vector<std::string> args = {
            "-c",
            "o=$1 p=$2 i=$3; shift 3; \"$0\" \"$@\" > \"$o\" && python3 -c \"$p\" \"$o\" \"$i\"",
            host().string(),
            out,
            parse,
            c.Code};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const Result r = run("/bin/sh", args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output, std::string(c.Parsed) + "\n");
    }
    EXPECT_EQ(docs.ReadRows(doc, rows), before);
}

// A template whose two records share an ID, applied to their group: both stores refuse it
// the same way, naming the second item, and the document stays as it was.
TEST_P(InputSafety, ATemplateThatGivesTwoItemsOneIdIsRefusedNamingTheItem) {
    const std::string doc = Made("SameId");
    const std::string data = Docs.Dir.File("SameId.Data");
    ASSERT_EQ(run(host(), {"template", "save", doc, data}).exitCode, 0);
    std::string bytes = testsupport::TTempDir::Read(data);
    const size_t at = bytes.find("B0302");  // 编制人, given the ID of 编制单位 (B0301)
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 5, "B0301");
    const std::string twice = Docs.Dir.Write("Twice.Data", bytes);
    const std::vector<std::string> before = RowOrder(doc);
    const Result r = run(host(), {"template", "apply", doc, twice, "1"});
    EXPECT_EQ(r.exitCode, 3) << r.output;
    EXPECT_TRUE(r.has("the item \"ZJZXBZR\" (编制人) is in the document already") &&
                r.has("nothing was written"))
        << r.output;
    EXPECT_FALSE(r.has("UNIQUE") || r.has("duplicate key")) << r.output;
    EXPECT_EQ(RowOrder(doc), before);
}

fs::path writeSparse(const fs::path& file, std::uintmax_t size) {
    std::ofstream(file, std::ios::binary) << "{";
    fs::resize_file(file, size);
    return file;
}

}  // namespace

// Every input a command reads is a regular file within a limit: a FIFO, a device, a folder
// or a file past the limit is refused at once with exit 6, naming the file and what it is.
TEST(InputFiles, WhatIsNoRegularFileOrTooLargeIsRefusedAtOnce) {
    hosttest::TStoreDocs docs(TStore::File);
    const std::string doc = docs.Name("Doc");
    const std::string source = docs.Dir.Write("doc.json", hostrun::unitSource());
    ASSERT_EQ(run(host(), {"new", source, doc}).exitCode, 0);
    const fs::path dir = docs.Dir.Path();
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir / "folder");
    const std::string big = writeSparse(dir / "big", (64u << 20) + 1).string();
    const std::string bigJson = writeSparse(dir / "big.json", (16u << 20) + 1).string();
    const std::string bigRtf = writeSparse(dir / "big.rtf", (32u << 20) + 1).string();
    // A description naming a compile description beside it that is no file to read.
    fs::create_directories(dir / "named");
    ASSERT_EQ(mkfifo((dir / "named" / "desc.rtf").c_str(), 0600), 0);
    const std::string namingPipe =
        docs.Dir.Write("named/doc.json", R"({"description": "desc.rtf"})");

    struct Case {
        std::vector<std::string> Args;
        std::string File;
        const char* What;
    };
    const std::string fresh = (dir / "New.db").string();
    const Case cases[] = {
        {{"template", "apply", doc, fifo}, fifo, "a named pipe (FIFO)"},
        {{"template", "apply", doc, "/dev/zero"}, "/dev/zero", "a character device"},
        {{"template", "apply", doc, dir / "folder"}, dir / "folder", "a folder"},
        {{"template", "apply", doc, big}, big, "more than the 64 MB allowed"},
        {{"new", fifo, fresh}, fifo, "a named pipe (FIFO)"},
        {{"new", "/dev/zero", fresh}, "/dev/zero", "a character device"},
        {{"new", dir / "folder", fresh}, dir / "folder", "a folder"},
        {{"new", bigJson, fresh}, bigJson, "more than the 16 MB allowed"},
        {{"new", namingPipe, fresh}, "desc.rtf", "a named pipe (FIFO)"},
        {{"description", "set", doc, fifo}, fifo, "a named pipe (FIFO)"},
        {{"description", "set", doc, "/dev/zero"}, "/dev/zero", "a character device"},
        {{"description", "set", doc, dir / "folder"}, dir / "folder", "a folder"},
        {{"description", "set", doc, bigRtf}, bigRtf, "more than the 32 MB allowed"},
    };
    const std::string items = run(host(), {"list", doc}).output;
    for (const Case& c : cases) {
        const Result r = runBounded(c.Args);
        const std::string call = c.Args[0] + " " + c.Args[1] + " " + c.File;
        EXPECT_EQ(r.exitCode, 6) << call << ": " << r.output;
        EXPECT_TRUE(r.has(c.File) && r.has(c.What)) << call << ": " << r.output;
    }
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(run(host(), {"list", doc}).output, items) << "a refused input changed the document";

    // Nor is a pipe read as a document to copy (exit 3: the document is the input there).
    const Result copied = runBounded({"copy", fifo, fresh});
    EXPECT_EQ(copied.exitCode, 3) << copied.output;
    EXPECT_TRUE(copied.has("a named pipe (FIFO)")) << copied.output;
    EXPECT_FALSE(fs::exists(fresh));
}

// A secret in a server's name (the password, the client key's passphrase, an OAuth
// client's secret, in any spelling) is refused before anything connects, and no output
// shows it, --json included.
TEST(ServerNames, SecretsInTheNameAreRefusedAndNeverShown) {
    const std::string server = "postgresql://engineer@db.invalid/costs?document=road";
    const std::vector<std::string> names = {
        "postgresql://engineer:S3cr3t@db.invalid/costs?document=road",
        server + "&password=S3cr3t",
        server + "&sslpassword=S3cr3t",
        server + "&SSLPassword=S3cr3t",
        server + "&ssl%70assword=S3cr3t",
        server + "&oauth_client_secret=S3cr3t",
    };
    for (const std::string& name : names) {
        const std::vector<std::vector<std::string>> calls = {
            {"get", name, "BZDW", "--json"},
            {"list", name, "--json"},
            {"set", name, "BZDW", "x"},
            {"copy", name, "/nonexistent/x.db"},
        };
        for (const auto& args : calls) {
            const Result r = run(host(), args);
            EXPECT_EQ(r.exitCode, 3) << args[0] << " " << name << ": " << r.output;
            EXPECT_TRUE(r.has("does not belong in the document name")) << r.output;
            EXPECT_FALSE(r.has("S3cr3t")) << args[0] << ": " << r.output;
            EXPECT_TRUE(r.has("engineer@db.invalid/costs")) << r.output;
        }
    }
}
