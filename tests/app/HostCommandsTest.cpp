// Runs the built baseinfo-host as a user would and checks its answers and exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/IoModule.h"
#include "tests/app/HostRun.h"

namespace fs = std::filesystem;
using hostrun::binDir;
using hostrun::host;
using hostrun::NewDocument;
using hostrun::Result;
using hostrun::run;
using hostrun::unitSource;

namespace {

// A folder holding a copy of the host and the libraries it links, with a chosen
// plug-in (or none) as libBaseInfo.so.
class Installation {
public:
    explicit Installation(const fs::path& plugin = {}) {
        Dir = fs::temp_directory_path() /
              ("app_test_" + std::to_string(getpid()) + "_" + std::to_string(Counter++));
        fs::create_directories(Dir);
        fs::copy_file(binDir() / "baseinfo-host", Host());
        for (const auto& entry : fs::directory_iterator(binDir())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".so") == std::string::npos || name == "libBaseInfo.so") continue;
            fs::create_symlink(entry.path(), Dir / name);
        }
        if (!plugin.empty()) fs::copy_file(plugin, Dir / "libBaseInfo.so");
    }
    ~Installation() { fs::remove_all(Dir); }
    fs::path Host() const { return Dir / "baseinfo-host"; }
    fs::path Dir;
    static inline int Counter = 0;
};

fs::path fakePlugin(const std::string& name) {
    return fs::path(FAKE_PLUGIN_DIR) / ("lib" + name + ".so");
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A valid, empty document in its own folder.
class Document {
public:
    Document() {
        Dir = fs::temp_directory_path() /
              ("app_doc_" + std::to_string(getpid()) + "_" + std::to_string(Counter++));
        fs::create_directories(Dir);
        Path = Dir / "Project.db";
        TIoModule::OpenDocument(Path.string(), true);
    }
    ~Document() { fs::remove_all(Dir); }
    fs::path Dir, Path;
    static inline int Counter = 0;
};

}  // namespace

TEST(HostCommands, InfoPrintsTheDescriptor) {
    Result r = run(binDir() / "baseinfo-host", {"info"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.has("id: 110\n")) << r.output;
    EXPECT_TRUE(r.has("display name: 工程信息模块\n")) << r.output;
    EXPECT_TRUE(r.has("entry name: GetInstMod\n")) << r.output;
}

TEST(HostCommands, UsageAndWrongArguments) {
    const fs::path host = binDir() / "baseinfo-host";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* text;
    };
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

TEST(HostCommands, OpenRunsTheModuleOnADocument) {
    Document doc;
    Result r = run(binDir() / "baseinfo-host", {"open", doc.Path.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.has("document: " + doc.Path.string())) << r.output;
    EXPECT_TRUE(r.has("InitModule: true")) << r.output;
    EXPECT_TRUE(r.has("OpenModule: ")) << r.output;
    EXPECT_TRUE(r.has("CloseModule: true")) << r.output;
}

TEST(HostCommands, ShowRunsTheWindowUntilItEndsThenSavesAndCloses) {
    Document doc;
    Result r = run(binDir() / "baseinfo-host", {"show", doc.Path.string(), "--seconds", "0"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.has("closed " + doc.Path.string())) << r.output;
    Result wrong = run(binDir() / "baseinfo-host", {"show", doc.Path.string(), "--for", "1"});
    EXPECT_EQ(wrong.exitCode, 1) << wrong.output;
}

TEST(HostCommands, MissingPluginIsReportedByPath) {
    Installation install;
    Document doc;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info"}, {"open", doc.Path.string()}}) {
        Result r = run(install.Host(), args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_TRUE(r.has("plug-in not found: " + (install.Dir / "libBaseInfo.so").string()))
            << r.output;
    }
}

TEST(HostCommands, PluginThatDoesNotFitIsRefusedBeforeItsEntryRuns) {
    struct Case {
        const char* plugin;
        const char* text;
    };
    const Case cases[] = {
        {"fake_no_entry", "lacks the export \"GetInstMod\""},
        {"fake_no_version", "lacks the export \"BaseInfoInterfaceVersion\""},
        {"fake_bad_entry_name", "lacks the export \"CreateSomething\""},
        {"fake_other_version", "was built for interface version"},
    };
    Document doc;
    for (const Case& c : cases) {
        Installation install(fakePlugin(c.plugin));
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"info"}, {"open", doc.Path.string()}}) {
            Result r = run(install.Host(), args);
            // The fakes' entry aborts: a signal here means the host called it.
            EXPECT_EQ(r.exitCode, 2) << c.plugin << ": " << r.output;
            EXPECT_TRUE(r.has(c.text)) << c.plugin << ": " << r.output;
        }
    }
}

TEST(HostCommands, UnusableDocumentsAreReportedAndLeftAlone) {
    const fs::path host = binDir() / "baseinfo-host";
    Document folder;  // a folder for the bad files

    Result missing = run(host, {"open", (folder.Dir / "None.db").string()});
    EXPECT_EQ(missing.exitCode, 3) << missing.output;
    EXPECT_TRUE(missing.has("document not found: ")) << missing.output;
    EXPECT_FALSE(fs::exists(folder.Dir / "None.db")) << "opening never creates a document";

    Result directory = run(host, {"open", folder.Dir.string()});
    EXPECT_EQ(directory.exitCode, 3) << directory.output;

    const fs::path corrupt = folder.Dir / "Corrupt.db";
    const std::string garbage = "this is not a document\x01\x02\x03" + std::string(600, 'x');
    std::ofstream(corrupt, std::ios::binary) << garbage;
    Result bad = run(host, {"open", corrupt.string()});
    EXPECT_EQ(bad.exitCode, 3) << bad.output;
    EXPECT_TRUE(
        bad.has("cannot open document \"" + corrupt.string() + "\": not a BaseInfo document"))
        << bad.output;
    // Said once, not once by the host and again by the data package.
    EXPECT_EQ(bad.output.find("cannot open document"), bad.output.rfind("cannot open document"))
        << bad.output;
    EXPECT_EQ(readFile(corrupt), garbage);

    if (geteuid() != 0) {  // root reads any file
        const fs::path locked = folder.Dir / "Locked.db";
        fs::copy_file(folder.Path, locked);
        fs::permissions(locked, fs::perms::none);
        Result unreadable = run(host, {"open", locked.string()});
        EXPECT_EQ(unreadable.exitCode, 3) << unreadable.output;
        fs::permissions(locked, fs::perms::owner_all);
    }
}

namespace {

// The lines of `list` as group, code, name, content.
std::vector<std::vector<std::string>> listItems(const fs::path& document) {
    Result r = run(host(), {"list", document.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        size_t start = 0, tab;
        while ((tab = line.find('\t', start)) != std::string::npos) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(line.substr(start));
        if (fields.size() == 4) rows.push_back(fields);
    }
    return rows;
}

}  // namespace

TEST(HostCommands, NewBuildsTheDocumentFromTemplateWizardAndSource) {
    NewDocument doc;
    Result r = doc.create();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.has("created " + doc.Path.string() + " (unit project, ")) << r.output;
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
    for (const Case& c : cases) EXPECT_EQ(doc.get(c.Code, c.Group), c.Value) << c.Code;

    // Every item of the template is there, with its name.
    bool listed = false;
    for (const auto& row : listItems(doc.Path))
        if (row[0] == "1" && row[1] == "BZDW" && row[2] == "编制单位" && row[3] == "测试编制单位")
            listed = true;
    EXPECT_TRUE(listed);

    // An existing document is never replaced.
    const std::string before = readFile(doc.Path);
    Result again = doc.create();
    EXPECT_EQ(again.exitCode, 3) << again.output;
    EXPECT_TRUE(again.has("document exists: " + doc.Path.string())) << again.output;
    EXPECT_EQ(readFile(doc.Path), before);
}

TEST(HostCommands, SetGetAndCheckRoundTripThroughThePlugin) {
    NewDocument doc;
    ASSERT_EQ(doc.create().exitCode, 0);

    Result set = run(host(), {"set", doc.Path.string(), "BZDW", "另一单位"});
    EXPECT_EQ(set.exitCode, 0) << set.output;
    EXPECT_TRUE(set.has("BZDW = 另一单位")) << set.output;
    EXPECT_EQ(doc.get("BZDW"), "另一单位");
    EXPECT_EQ(run(host(), {"set", doc.Path.string(), "DQLB", "四类地区", "1"}).exitCode, 0);
    EXPECT_EQ(doc.get("DQLB", "1"), "四类地区");
    // The signer codes stand for the items of the compile status ("标底": ZJZXBZR).
    EXPECT_EQ(run(host(), {"set", doc.Path.string(), "ZJZXBZR", "王五"}).exitCode, 0);
    EXPECT_EQ(doc.get("DQBZR"), "王五");

    // Tender check: the report names the missing items; filling them makes it pass.
    Result missing = run(host(), {"check", doc.Path.string(), "1"});
    EXPECT_EQ(missing.exitCode, 7) << missing.output;
    EXPECT_TRUE(missing.has("存在未填写的必填项!")) << missing.output;
    EXPECT_TRUE(missing.has("请返回界面完成填写")) << missing.output;
    int filled = 0;
    for (const auto& row : listItems(doc.Path)) {
        if (row[1].empty() || !missing.has("必填项：[" + row[2] + "]未填写！")) continue;
        Result r = run(host(), {"set", doc.Path.string(), row[1], "已填写", row[0]});
        EXPECT_EQ(r.exitCode, 0) << row[1] << ": " << r.output;
        ++filled;
    }
    EXPECT_GT(filled, 0);
    Result passed = run(host(), {"check", doc.Path.string(), "1"});
    EXPECT_EQ(passed.exitCode, 0) << passed.output;
    EXPECT_TRUE(passed.has("检测通过!")) << passed.output;

    // Without a mask the compile status decides ("标底": project characteristics).
    EXPECT_EQ(run(host(), {"set", doc.Path.string(), "JZMJ", "0"}).exitCode, 0);
    Result status = run(host(), {"check", doc.Path.string()});
    EXPECT_EQ(status.exitCode, 7) << status.output;
    EXPECT_TRUE(status.has("[工程特征信息]存在未填写的必填项!")) << status.output;
}

TEST(HostCommands, BadInputIsRefusedClearly) {
    NewDocument doc;
    ASSERT_EQ(doc.create().exitCode, 0);
    const size_t items = listItems(doc.Path).size();
    const std::string d = doc.Path.string();
    const std::string none = (doc.Dir / "None.db").string();
    const std::string bad = (doc.Dir / "bad.json").string();
    std::ofstream(bad) << "{\"wizard\": ";
    struct Case {
        std::vector<std::string> Args;
        int Exit;
        const char* Text;
    };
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
        {{"set", d, "BZDW", "x", "2y"}, 1, "GROUP must be an integer"},
        {{"demo", d}, 1, "demo needs --out FOLDER"},
        {{"demo", d, "--out"}, 1, "wrong arguments for demo"},
        {{"get", none, "YSMC"}, 3, "document not found: "},
        {{"list", none}, 3, "document not found: "},
        {{"check", none}, 3, "document not found: "},
        {{"demo", none, "--out", doc.Dir.string()}, 3, "document not found: "},
        {{"get", d, "NOSUCH"}, 5, "no item \"NOSUCH\" in "},
        {{"get", d, "YSMC", "9"}, 5, "no item \"YSMC\" in group 9"},
        {{"set", d, "NOSUCH", "x"}, 5, "no item \"NOSUCH\""},
        {{"new", (doc.Dir / "none.json").string(), none}, 6, "source not found: "},
        {{"new", bad, none}, 6, "not valid JSON"},
    };
    for (const Case& c : cases) {
        Result r = run(host(), c.Args);
        EXPECT_EQ(r.exitCode, c.Exit) << c.Args[0] << ": " << r.output;
        EXPECT_TRUE(r.has(c.Text)) << c.Args[0] << ": " << r.output;
    }
    EXPECT_FALSE(fs::exists(none)) << "no command makes a document it was not asked to";
    EXPECT_EQ(listItems(doc.Path).size(), items) << "a refused set or get adds no item";
}

TEST(HostCommands, NewThatFailsLeavesNoDocument) {
    struct Case {
        std::string Source;
        int Exit;
        const char* Text;
    };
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
        NewDocument doc(c.Source);
        Result r = doc.create();
        EXPECT_EQ(r.exitCode, c.Exit) << r.output;
        EXPECT_TRUE(r.has(c.Text)) << r.output;
        EXPECT_FALSE(fs::exists(doc.Path)) << r.output;
        EXPECT_FALSE(fs::exists(doc.Path.string() + "-wal"));
    }
}

TEST(HostCommands, DemoShowsWhatReachedTheOtherModulesAndLeavesTheSample) {
    const fs::path sample = binDir() / "Samples" / "Sample.db";
    ASSERT_TRUE(fs::exists(sample)) << "the build makes the sample documents";
    const std::string sampleBytes = readFile(sample);
    NewDocument out;  // for its folder
    for (int round = 0; round < 2; ++round) {
        Result r = run(host(), {"demo", sample.string(), "--out", out.Dir.string()});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        for (const char* text :
             {"预算名称 (YSMC): G15沈海高速公路XX段改扩建工程第一合同段", "标段 (BD): 第一合同段",
              "检测通过!", "before: 一类地区", "after: 二类地区",
              "module 120 received SetRegionClass(2)", "module 122 received SetRegionClass(2)",
              "document registry received DocumentChanged(-2)",
              "module 10101 received GetBillLibraries()"})
            EXPECT_TRUE(r.has(text)) << "round " << round << ", " << text << "\n" << r.output;
        const std::string report = readFile(out.Dir / "demo.txt");
        EXPECT_NE(report.find("module 120 received SetRegionClass(2)"), std::string::npos);
        EXPECT_TRUE(r.has(report)) << "demo.txt holds what was printed";
    }
    // Every page of the window as a picture.
    for (const char* page :
         {"page0-budget.png", "page1-description.png", "page2-characteristics.png",
          "page3-calculation.png", "page4-indicators.png", "page6-filing.png"}) {
        const std::string png = readFile(out.Dir / page);
        EXPECT_GT(png.size(), 1000u) << page;
        EXPECT_EQ(png.substr(0, 4), "\x89PNG") << page;
    }
    // The sample's compile description came from its RTF file.
    {
        auto copy = TIoModule::OpenDocument((out.Dir / "Sample.db").string());
        TBaseInfoTable* table = copy->BaseInfoTable();
        ASSERT_TRUE(table->Open());
        ASSERT_TRUE(table->Locate("Code", TFieldValue{std::string("BZXX")}));
        auto* item = dynamic_cast<TBaseInfo*>(table->GetCurObject());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Blob.AsString().substr(0, 5), "{\\rtf");
    }
    // The demonstration worked on a copy.
    EXPECT_EQ(readFile(sample), sampleBytes);
    EXPECT_TRUE(fs::exists(out.Dir / "SampleGroup.db")) << "the group is copied with its unit";
}
