// Runs the built baseinfo-host as a user would and checks its answers and exit codes, on a
// document file and once more on a document on the test server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/IoModule.h"
#include "intf/IntfApi.h"
#include "tests/app/HostRun.h"
#include "tests/host/StoreParam.h"

namespace fs = std::filesystem;
using hostrun::binDir;
using hostrun::host;
using hostrun::Result;
using hostrun::run;
using hostrun::unitSource;
using hosttest::TStore;
using hosttest::TStoreDocs;

namespace {

// A folder holding a copy of the host and the libraries it links, with a chosen
// plug-in (or none) as libBaseInfo.so.
class Installation {
public:
    // The tests expect this host to look for libBaseInfo.so in its own folder, so the executable
    // is copied here and the plug-in can be varied without touching the build's folder. The
    // process number and the counter keep folders apart, both between test processes and within
    // one.
    explicit Installation(const fs::path& plugin = {}) {
        Dir = fs::temp_directory_path() /
              ("app_test_" + std::to_string(getpid()) + "_" + std::to_string(Counter++));
        fs::create_directories(Dir);
        fs::copy_file(binDir() / "baseinfo-host", Host());
        for (const auto& entry : fs::directory_iterator(binDir())) {
            const std::string name = entry.path().filename().string();
            // Searching for ".so" anywhere in the name also takes libraries with a version suffix.
            // The real plug-in must be passed over: with it linked in, the case without a plug-in
            // would find one, and copying a fake to the same name would fail because the file
            // exists.
            if (name.find(".so") == std::string::npos || name == "libBaseInfo.so") continue;
            fs::create_symlink(entry.path(), Dir / name);
        }
        if (!plugin.empty()) fs::copy_file(plugin, Dir / "libBaseInfo.so");
    }
    // remove_all deletes the links themselves and does not follow them, so the build's libraries
    // stay.
    ~Installation() { fs::remove_all(Dir); }
    fs::path Host() const { return Dir / "baseinfo-host"; }
    fs::path Dir;
    static inline int Counter = 0;
};

// The name is the bare library name: "fake_no_entry" becomes libfake_no_entry.so in the folder the
// build passes in as FAKE_PLUGIN_DIR.
fs::path fakePlugin(const std::string& name) {
    return fs::path(FAKE_PLUGIN_DIR) / ("lib" + name + ".so");
}

// Reads bytes unchanged. A file that cannot be opened gives an empty string and no error, so
// callers also check for something the content must hold.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of `list` as group, code, name, content.
std::vector<std::vector<std::string>> listItems(const std::string& document) {
    Result r = run(host(), {"list", document});
    // A failed run is recorded but does not end the caller's test; the rows that could be read are
    // still returned.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        size_t start = 0, tab;
        // Splits at tabs and keeps empty fields. The rest after the last tab is added below the
        // loop, so an item without content, such as "1", "BZDW", "编制单位" and then nothing, still
        // has four fields.
        while ((tab = line.find('\t', start)) != std::string::npos) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(line.substr(start));
        // Lines with another number of fields are not items and are left out, so a row's indexes 0
        // to 3 can be used without a check.
        if (fields.size() == 4) rows.push_back(fields);
    }
    return rows;
}

}  // namespace

TEST(HostCommandLine, InfoPrintsTheDescriptor) {
    Result r = run(binDir() / "baseinfo-host", {"info"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.has("id: 110\n")) << r.output;
    EXPECT_TRUE(r.has("display name: 工程信息模块\n")) << r.output;
    EXPECT_TRUE(r.has("entry name: GetInstMod\n")) << r.output;
    // The number comes from the header this test was built with, so a host or plug-in built for
    // another interface version shows up here.
    EXPECT_TRUE(r.has("interface version: " + std::to_string(BASEINFO_INTERFACE_VERSION) + "\n"))
        << r.output;
}

TEST(HostCommandLine, UsageAndWrongArguments) {
    const fs::path host = binDir() / "baseinfo-host";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* text;
    };
    // Help that was asked for ends with 0; the same usage text after a call without arguments ends
    // with 1, so that a script notices its mistake.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: baseinfo-host"},
        {{"-h"}, 0, "open DOCUMENT"},
        {{}, 1, "Usage: baseinfo-host"},
        {{"frobnicate"}, 1, "unknown command: frobnicate"},
        {{"open"}, 1, "wrong arguments for open"},
        {{"info", "extra"}, 1, "wrong arguments for info"},
    };
    for (const Case& c : cases) {
        Result r = run(host, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_TRUE(r.has(c.text)) << r.output;
    }
}

// The commands on a document of one store: a file in a temporary folder, or a document on
// the test server (skipped without one).
class HostCommands : public ::testing::TestWithParam<TStore> {
protected:
    void SetUp() override {
        if (!Docs.Available()) BASEINFO_WITHOUT_SERVER();
    }
    bool OnServer() const { return GetParam() == TStore::Server; }
    // A valid, empty document.
    std::string EmptyDocument(const std::string& base = "Project") {
        // The handle that OpenDocument returns is dropped at once, so this process no longer holds
        // the document open when the host is started on it. Callers that need two documents in one
        // test pass different base names.
        const std::string name = Docs.Name(base);
        TIoModule::OpenDocument(name, true);
        return name;
    }
    // `new` from a description, written into the test's folder, to a fresh document.
    Result MakeDocument(const std::string& name, const std::string& source = unitSource()) {
        // The counter gives each description its own file, so several calls in one test do not
        // overwrite each other's source. The file lies in the local folder for both stores; the
        // server holds documents, not descriptions.
        const std::string file =
            Docs.Dir.Write("source" + std::to_string(++Sources) + ".json", source);
        return run(host(), {"new", file, name});
    }
    std::string Made() {
        const std::string name = Docs.Name("Made");
        Result r = MakeDocument(name);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return name;
    }
    // Leaves the group argument out when it is empty, which is how the command is asked for a code
    // without naming a group. The result is the first line of the output, so a value of several
    // lines is cut to its first.
    std::string Get(const std::string& name, const std::string& code,
                    const std::string& group = "") {
        std::vector<std::string> args = {"get", name, code};
        if (!group.empty()) args.push_back(group);
        Result r = run(host(), args);
        EXPECT_EQ(r.exitCode, 0) << code << ": " << r.output;
        return r.firstLine();
    }

    // The sample unit and its project group copied to the store, the unit naming the group
    // by the group's own name (a file in the same folder, a document in the same database).
    struct Sample {
        // Unit and Group are names a command can open as they stand. GroupName is the short form
        // that is stored inside the unit and resolved beside it.
        std::string Unit, Group, GroupName;
    };
    Sample CopySample() {
        Sample copied{Docs.Name("Sample"), Docs.Name("SampleGroup"), ""};
        copied.GroupName = TIoModule::OwnName(copied.Group);
        const fs::path samples = binDir() / "Samples";
        EXPECT_EQ(run(host(), {"copy", (samples / "Sample.db").string(), copied.Unit}).exitCode, 0);
        EXPECT_EQ(
            run(host(), {"copy", (samples / "SampleGroup.db").string(), copied.Group}).exitCode, 0);
        // The copied group has a name chosen for this test, so the unit has to be pointed at it
        // after both copies are made. Without this step the unit would go on naming the group it
        // was copied with.
        NameGroup(copied.Unit, copied.GroupName);
        return copied;
    }
    // Writes the project group's name into the unit's host keys, as the host keeps it.
    static void NameGroup(const std::string& unit, const std::string& group) {
        // The document stays open until the function ends and is closed by then, before the caller
        // starts the host on it.
        auto document = TIoModule::OpenDocument(unit);
        TIoTable* extra = document->ExtraValueTable();
        ASSERT_TRUE(extra->Open());
        // The key has to be in the unit already; nothing is added here. A unit that never named a
        // group fails the assertion below, and its extra values stay as they were.
        auto* named = dynamic_cast<TExtraValue*>(extra->FindObject("Host.ProjectGroup"));
        ASSERT_NE(named, nullptr);
        named->Value = group;
        named->Save(0);
    }

    // Built with the fixture, before SetUp asks whether the store is available. Its folder serves
    // the server tests too, for descriptions and for output.
    TStoreDocs Docs{GetParam()};
    int Sources = 0;
};

INSTANTIATE_TEST_SUITE_P(Stores, HostCommands, ::testing::Values(TStore::File, TStore::Server),
                         hosttest::StoreLabel);

TEST_P(HostCommands, OpenRunsTheModuleOnADocument) {
    const std::string doc = EmptyDocument();
    Result r = run(binDir() / "baseinfo-host", {"open", doc});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.has("document: " + doc + "\n")) << r.output;
    EXPECT_TRUE(r.has("InitModule: true")) << r.output;
    // Only the label is expected here, without a result, while InitModule and CloseModule must
    // both report true.
    EXPECT_TRUE(r.has("OpenModule: ")) << r.output;
    EXPECT_TRUE(r.has("CloseModule: true")) << r.output;
}

TEST_P(HostCommands, ShowRunsTheWindowUntilItEndsThenSavesAndCloses) {
    const std::string doc = EmptyDocument();
    // Zero seconds lets the window end by itself, so the run needs nobody to close it and still
    // goes through saving and closing.
    Result r = run(binDir() / "baseinfo-host", {"show", doc, "--seconds", "0"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.has("closed " + doc + "\n")) << r.output;
    // An option the command does not know is refused with the exit code for wrong arguments, not
    // ignored; otherwise a misspelt --seconds would leave a script waiting at an open window.
    Result wrong = run(binDir() / "baseinfo-host", {"show", doc, "--for", "1"});
    EXPECT_EQ(wrong.exitCode, 1) << wrong.output;
}

TEST_P(HostCommands, MissingPluginIsReportedByPath) {
    // Built without a plug-in, so the folder holds the host and its libraries and no
    // libBaseInfo.so.
    Installation install;
    const std::string doc = EmptyDocument();
    // info needs no document and open does; both have to report the plug-in, and with the same
    // exit code 2, even though the document given to open is valid.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"info"}, {"open", doc}}) {
        Result r = run(install.Host(), args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_TRUE(r.has("plug-in not found: " + (install.Dir / "libBaseInfo.so").string()))
            << r.output;
    }
}

TEST_P(HostCommands, PluginThatDoesNotFitIsRefusedBeforeItsEntryRuns) {
    struct Case {
        const char* plugin;
        const char* text;
    };
    // The third fake does export GetInstMod, but the entry name in its descriptor is another one.
    // The expected message names CreateSomething, so the host must look up the name the plug-in
    // gives and not a fixed one.
    const Case cases[] = {
        {"fake_no_entry", "lacks the export \"GetInstMod\""},
        {"fake_no_version", "lacks the export \"BaseInfoInterfaceVersion\""},
        {"fake_bad_entry_name", "lacks the export \"CreateSomething\""},
        {"fake_other_version", "was built for interface version"},
    };
    const std::string doc = EmptyDocument();
    for (const Case& c : cases) {
        // A new installation for each fake, since the plug-in's file name is the same for all of
        // them.
        Installation install(fakePlugin(c.plugin));
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"info"}, {"open", doc}}) {
            Result r = run(install.Host(), args);
            // The fakes' entry aborts: a signal here means the host called it.
            EXPECT_EQ(r.exitCode, 2) << c.plugin << ": " << r.output;
            EXPECT_TRUE(r.has(c.text)) << c.plugin << ": " << r.output;
        }
    }
}

TEST_P(HostCommands, UnusableDocumentsAreReportedAndLeftAlone) {
    const fs::path host = binDir() / "baseinfo-host";

    // This name is never created, so the check after the run can tell whether open made a document
    // as a side effect.
    const std::string none = Docs.Name("None");
    Result missing = run(host, {"open", none});
    EXPECT_EQ(missing.exitCode, 3) << missing.output;
    EXPECT_TRUE(missing.has("document not found: ")) << missing.output;
    EXPECT_FALSE(TIoModule::DocumentExists(none)) << "opening never creates a document";

    // What looks like a document but is none, and what it must still hold afterwards.
    struct Bad {
        // LeftAlone runs after the host has tried the document and tells whether its content, or
        // at least the document itself, is still there. It is a function because each kind of
        // damage needs its own check.
        std::string Name;
        const char* Text;
        std::function<bool()> LeftAlone;
    };
    std::vector<Bad> bad;
    if (OnServer()) {
        // A schema of that name holding something else, and a document that lost a table.
        const std::string other = Docs.Name("Other");
        // Quoted, so that PostgreSQL takes the name as it stands and does not fold it to lower
        // case.
        const std::string schema = "\"" + TStoreDocs::DocumentOf(other) + "\"";
        Docs.RunSql(other, "CREATE SCHEMA " + schema + "; CREATE TABLE " + schema +
                               ".notes (line text); INSERT INTO " + schema +
                               ".notes VALUES ('kept')");
        // The name is captured by value because the variable ends with this block, while the check
        // runs in the loop further down.
        bad.push_back({other, "not a BaseInfo document", [&, other] {
                           return Docs.CountRows(other, "line = 'kept'", "notes") == 1;
                       }});
        const std::string damaged = EmptyDocument("Damaged");
        Docs.RunSql(damaged, "DROP TABLE BaseInfo");
        bad.push_back({damaged, "the document is damaged: table BaseInfo is missing",
                       [&, damaged] { return TIoModule::DocumentExists(damaged); }});
    } else {
        Result directory = run(host, {"open", Docs.Dir.Path()});
        EXPECT_EQ(directory.exitCode, 3) << directory.output;
        const std::string corrupt = Docs.Dir.File("Corrupt.db");
        // The text is longer than the 100 bytes of an SQLite header. An empty file would not do,
        // since SQLite takes one as a new database.
        const std::string garbage = "this is not a document\x01\x02\x03" + std::string(600, 'x');
        std::ofstream(corrupt, std::ios::binary) << garbage;
        bad.push_back({corrupt, "not a BaseInfo document",
                       [corrupt, garbage] { return readFile(corrupt) == garbage; }});
    }
    for (const Bad& b : bad) {
        Result r = run(host, {"open", b.Name});
        EXPECT_EQ(r.exitCode, 3) << r.output;
        EXPECT_TRUE(r.has("cannot open document \"" + b.Name + "\": " + b.Text)) << r.output;
        // Said once, not once by the host and again by the data package.
        EXPECT_EQ(r.output.find("cannot open document"), r.output.rfind("cannot open document"))
            << r.output;
        EXPECT_TRUE(b.LeftAlone()) << b.Name;
    }

    // Restricted to files, since the case works by taking away the file's permissions.
    if (!OnServer() && geteuid() != 0) {  // root reads any file
        const std::string locked = EmptyDocument("Locked");
        fs::permissions(locked, fs::perms::none);
        Result unreadable = run(host, {"open", locked});
        EXPECT_EQ(unreadable.exitCode, 3) << unreadable.output;
        fs::permissions(locked, fs::perms::owner_all);
    }
}

TEST_P(HostCommands, NewBuildsTheDocumentFromTemplateWizardAndSource) {
    const std::string doc = Docs.Name("Made");
    Result r = MakeDocument(doc);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.has("created " + doc + " (unit project, ")) << r.output;
    // The two entries are the bill's, counted after the build, so a description whose bill was
    // skipped would fail here even with exit code 0.
    EXPECT_TRUE(r.has(", 2 bill items)")) << r.output;

    struct Case {
        const char* Code;
        const char* Group;
        const char* Value;
    };
    const Case cases[] = {
        {"YSMC", "", "测试单位工程"},      // wizard query 1
        {"YSBH", "", "T-001"},             // query 2
        {"DQLB", "1", "二类地区"},         // query 14, into group 1
        {"WJCJSJ", "", "2024年05月06日"},  // query 10 as a date
        {"BZDW", "", "测试编制单位"},      // the description's items
        {"JZMJ", "", "3"},
        {"QualityPromise", "", "合格"},  // the template's content
        {"JZGMDW", "", "km"},
    };
    // Each value is read back through a separate run of the host, so it must have been stored in
    // the document and not just held by the run that built it.
    for (const Case& c : cases) EXPECT_EQ(Get(doc, c.Code, c.Group), c.Value) << c.Code;

    // Every item of the template is there, with its name.
    bool listed = false;
    for (const auto& row : listItems(doc))
        if (row[0] == "1" && row[1] == "BZDW" && row[2] == "编制单位" && row[3] == "测试编制单位")
            listed = true;
    EXPECT_TRUE(listed);

    // An existing document is never replaced.
    ASSERT_EQ(run(host(), {"set", doc, "BZDW", "改过的单位"}).exitCode, 0);
    // Taken after the edit and before the second build. The edit matters: a document rebuilt from
    // the same description would hold 测试编制单位 again, so 改过的单位 proves that nothing was replaced. For
    // files the bytes are compared as well.
    const std::string before = OnServer() ? std::string() : readFile(doc);
    Result again = MakeDocument(doc);
    EXPECT_EQ(again.exitCode, 3) << again.output;
    EXPECT_TRUE(again.has("document exists: " + doc)) << again.output;
    EXPECT_EQ(Get(doc, "BZDW"), "改过的单位");
    if (!OnServer()) {
        EXPECT_EQ(readFile(doc), before);
    }
}

TEST_P(HostCommands, SetGetAndCheckRoundTripThroughThePlugin) {
    const std::string doc = Made();

    Result set = run(host(), {"set", doc, "BZDW", "另一单位"});
    EXPECT_EQ(set.exitCode, 0) << set.output;
    EXPECT_TRUE(set.has("BZDW = 另一单位")) << set.output;
    EXPECT_EQ(Get(doc, "BZDW"), "另一单位");
    EXPECT_EQ(run(host(), {"set", doc, "DQLB", "四类地区", "1"}).exitCode, 0);
    EXPECT_EQ(Get(doc, "DQLB", "1"), "四类地区");
    // The signer codes stand for the items of the compile status ("标底": ZJZXBZR).
    EXPECT_EQ(run(host(), {"set", doc, "ZJZXBZR", "王五"}).exitCode, 0);
    // Written under one code and read under another: the value must have gone to the item that the
    // signer code stands for.
    EXPECT_EQ(Get(doc, "DQBZR"), "王五");

    // Tender check: the report names the missing items; filling them makes it pass.
    Result missing = run(host(), {"check", doc, "1"});
    EXPECT_EQ(missing.exitCode, 7) << missing.output;
    EXPECT_TRUE(missing.has("存在未填写的必填项!")) << missing.output;
    EXPECT_TRUE(missing.has("请返回界面完成填写")) << missing.output;
    // The report names items by their display name, while set needs a code and a group, so the
    // list is used to translate. A row with the name 编制单位 is filled when the report holds
    // 必填项：[编制单位]未填写！. Rows without a code are passed over because set refuses an empty one.
    int filled = 0;
    for (const auto& row : listItems(doc)) {
        if (row[1].empty() || !missing.has("必填项：[" + row[2] + "]未填写！")) continue;
        Result r = run(host(), {"set", doc, row[1], "已填写", row[0]});
        EXPECT_EQ(r.exitCode, 0) << row[1] << ": " << r.output;
        ++filled;
    }
    // Without this a change in the report's wording would match no row, and the loop would pass
    // without having filled anything.
    EXPECT_GT(filled, 0);
    Result passed = run(host(), {"check", doc, "1"});
    EXPECT_EQ(passed.exitCode, 0) << passed.output;
    EXPECT_TRUE(passed.has("检测通过!")) << passed.output;

    // Without a mask the compile status decides ("标底": project characteristics).
    EXPECT_EQ(run(host(), {"set", doc, "JZMJ", "0"}).exitCode, 0);
    Result status = run(host(), {"check", doc});
    EXPECT_EQ(status.exitCode, 7) << status.output;
    EXPECT_TRUE(status.has("[工程特征信息]存在未填写的必填项!")) << status.output;
}

TEST_P(HostCommands, SetSavesAsTheWindowDoesRefreshingTheCalculationRows) {
    // The save refreshes the calculation items from the cost summary, through their tree:
    // a calculation item (措施项目费) holds its amount again, whatever was typed.
    const std::string doc = Made();
    const std::string amount = Get(doc, "QSF", "3");
    // The amount must differ from the number typed below, or the test could not tell a refreshed
    // value from a stored one.
    ASSERT_NE(amount, "999");
    Result set = run(host(), {"set", doc, "QSF", "999", "3"});
    EXPECT_EQ(set.exitCode, 0) << set.output;
    // set prints what the document holds after the save, not what it was given, so the user sees
    // at once that the typed 999 did not stay.
    EXPECT_TRUE(set.has("QSF = " + amount + "\n")) << set.output;
    EXPECT_EQ(Get(doc, "QSF", "3"), amount);
}

TEST_P(HostCommands, BadInputIsRefusedClearly) {
    const std::string d = Made();
    // Counted before the refused calls, to compare with the count after them. It shows that set
    // with an unknown code reports an error and does not add the item.
    const size_t items = listItems(d).size();
    const std::string none = Docs.Name("None");
    const std::string bad = Docs.Dir.Write("bad.json", "{\"wizard\": ");
    const std::string noSource = Docs.Dir.File("none.json");
    struct Case {
        std::vector<std::string> Args;
        int Exit;
        const char* Text;
    };
    // The exit codes tell a script what to correct: 1 for the arguments, 3 for the document, 5 for
    // an item the document lacks, 6 for the description. Cases with wrong arguments that name a
    // document use an existing one, so the argument is what gets reported. A code of blanks counts
    // as empty.
    const Case cases[] = {
        {{"get"}, 1, "wrong arguments for get"},
        {{"set", d, "BZDW"}, 1, "wrong arguments for set"},
        {{"list"}, 1, "wrong arguments for list"},
        {{"new", bad}, 1, "wrong arguments for new"},
        {{"check", d, "abc"}, 1, "MASK must be an integer, not \"abc\""},
        {{"get", d, "YSMC", "x1"}, 1, "GROUP must be an integer"},
        {{"show", d, "--seconds", "abc"}, 1, "SECONDS must be an integer, not \"abc\""},
        {{"show", d, "--seconds", ""}, 1, "SECONDS must be an integer"},
        {{"show", d, "--seconds"}, 1, "wrong arguments for show"},
        {{"show", d, "--seconds", "-5"}, 1, "--seconds takes 0 or more seconds, not -5"},
        {{"get", d, ""}, 1, "CODE is empty"},
        {{"get", d, " ", "1"}, 1, "CODE is empty"},
        {{"set", d, "BZDW", "x", "2y"}, 1, "GROUP must be an integer"},
        {{"demo", d}, 1, "demo needs --out FOLDER"},
        {{"demo", d, "--out"}, 1, "wrong arguments for demo"},
        {{"get", none, "YSMC"}, 3, "document not found: "},
        {{"list", none}, 3, "document not found: "},
        {{"check", none}, 3, "document not found: "},
        {{"demo", none, "--out", Docs.Dir.Path()}, 3, "document not found: "},
        {{"get", d, "NOSUCH"}, 5, "no item \"NOSUCH\" in "},
        {{"get", d, "YSMC", "9"}, 5, "no item \"YSMC\" in group 9"},
        {{"set", d, "NOSUCH", "x"}, 5, "no item \"NOSUCH\""},
        {{"new", noSource, none}, 6, "file not found"},
        {{"new", bad, none}, 6, "not valid JSON"},
    };
    for (const Case& c : cases) {
        Result r = run(host(), c.Args);
        EXPECT_EQ(r.exitCode, c.Exit) << c.Args[0] << ": " << r.output;
        EXPECT_TRUE(r.has(c.Text)) << c.Args[0] << ": " << r.output;
    }
    // The same name is used for reading an absent document and for builds that fail, so one check
    // covers both kinds.
    EXPECT_FALSE(TIoModule::DocumentExists(none))
        << "no command makes a document it was not asked to";
    EXPECT_EQ(listItems(d).size(), items) << "a refused set or get adds no item";
}

TEST_P(HostCommands, NewThatFailsLeavesNoDocument) {
    struct Case {
        std::string Source;
        int Exit;
        const char* Text;
    };
    // The first two descriptions are well formed and ask for an item the document does not have,
    // which ends with 5. The rest are refused for what the description itself says and end with 6.
    // Neither may leave the target behind, however far the build had come.
    const Case cases[] = {
        {unitSource(R"(, {"code": "NOSUCH", "value": "x"})"), 5,
         "the document has no item \"NOSUCH\" to write"},
        {unitSource(R"(, {"code": "BZDW", "group": 7, "value": "x"})"), 5, "in group 7"},
        {R"({"projectGroup": "../Other.db"})", 6, "\"projectGroup\" must be a file name"},
        {R"({"bill": [{"name": "x", "kind": "one"}]})", 6, "\"kind\" must be an integer"},
        // What the reader would change silently, and a compile description from elsewhere.
        {R"({"kind": "unit", "kind": "group"})", 6, "the key \"kind\" is given twice"},
        {R"({"items": [{"code": "BZDW", "value": "a\u0000b"}]})", 6, "a NUL character"},
        {R"({"items": [{"code": "BZDW", "value": "\udc00"}]})", 6, "a lone low surrogate"},
        {R"({"description": "/etc/passwd"})", 6, "must be a file name relative"},
        {R"({"description": "../source.json"})", 6, "must not leave the description's folder"},
    };
    for (const Case& c : cases) {
        const std::string doc = Docs.Name("Made");
        Result r = MakeDocument(doc, c.Source);
        EXPECT_EQ(r.exitCode, c.Exit) << r.output;
        EXPECT_TRUE(r.has(c.Text)) << r.output;
        EXPECT_FALSE(TIoModule::DocumentExists(doc)) << r.output;
        // An SQLite log left beside the target would be taken for the log of the next document
        // made under that name.
        EXPECT_FALSE(TIoModule::DocumentExists(doc + "-wal"));
    }
}

TEST_P(HostCommands, DemoShowsWhatReachedTheOtherModulesAndLeavesTheSample) {
    const fs::path sample = binDir() / "Samples" / "Sample.db";
    ASSERT_TRUE(fs::exists(sample)) << "the build makes the sample documents";
    // Kept to show at the end that the build's own sample, which other tests copy from, is
    // unchanged byte for byte.
    const std::string sampleBytes = readFile(sample);
    // On the server the sample goes there first, with its project group beside it.
    std::string document = sample.string();
    std::string group = "SampleGroup.db";
    if (OnServer()) {
        const Sample copied = CopySample();
        document = copied.Unit;
        group = copied.GroupName;
    }
    // Read from the document the demonstration is given, because the run changes this very value
    // in its copy.
    const std::string regionBefore = Get(document, "DQLB", "1");
    // The working copy is a file for both stores: a server document is brought into the output
    // folder under its own name with .db added, while the sample file keeps its name.
    const fs::path copy =
        Docs.Dir.Path() /
        fs::path(OnServer() ? TStoreDocs::DocumentOf(document) + ".db" : std::string("Sample.db"));
    const fs::path out = Docs.Dir.Path();
    // The second round writes into the folder the first one filled. It must again report 一类地区
    // before the change; a run that went on with the earlier copy would start from 二类地区.
    for (int round = 0; round < 2; ++round) {
        Result r = run(host(), {"demo", document, "--out", out.string()});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        for (const char* text :
             {"预算名称 (YSMC): G15沈海高速公路XX段改扩建工程第一合同段", "标段 (BD): 第一合同段",
              "检测通过!", "before: 一类地区", "after: 二类地区",
              "module 120 received SetRegionClass(2)", "module 122 received SetRegionClass(2)",
              "document registry received DocumentChanged(-2)",
              "module 10101 received GetBillLibraries()"})
            EXPECT_TRUE(r.has(text)) << "round " << round << ", " << text << "\n" << r.output;
        EXPECT_TRUE(r.has("document: " + copy.string() + " (copy of " + document + ")"))
            << r.output;
        const std::string report = readFile(out / "demo.txt");
        // Checked before the comparison with the printed text, because an empty demo.txt would be
        // found in any output.
        EXPECT_NE(report.find("module 120 received SetRegionClass(2)"), std::string::npos);
        EXPECT_TRUE(r.has(report)) << "demo.txt holds what was printed";
    }
    // Every page of the window as a picture.
    for (const char* page :
         {"page0-budget.png", "page1-description.png", "page2-characteristics.png",
          "page3-calculation.png", "page4-indicators.png", "page6-filing.png"}) {
        const std::string png = readFile(out / page);
        // A picture that was not written reads as an empty string and fails here. The four bytes
        // below are the start of the PNG signature, 0x89 followed by the letters.
        EXPECT_GT(png.size(), 1000u) << page;
        EXPECT_EQ(png.substr(0, 4), "\x89PNG") << page;
    }
    // The sample's compile description came from its RTF file.
    {
        // The block ends the use of the copy before the remaining checks.
        auto made = TIoModule::OpenDocument(copy.string());
        TBaseInfoTable* table = made->BaseInfoTable();
        ASSERT_TRUE(table->Open());
        // Locate moves the table to the matching row, and GetCurObject then returns that row's
        // object, so the order of the two calls matters.
        ASSERT_TRUE(table->Locate("Code", TFieldValue{std::string("BZXX")}));
        auto* item = dynamic_cast<TBaseInfo*>(table->GetCurObject());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Blob.AsString().substr(0, 5), "{\\rtf");
    }
    // The demonstration worked on a copy.
    EXPECT_EQ(readFile(sample), sampleBytes);
    EXPECT_EQ(Get(document, "DQLB", "1"), regionBefore);
    // A unit names its group by file name beside it, so a copied unit without its group could not
    // find it in the new folder.
    EXPECT_TRUE(fs::exists(out / group)) << "the group is copied with its unit";
}

TEST_P(HostCommands, AUnitFindsItsProjectGroupBesideIt) {
    const Sample sample = CopySample();
    Result opened = run(host(), {"open", sample.Unit});
    EXPECT_EQ(opened.exitCode, 0) << opened.output;
    // The unit stores the short name, but the host prints the full one, which shows where it was
    // resolved to.
    EXPECT_TRUE(opened.has("project group: " + sample.Group + "\n")) << opened.output;
    // The unit's region class is the group's: it is changed there, not in the unit.
    Result refused = run(host(), {"set", sample.Unit, "DQLB", "三类地区", "1"});
    // The refusal has its own exit code, 11, and names the document to change instead. The same
    // value is then accepted when it is set in the group.
    EXPECT_EQ(refused.exitCode, 11) << refused.output;
    EXPECT_TRUE(
        refused.has("follows its project group; change it in the group's document " + sample.Group))
        << refused.output;
    EXPECT_EQ(run(host(), {"set", sample.Group, "DQLB", "三类地区", "1"}).exitCode, 0);

    // A group that is not there, and a name that would reach outside the folder or database.
    for (const std::string& name : {std::string("NoSuchGroup.db"), std::string("../Other.db")}) {
        NameGroup(sample.Unit, name);
        Result alone = run(host(), {"open", sample.Unit});
        EXPECT_EQ(alone.exitCode, 0) << alone.output;
        EXPECT_FALSE(alone.has("project group: ")) << alone.output;
        EXPECT_TRUE(alone.has("note: project group")) << alone.output;
    }
}

// A new unit naming its project group finds the group beside the document it becomes, also
// when it is built elsewhere and copied to the server.
TEST_P(HostCommands, NewFindsTheProjectGroupItNamesBesideTheNewDocument) {
    const std::string group = Docs.Name("Group");
    ASSERT_EQ(
        run(host(), {"copy", (binDir() / "Samples" / "SampleGroup.db").string(), group}).exitCode,
        0);
    std::string source = unitSource();
    // The last closing brace ends the outermost object, so the text put before it becomes one more
    // top-level key. The leading comma relies on the description already having other keys.
    source.insert(source.rfind('}'), ", \"projectGroup\": \"" + TIoModule::OwnName(group) + "\"");
    const std::string unit = Docs.Name("Unit");
    Result made = MakeDocument(unit, source);
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // The note would mean that the group was looked for in the wrong place while the unit was
    // being built. The open below then shows that the finished unit finds it too.
    EXPECT_FALSE(made.has("note: project group")) << made.output;
    Result opened = run(host(), {"open", unit});
    EXPECT_TRUE(opened.has("project group: " + group + "\n")) << opened.output;
}
