// One document, several programs: real host processes writing and reading one document at
// once, a window's hold, a document this program may not write, and a new document killed
// while it is made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/HostRun.h"

namespace fs = std::filesystem;
using namespace hostrun;

namespace {

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first line of a get, or "" when it failed.
std::string getValue(const fs::path& document, const std::string& code) {
    const Result r = run(host(), {"get", document.string(), code});
    return r.exitCode == 0 ? r.output.substr(0, r.output.find('\n')) : std::string();
}

// The number behind the prefix of "<prefix><n>"; -1 for anything else.
int indexOf(const std::string& value, const std::string& prefix) {
    if (value.compare(0, prefix.size(), prefix) != 0) return -1;
    return std::atoi(value.c_str() + prefix.size());
}

// Everything a loop saw: the values read, and the writes reported done.
struct Loop {
    std::vector<int> Read;
    int LastWritten = 0;
    std::vector<std::string> Failures;
};

// Writes "<prefix>1" ... "<prefix>n" into code, and after each write reads the other code.
void writeLoop(const fs::path& document, const std::string& code, const std::string& prefix, int n,
               const std::string& otherCode, const std::string& otherPrefix, Loop& loop) {
    for (int i = 1; i <= n; ++i) {
        const std::string value = prefix + std::to_string(i);
        const Result r = run(host(), {"set", document.string(), code, value});
        if (r.exitCode == 0 && r.has(code + " = " + value))
            loop.LastWritten = i;
        else
            loop.Failures.push_back(r.output);
        if (!otherCode.empty())
            loop.Read.push_back(indexOf(getValue(document, otherCode), otherPrefix));
    }
}

// Reads code n times; a failed read counts as -2.
void readLoop(const fs::path& document, const std::string& code, const std::string& prefix, int n,
              Loop& loop) {
    for (int i = 0; i < n; ++i) {
        const Result r = run(host(), {"get", document.string(), code});
        loop.Read.push_back(
            r.exitCode == 0 ? indexOf(r.output.substr(0, r.output.find('\n')), prefix) : -2);
    }
}

// A committed write is never undone by another program: what a loop reads of the other's
// code only ever moves on.
void expectOnlyForward(const std::vector<int>& read, const std::string& what) {
    for (size_t i = 1; i < read.size(); ++i)
        EXPECT_GE(read[i], read[i - 1]) << what << " went back at read " << i;
}

TEST(SharedDocument, TwoWritersLoseNoCommittedWrite) {
    NewDocument doc;
    ASSERT_EQ(doc.create().exitCode, 0);
    const int n = 15;
    Loop a, b;
    std::thread first([&] { writeLoop(doc.Path, "BZDW", "a", n, "ZJZXBZR", "b", a); });
    std::thread second([&] { writeLoop(doc.Path, "ZJZXBZR", "b", n, "BZDW", "a", b); });
    first.join();
    second.join();
    EXPECT_TRUE(a.Failures.empty()) << a.Failures.front();
    EXPECT_TRUE(b.Failures.empty()) << b.Failures.front();
    expectOnlyForward(a.Read, "ZJZXBZR");
    expectOnlyForward(b.Read, "BZDW");
    EXPECT_EQ(doc.get("BZDW"), "a" + std::to_string(a.LastWritten));
    EXPECT_EQ(doc.get("ZJZXBZR"), "b" + std::to_string(b.LastWritten));
}

// The host in a folder of its own whose unit template also carries many characteristics
// that a document with characteristics skips: reading the template takes a while, which
// widens the time between the host's first reading of the document and its merge.
class SlowTemplateInstallation {
public:
    SlowTemplateInstallation() {
        Dir = fs::temp_directory_path() / ("app_slow_" + std::to_string(getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir / "Conf" / "BaseInfo");
        fs::copy_file(binDir() / "baseinfo-host", Dir / "baseinfo-host");
        for (const auto& entry : fs::directory_iterator(binDir()))
            if (entry.path().extension() == ".so" || entry.path().extension() == ".dll" ||
                entry.path().extension() == ".Dll" || entry.path().filename() == "ModIndex.INI")
                fs::create_symlink(entry.path(), Dir / entry.path().filename());
        for (const char* file : {"GlobalOption.Ini", "Wizard.Ini", "TollCharge.Data"})
            fs::create_symlink(binDir() / "Conf" / file, Dir / "Conf" / file);
        std::string data = bytesOf(binDir() / "Conf" / "BaseInfo" / "Info.Data");
        uint32_t count = 0;
        std::memcpy(&count, data.data(), 4);
        const int extra = 40000;
        for (int i = 0; i < extra; ++i) data += characteristic("X" + std::to_string(i));
        count += extra;
        std::memcpy(data.data(), &count, 4);
        std::ofstream(Dir / "Conf" / "BaseInfo" / "Info.Data", std::ios::binary) << data;
        fs::create_symlink(binDir() / "Conf" / "BaseInfo" / "GroupInfo.Data",
                           Dir / "Conf" / "BaseInfo" / "GroupInfo.Data");
    }
    ~SlowTemplateInstallation() { fs::remove_all(Dir); }
    fs::path Host() const { return Dir / "baseinfo-host"; }

private:
    // A template record in the file's form: texts with their length, integers of 4 bytes.
    static std::string characteristic(const std::string& code) {
        std::string record;
        const auto number = [&](uint32_t value) {
            record.append(reinterpret_cast<char*>(&value), 4);
        };
        const auto text = [&](const std::string& t) {
            number(static_cast<uint32_t>(t.size()));
            record += t;
        };
        text("T" + code);                      // ID
        text("-1");                            // PARENTID
        number(1);                             // SEQ
        text(code);                            // Code
        number(2);                             // GroupNo
        for (int i = 0; i < 2; ++i) text("");  // Name, Content
        number(1);                             // Kind
        for (int i = 0; i < 4; ++i) text("");  // ExtValue, Blob, Unit, RECORDID
        number(0);                             // Flag
        return record;
    }
    fs::path Dir;
};

// A writer paused at any moment (as a slow disk or a busy machine pauses it) while another
// program writes: when it goes on, it writes its own item and leaves the other's write.
TEST(SharedDocument, AWriterPausedAnywhereOverwritesNoOtherWrite) {
    NewDocument doc;
    ASSERT_EQ(doc.create().exitCode, 0);
    const std::string d = doc.Path.string();
    SlowTemplateInstallation slow;
    ASSERT_EQ(run(slow.Host(), {"open", d}).exitCode, 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run(slow.Host(), {"set", d, "BZDW", "a"}).exitCode, 0);
    const auto one = std::chrono::steady_clock::now() - start;
    const int points = 10;
    for (int k = 0; k < points; ++k) {
        const std::string mine = "a" + std::to_string(k), theirs = "b" + std::to_string(k);
        Running paused(slow.Host(), {"set", d, "BZDW", mine});
        std::this_thread::sleep_for(one * k / points);
        paused.kill(SIGSTOP);
        Running other(host(), {"set", d, "ZJZXBZR", theirs});
        // The other write ends, or waits for the paused one's transaction.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        paused.kill(SIGCONT);
        const Result first = paused.wait();
        const Result second = other.wait();
        ASSERT_EQ(first.exitCode, 0) << "paused at point " << k << ": " << first.output;
        ASSERT_EQ(second.exitCode, 0) << "paused at point " << k << ": " << second.output;
        EXPECT_EQ(getValue(doc.Path, "BZDW"), mine) << "paused at point " << k;
        EXPECT_EQ(getValue(doc.Path, "ZJZXBZR"), theirs) << "paused at point " << k;
    }
}

TEST(SharedDocument, AReaderBesideAWriterSeesEveryWriteAndNeverAnOlderOne) {
    NewDocument doc;
    ASSERT_EQ(doc.create().exitCode, 0);
    Loop writer, reader;
    std::thread writing([&] { writeLoop(doc.Path, "BZDW", "w", 20, "", "", writer); });
    std::thread reading([&] { readLoop(doc.Path, "BZDW", "w", 30, reader); });
    writing.join();
    reading.join();
    EXPECT_TRUE(writer.Failures.empty()) << writer.Failures.front();
    // A reader never fails for the writer's sake, and sees the writes in order.
    EXPECT_EQ(std::count(reader.Read.begin(), reader.Read.end(), -2), 0);
    expectOnlyForward(reader.Read, "BZDW");
    EXPECT_EQ(doc.get("BZDW"), "w20");
}

TEST(SharedDocument, ReadingLeavesTheDocumentsBytesAsTheyWere) {
    NewDocument doc;
    ASSERT_EQ(doc.create().exitCode, 0);
    std::string before = bytesOf(doc.Path);
    // Each command with the exit it gives on this document (a check finds items missing; the
    // new document has no compile description). They read the document as made, before its
    // first opening for writing, which may still bring it up to date.
    const std::vector<std::pair<std::vector<std::string>, int>> commands = {
        {{"get", doc.Path.string(), "YSMC"}, 0},
        {{"list", doc.Path.string()}, 0},
        {{"check", doc.Path.string()}, 7},
        {{"show", doc.Path.string(), "--read-only", "--seconds", "0"}, 0},
        {{"render", doc.Path.string(), "0", (doc.Dir / "page.png").string()}, 0},
        {{"export", doc.Path.string(), (doc.Dir / "指标.XLS").string()}, 0},
        {{"report", doc.Path.string(), (doc.Dir / "report.pdf").string()}, 0},
        {{"description", "get", doc.Path.string(), (doc.Dir / "d.rtf").string()}, 5},
        {{"template", "save", doc.Path.string(), (doc.Dir / "items.Data").string()}, 0},
    };
    for (const auto& [command, exit] : commands) {
        const Result r = run(host(), command);
        EXPECT_EQ(r.exitCode, exit) << command[0] << ": " << r.output;
        EXPECT_TRUE(bytesOf(doc.Path) == before) << command[0] << " changed the document";
    }
    // Opening for writing writes nothing that is there already.
    ASSERT_EQ(run(host(), {"open", doc.Path.string()}).exitCode, 0);
    before = bytesOf(doc.Path);
    ASSERT_EQ(run(host(), {"open", doc.Path.string()}).exitCode, 0);
    EXPECT_TRUE(bytesOf(doc.Path) == before) << "a second opening for writing changed it";
}

// Waits until the window of a show holds the document (its holder file is there).
bool waitForHolder(const fs::path& document) {
    for (int i = 0; i < 300; ++i) {
        if (fs::exists(document.string() + "-holder")) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(SharedDocument, AWindowHoldsItsDocumentAgainstASecondWindowAndAWrite) {
    NewDocument doc;
    ASSERT_EQ(doc.create().exitCode, 0);
    Running window(host(), {"show", doc.Path.string(), "--seconds", "10"});
    ASSERT_TRUE(waitForHolder(doc.Path));
    const std::string process = "process " + std::to_string(window.pid());

    const Result second = run(host(), {"show", doc.Path.string(), "--seconds", "0"});
    EXPECT_EQ(second.exitCode, 8) << second.output;
    EXPECT_TRUE(second.has("is held by")) << second.output;
    EXPECT_TRUE(second.has(process)) << second.output;
    EXPECT_TRUE(second.has("baseinfo-host show --read-only " + doc.Path.string())) << second.output;

    const Result set = run(host(), {"set", doc.Path.string(), "BZDW", "写入"});
    EXPECT_EQ(set.exitCode, 8) << set.output;
    EXPECT_TRUE(set.has(doc.Path.string() + " is held by")) << set.output;
    EXPECT_TRUE(set.has(process)) << set.output;
    // Every other command that writes the document waits for the window too.
    const std::string rtf = (doc.Dir / "description.rtf").string();
    std::ofstream(rtf) << "{\\rtf1\\ansi x\\par}";
    const std::string templateFile = (doc.Dir / "items.Data").string();
    ASSERT_EQ(run(host(), {"template", "save", doc.Path.string(), templateFile}).exitCode, 0);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"description", "set", doc.Path.string(), rtf},
          std::vector<std::string>{"template", "apply", doc.Path.string(), templateFile}}) {
        const Result r = run(host(), command);
        EXPECT_EQ(r.exitCode, 8) << command[0] << " " << command[1] << ": " << r.output;
        EXPECT_TRUE(r.has("nothing was written")) << r.output;
    }

    // Reading goes on: a get, and a second window read-only.
    EXPECT_EQ(getValue(doc.Path, "BZDW"), "测试编制单位");
    const Result readOnly =
        run(host(), {"show", doc.Path.string(), "--read-only", "--seconds", "0"});
    EXPECT_EQ(readOnly.exitCode, 0) << readOnly.output;
    EXPECT_TRUE(readOnly.has("shown read-only (as asked)")) << readOnly.output;

    // The hold goes with the window's process however it ends.
    window.kill(SIGKILL);
    window.wait();
    const Result after = run(host(), {"set", doc.Path.string(), "BZDW", "写入"});
    EXPECT_EQ(after.exitCode, 0) << after.output;
    EXPECT_EQ(doc.get("BZDW"), "写入");
}

TEST(SharedDocument, ADocumentThatCannotBeWrittenIsReadAndShownReadOnly) {
    NewDocument doc;
    ASSERT_EQ(doc.create().exitCode, 0);
    ASSERT_EQ(run(host(), {"open", doc.Path.string()}).exitCode, 0);
    const std::string before = bytesOf(doc.Path);
    // As a user who may write neither the file nor its folder (root may write anything).
    fs::permissions(doc.Path,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(doc.Dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
    const std::string d = doc.Path.string();
    struct Case {
        std::vector<std::string> Args;
        int Exit;
        const char* Text;
    };
    const Case cases[] = {
        {{"get", d, "BZDW"}, 0, "测试编制单位\n"},
        {{"list", d}, 0, "\tBZDW\t"},
        {{"check", d, "4"}, 7, "[工程特征信息]存在未填写的必填项!"},
        {{"show", d, "--seconds", "0"}, 0, "shown read-only (this program may not write it)"},
        {{"set", d, "BZDW", "x"}, 3, "cannot be written"},
    };
    for (const Case& c : cases) {
        const Result r = run(host(), c.Args, true);
        EXPECT_EQ(r.exitCode, c.Exit) << c.Args[0] << ": " << r.output;
        EXPECT_TRUE(r.has(c.Text)) << c.Args[0] << ": " << r.output;
    }
    fs::permissions(doc.Dir, fs::perms::owner_all, fs::perm_options::add);
    fs::permissions(doc.Path, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(bytesOf(doc.Path) == before) << "reading changed the document";
}

// What is in the folder of the target besides the description.
std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "source.json") names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SharedDocument, ANewKilledAtAnyMomentLeavesNoHalfDocumentAndNothingInTheWay) {
    NewDocument doc;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(doc.create().exitCode, 0);
    const auto whole = std::chrono::steady_clock::now() - start;
    const int points = 12;
    int complete = 0, none = 0;
    for (int k = 0; k < points; ++k) {
        fs::remove(doc.Path);
        Running building(host(), {"new", doc.Source.string(), doc.Path.string()});
        std::this_thread::sleep_for(whole * k / points);
        building.kill(SIGKILL);
        building.wait();
        if (fs::exists(doc.Path)) {
            // Either the whole document is there...
            ++complete;
            EXPECT_EQ(getValue(doc.Path, "BZDW"), "测试编制单位") << "killed at point " << k;
            EXPECT_EQ(getValue(doc.Path, "JZMJ"), "3") << "killed at point " << k;
        } else {
            // ...or none, and nothing keeps the next new from making it.
            ++none;
            const Result retry = doc.create();
            EXPECT_EQ(retry.exitCode, 0) << "killed at point " << k << ": " << retry.output;
            EXPECT_EQ(leftovers(doc.Dir), std::vector<std::string>{"Made.db"})
                << "killed at point " << k;
            EXPECT_EQ(getValue(doc.Path, "BZDW"), "测试编制单位");
        }
    }
    EXPECT_GT(none, 0) << "no kill came before the document was complete";
    EXPECT_GT(complete + none, 0);
}

TEST(SharedDocument, SetFollowsTheWindowsRulesAndWritesNothingItRefuses) {
    NewDocument doc;
    ASSERT_EQ(doc.create().exitCode, 0);
    const std::string d = doc.Path.string();
    struct Case {
        std::vector<std::string> Args;
        int Exit;
        const char* Text;    // in the output
        const char* Stored;  // the item's content afterwards; nullptr: unchanged
    };
    const Case cases[] = {
        {{"set", d, "GLDJ", "一级公路"}, 0, "GLDJ = 一级公路", "一级公路"},
        {{"set", d, "GLDJ", "五级公路"},
         11,
         "\"GLDJ\" takes one of its entries (高速公路, 一级公路",
         nullptr},
        {{"set", d, "TBSJ", "2009-8-1"}, 0, "TBSJ = 2009年08月01日", "2009年08月01日"},
        {{"set", d, "TBSJ", "2010/09/02"}, 0, "", "2010年09月02日"},
        {{"set", d, "TBSJ", "20110103"}, 0, "", "2011年01月03日"},
        {{"set", d, "TBSJ", "2012年4月5日"}, 0, "", "2012年04月05日"},
        {{"set", d, "TBSJ", "2009-2-30"}, 11, "\"TBSJ\" takes a date", nullptr},
        {{"set", d, "TBSJ", "明天"}, 11, "takes a date", nullptr},
        {{"set", d, "TBSJ", "2009-8/1"}, 11, "takes a date", nullptr},
        {{"set", d, "GCJSJ", "5"}, 11, "\"GCJSJ\" is computed from the costs", nullptr},
        {{"set", d, "", "x"}, 1, "CODE is empty", nullptr},
        {{"set", d, "  ", "x"}, 1, "CODE is empty", nullptr},
    };
    for (const Case& c : cases) {
        const std::string code = c.Args[2];
        const bool blank = code.find_first_not_of(' ') == std::string::npos;
        const std::string old = blank ? "" : getValue(doc.Path, code);
        const std::string bytes = bytesOf(doc.Path);
        const Result r = run(host(), c.Args);
        EXPECT_EQ(r.exitCode, c.Exit) << code << " " << c.Args[3] << ": " << r.output;
        EXPECT_TRUE(r.has(c.Text)) << code << " " << c.Args[3] << ": " << r.output;
        if (c.Stored) {
            EXPECT_EQ(getValue(doc.Path, code), c.Stored) << c.Args[3];
        } else {
            EXPECT_TRUE(bytesOf(doc.Path) == bytes) << code << " " << c.Args[3] << " wrote";
            if (!old.empty()) {
                EXPECT_EQ(getValue(doc.Path, code), old);
            }
        }
    }
}

TEST(SharedDocument, TheRegionClassOfAUnitInAProjectGroupIsSetInTheGroup) {
    const fs::path samples = binDir() / "Samples";
    ASSERT_TRUE(fs::exists(samples / "Sample.db")) << "the build makes the sample documents";
    NewDocument doc;
    fs::copy_file(samples / "Sample.db", doc.Dir / "Sample.db");
    fs::copy_file(samples / "SampleGroup.db", doc.Dir / "SampleGroup.db");
    const fs::path unit = doc.Dir / "Sample.db";
    ASSERT_EQ(run(host(), {"open", unit.string()}).exitCode, 0);
    const std::string before = bytesOf(unit);
    const Result r = run(host(), {"set", unit.string(), "DQLB", "三类地区", "1"});
    EXPECT_EQ(r.exitCode, 11) << r.output;
    EXPECT_TRUE(r.has("\"DQLB\" of a unit project follows its project group")) << r.output;
    EXPECT_TRUE(r.has((doc.Dir / "SampleGroup.db").string())) << r.output;
    EXPECT_TRUE(bytesOf(unit) == before) << "the refused set wrote";
}

}  // namespace
