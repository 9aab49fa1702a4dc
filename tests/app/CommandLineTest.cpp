// The host's command line as a script meets it: each command's help, the JSON and CSV forms,
// the commands that work through the window, and one exit code per kind of error. Runs the
// built baseinfo-host and reads back what it wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/BaseInfo.h"
#include "host/IoModule.h"
#include "intf/IntfApi.h"
#include "tests/exportexcel/XlsReaders.h"

namespace fs = std::filesystem;

namespace {

// The environment variable wins over the compiled-in macro of the same name. An empty variable
// counts as unset; without the test of *dir the path would shrink to plain "baseinfo-host" and be
// looked up in the current folder.
fs::path host() {
    const char* dir = std::getenv("BASEINFO_BIN_DIR");
    return fs::path(dir && *dir ? dir : BASEINFO_BIN_DIR) / "baseinfo-host";
}

// What one run printed, kept apart: a script reads stdout and shows stderr.
struct HostRun {
    int Exit = -1;  // -1: killed by a signal
    std::string Out, Err;
};

// Starts the program directly by fork and execv, with no shell between, so quotes, line breaks and
// backslashes in args reach the host unchanged. It blocks until both streams are closed and the
// child has ended, with no time limit. When a pipe cannot be made it returns a default HostRun,
// whose Exit of -1 matches no expected code.
HostRun run(const std::vector<std::string>& args, const fs::path& program = host()) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's stdout and stderr become the write ends of the two pipes. The four original
        // descriptors can then be closed, since the duplicates on 1 and 2 keep the pipes open
        // across execv.
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
        std::string path = program.string();
        // execv takes pointers to writable characters, so the const arguments are copied first.
        // The pointers in argv point into these copies, which must not be changed or resized
        // before the call. The program's own path goes in as argument 0 and a null pointer ends
        // the list.
        std::vector<std::string> copies = args;
        std::vector<char*> argv = {path.data()};
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        // Reached only when execv failed; the test then sees exit 127. _exit leaves without
        // running the exit handlers or flushing the stream buffers that fork copied from the test
        // process.
        _exit(127);
    }
    // The parent must give up its write ends. While one stays open here, read on that pipe never
    // reports the end of the data and the loop below would wait forever.
    close(out[1]);
    close(err[1]);
    HostRun result;
    // Both pipes are watched together. Reading stdout to its end first could hang both processes:
    // a child that fills the stderr pipe stops there and never closes stdout.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* targets[2] = {&result.Out, &result.Err};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            // A closed pipe may report POLLHUP without POLLIN, so either one leads to a read, and
            // that read returns 0 once the data is used up.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                targets[i]->append(buffer, static_cast<size_t>(n));
            } else {
                // End of data and a read error are treated alike. poll ignores a negative
                // descriptor, so -1 retires this slot while the other stream goes on, and the loop
                // ends when both are retired.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // WEXITSTATUS has a meaning only for a normal exit, so a crash is mapped to -1. Real exit
    // codes lie in 0 to 255 and cannot be confused with it.
    result.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string show(const HostRun& r) {
    return "exit " + std::to_string(r.Exit) + "\nstdout: " + r.Out + "\nstderr: " + r.Err;
}

// stdout as one JSON object on one line.
QJsonObject json(const HostRun& r) {
    // The checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a
    // value. After a failure the caller still gets an object, possibly an empty one, and its own
    // lookups then fail too. A run that should exit with another code than 0 cannot go through
    // this helper.
    EXPECT_EQ(r.Exit, 0) << show(r);
    // The first line break must also be the last character: "{}\n" has size 3 and its break at 2.
    // Empty output gives npos on both sides and passes here, but the parse below reports it.
    EXPECT_EQ(r.Out.find('\n'), r.Out.size() - 1) << "one line: " << r.Out;
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(r.Out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << r.Out;
    EXPECT_TRUE(document.isObject()) << r.Out;
    return document.object();
}

// toString gives an empty string for a missing key or a number, so the type is checked first;
// otherwise a renamed key would look like an empty value.
std::string text(const QJsonValue& value) {
    EXPECT_TRUE(value.isString());
    return value.toString().toStdString();
}

// Binary mode keeps CR LF pairs and image bytes as they are. A file that cannot be opened reads as
// an empty string, not as an error.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The stream is a temporary, destroyed at the end of the statement, so the bytes are flushed and
// the file is closed before a following run opens it.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A small unit project made by `new` in a folder of its own.
const char* const kSource = R"({
  "wizard": {"1": "测试单位工程", "2": "T-001", "13": "标底", "14": "二类地区",
             "15": "公路", "17": "公路工程", "10": "2024-05-06"},
  "items": [{"code": "BZDW", "value": "测试编制单位"}, {"code": "JZMJ", "value": "3"}],
  "bill": [{"code": "100", "name": "第100章", "children": [
             {"kind": 2, "code": "101-1", "name": "保险费", "unit": "总额",
              "quantity": 1, "total": 1000}]}]
})";

class Project {
public:
    // Writes the JSON source beside the document and has the host build the document from it, so
    // each test also depends on `new` working. Two projects in one folder need different names.
    // The source stays on disk, and later tests use it as a file that exists but is neither a
    // document nor a template. dir must outlive the project, as it holds both files.
    explicit Project(const xlstest::TempDir& dir, const std::string& name = "Project")
        : Path(dir / (name + ".db")) {
        const fs::path source = dir / (name + ".json");
        writeFile(source, kSource);
        const HostRun r = run({"new", source.string(), Path.string()});
        EXPECT_EQ(r.Exit, 0) << show(r);
    }
    std::string path() const { return Path.string(); }
    fs::path Path;
};

// (group, code, name) of every item, and the content by code, from `list --json`.
using ItemKey = std::tuple<int, std::string, std::string>;
// A multiset compares without regard to order but still notices an item that appears twice. The
// content is left out of the key on purpose: two documents can match in shape while their values
// differ.
std::multiset<ItemKey> itemKeys(const std::string& document) {
    std::multiset<ItemKey> keys;
    for (const QJsonValue& item : json(run({"list", document, "--json"}))["items"].toArray()) {
        const QJsonObject o = item.toObject();
        keys.insert({o["group"].toInt(), text(o["code"]), text(o["name"])});
    }
    return keys;
}

// No group is passed, so the item is found by its code alone. Callers use codes for which that is
// enough.
std::string content(const std::string& document, const std::string& code) {
    return text(json(run({"get", document, code, "--json"}))["value"]);
}

// An item written into the document directly, as a tree row the user added would be: a
// child of the row that holds `sibling`.
void addItem(const fs::path& document, const std::string& sibling, int group,
             const std::string& code, const std::string& name, const std::string& value) {
    // This works through the module inside the test process, not through the host. The ASSERTs
    // leave only this function; the calling test goes on after a failure and is still marked as
    // failed.
    auto data = TIoModule::OpenDocument(document.string());
    TBaseInfoTable* table = data->BaseInfoTable();
    ASSERT_TRUE(table->Open());
    // Locate makes the sibling's row the current one, and GetCurObject then returns it. Its
    // PARENTID is copied into a string before NewObject is called, so the new row hangs under the
    // same parent whatever happens to the current row.
    ASSERT_TRUE(table->Locate("Code", TFieldValue{sibling}));
    const std::string parent = dynamic_cast<TBaseInfo*>(table->GetCurObject())->PARENTID;
    auto* item = dynamic_cast<TBaseInfo*>(table->NewObject(""));
    ASSERT_NE(item, nullptr);
    // The ID is built from the code, "CSJB" giving "TEST-CSJB", so a code can be added only once
    // per document if IDs are to stay distinct.
    item->ID = "TEST-" + code;
    item->PARENTID = parent;
    item->SEQ = 99;
    item->GroupNo = group;
    item->Code = code;
    item->Name = name;
    item->Content = value;
    item->Kind = 1;
    item->Save(2);
}

// Splits at white space, so "template save" becomes two arguments, as the command line needs, and
// "info" stays one.
std::vector<std::string> words(const std::string& name) {
    std::vector<std::string> result;
    std::istringstream in(name);
    for (std::string w; in >> w;) result.push_back(w);
    return result;
}

// The first list is taken by value and extended, so the caller's own vector is not changed.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const std::string& png) {
    // A PNG starts with an 8-byte signature, then the length and type of the first chunk at 4
    // bytes each. The width is therefore at byte 16 and the height at 20, and 24 bytes is the
    // least that holds both. Anything else gives {0, 0}, which the size checks of the render test
    // reject.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    // Reads 4 bytes with the highest first: 00 00 04 00 gives 1024. The casts matter where char is
    // signed, since a byte of 0x80 or more would otherwise widen to a negative number and set all
    // the higher bits.
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) |
               (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) |
               static_cast<unsigned char>(png[at + 3]);
    };
    return {be32(16), be32(20)};
}

// The records of RFC 4180 text.
std::vector<std::vector<std::string>> parseCsv(const std::string& csv) {
    // Starts with one row holding one empty field, so rows.back().back() exists from the first
    // character on. Commas and line breaks inside quotes belong to the field. For example,
    // a,"b""c" followed by CR LF gives one row with the fields a and b"c.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < csv.size(); ++i) {
        const char ch = csv[i];
        std::string& field = rows.back().back();
        if (quoted) {
            // Looks one character ahead, because a doubled quote inside a quoted field stands for
            // one quote while a single one ends the quoting. The doubled case must be tested
            // first.
            if (ch == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (ch == '"') {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            // A comma opens an empty field at once, so a row that ends in a comma still has its
            // last, empty field.
            rows.back().emplace_back();
        } else if (ch == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
            // Only the pair CR LF ends a record; a lone line feed outside quotes lands in the
            // field and would show up as a wrong value or row count.
            rows.emplace_back(1);
            ++i;
        } else {
            field += ch;
        }
    }
    // The CR LF after the last record has opened one more row with a single empty field. It is
    // dropped here, so the number of rows equals the number of records.
    if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
    return rows;
}

// Undoes the plain list's escapes.
std::string unescapeLine(const std::string& field) {
    // One pass from left to right, so a doubled backslash is used up before the letter after it is
    // looked at: C:\\new becomes C:\new and not C: followed by a line break. A backslash at the
    // very end has nothing to escape and is kept.
    std::string result;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            result += field[i];
            continue;
        }
        const char next = field[++i];
        result += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
    }
    return result;
}

}  // namespace

// Compares three ways of asking about each command: `help NAME`, `NAME ... --help` and a call that
// does not fit. The overview is fetched once and searched for every name.
TEST(CommandLine, EveryCommandHasItsOwnHelpAndUsageLine) {
    struct Case {
        const char* Name;
        std::vector<std::string> Wrong;  // a call that does not fit, after the name
        std::vector<int> Exits;          // codes beyond 0 and 1 its help must list
    };
    // 10 read-only server or role, 11 value refused, 12 disk full, 13 a wait that ran out.
    const Case cases[] = {
        {"info", {"extra"}, {2}},
        {"open", {}, {2, 3, 8, 10, 11, 12, 13}},
        {"show", {}, {2, 3, 8, 10, 11, 12, 13}},
        {"new", {"source.json"}, {3, 5, 6, 10, 11, 12, 13}},
        {"get", {"Project.db"}, {3, 5, 13}},
        {"set", {"Project.db", "BZDW"}, {3, 5, 8, 10, 11, 12, 13}},
        {"list", {"Project.db", "--csv", "--json"}, {3, 13}},
        {"check", {}, {3, 7, 13}},
        {"template save", {"Project.db"}, {3, 9, 12, 13}},
        {"template apply", {"Project.db"}, {3, 6, 8, 10, 11, 12, 13}},
        {"export", {"Project.db"}, {3, 9, 12, 13}},
        {"description get", {"Project.db", "--bogus", "x.rtf"}, {3, 5, 9, 12, 13}},
        {"description set", {"Project.db"}, {3, 6, 8, 10, 11, 12, 13}},
        {"render", {"Project.db", "0"}, {3, 9, 12, 13}},
        {"demo", {"Project.db"}, {3, 12, 13}},
        {"copy", {"Project.db"}, {3, 10, 12, 13}},
    };
    const std::string overview = run({"--help"}).Out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const HostRun help = run(concat({"help"}, words(c.Name)));
        EXPECT_EQ(help.Exit, 0) << show(help);
        // rfind with position 0 can only match at the very start, so this is a test for a prefix;
        // the other tests in this file use the same form.
        EXPECT_EQ(help.Out.rfind("Usage: baseinfo-host " + std::string(c.Name) + " ", 0), 0u)
            << help.Out;
        for (const char* part :
             {"\nArguments and options:\n", "\nExit status:\n   0  success\n   1  wrong usage\n",
              "\nExample:\n  baseinfo-host "})
            EXPECT_NE(help.Out.find(part), std::string::npos) << part << "\n" << help.Out;
        // The codes right-aligned, each meaning in one column.
        const size_t exits = help.Out.find("\nExit status:\n") + 14;
        // The heading with its two line breaks is 14 characters long, so exits points at the first
        // line of the list. The list runs up to the next blank line.
        std::istringstream lines(help.Out.substr(exits, help.Out.find("\n\n", exits) - exits));
        std::set<int> listed;
        for (std::string line; std::getline(lines, line);) {
            // The code fills columns 2 and 3, two spaces follow, and the meaning starts at column
            // 6: "   3  text" and "  10  text" both fit. The length is tested first, which makes
            // the later indexes valid.
            EXPECT_TRUE(line.size() > 6 && line.compare(0, 2, "  ") == 0 &&
                        std::isdigit(static_cast<unsigned char>(line[3])) &&
                        line.compare(4, 2, "  ") == 0 && line[6] != ' ')
                << "\"" << line << "\"";
            // atoi skips the leading spaces and stops at the gap, so "  10  text" gives 10.
            listed.insert(std::atoi(line.c_str()));
        }
        // Checked in one direction: every code in the table must be in the help, but a further
        // code in the help does not fail the test.
        for (int code : c.Exits) EXPECT_TRUE(listed.count(code)) << "exit " << code << " missing";
        EXPECT_NE(help.Out.find("Example:\n  baseinfo-host " + std::string(c.Name) + " "),
                  std::string::npos)
            << help.Out;
        EXPECT_TRUE(help.Err.empty()) << help.Err;

        // --help after the name, also behind arguments that would name a document.
        const HostRun dashed = run(concat(words(c.Name), {"Missing.db", "--help"}));
        // Missing.db does not exist, yet the exit is 0 and the text is the same as above. --help
        // therefore has to be answered before the arguments are checked or a document is opened.
        EXPECT_EQ(dashed.Exit, 0) << show(dashed);
        EXPECT_EQ(dashed.Out, help.Out);

        // Wrong usage: that command's usage line, not the whole text.
        const HostRun wrong = run(concat(words(c.Name), c.Wrong));
        EXPECT_EQ(wrong.Exit, 1) << show(wrong);
        EXPECT_NE(wrong.Err.find("\nUsage: baseinfo-host " + std::string(c.Name) + " "),
                  std::string::npos)
            << wrong.Err;
        EXPECT_NE(wrong.Err.find("See: baseinfo-host help " + std::string(c.Name) + "\n"),
                  std::string::npos)
            << wrong.Err;
        // "Commands:" is the heading of the overview, so finding it here would mean the whole text
        // was printed.
        EXPECT_EQ(wrong.Err.find("Commands:"), std::string::npos) << wrong.Err;
        EXPECT_TRUE(wrong.Out.empty()) << wrong.Out;

        // The two spaces before the name and the one after it tie the match to an entry of the
        // list, not to a mention inside some sentence.
        EXPECT_NE(overview.find("\n  " + std::string(c.Name) + " "), std::string::npos)
            << "the overview lists it";
    }
    // A family names its members; an unknown name is wrong usage.
    const HostRun family = run({"help", "template"});
    EXPECT_EQ(family.Exit, 0);
    EXPECT_NE(family.Out.find("Usage: baseinfo-host template save "), std::string::npos);
    EXPECT_NE(family.Out.find("Usage: baseinfo-host template apply "), std::string::npos);
    const HostRun bare = run({"template"});
    EXPECT_EQ(bare.Exit, 1);
    EXPECT_NE(bare.Err.find("Usage: baseinfo-host template apply "), std::string::npos) << bare.Err;
    EXPECT_EQ(run({"help", "frobnicate"}).Exit, 1);
}

TEST(CommandLine, JsonPlainAndCsvGiveTheValuesAsStored) {
    xlstest::TempDir dir;
    Project doc(dir);
    // Values that a careless escape would mix up: a line break against a backslash and n,
    // quotes and commas, a tab, and text beyond ASCII.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"YSMC", "第一行\n第二行"}, {"YSBH", "C:\\new\\t"}, {"BZDW", "\"某某\", 设计院"},
        {"SHR", "甲\t乙\\"},        {"ZJZSBH", "--trace"},  // after "--" a value, not an option
    };
    // The values go in as single arguments through `set`; what follows checks that `get` and the
    // three forms of `list` all give the same text back.
    for (const auto& [code, value] : values) {
        const HostRun set = run({"set", doc.path(), code, "--", value});
        ASSERT_EQ(set.Exit, 0) << show(set);
    }

    const QJsonObject info = json(run({"info", "--json"}));
    EXPECT_EQ(info["id"].toInt(), 110);
    EXPECT_EQ(text(info["displayName"]), "工程信息模块");
    EXPECT_EQ(text(info["entryName"]), "GetInstMod");
    EXPECT_EQ(info["interfaceVersion"].toInt(), BASEINFO_INTERFACE_VERSION);

    // Holds what `get` reported for each code, so the list's contents can be compared with it
    // further down.
    std::map<std::string, std::string> stored;
    for (const auto& [code, value] : values) {
        const QJsonObject got = json(run({"get", doc.path(), code, "--json"}));
        EXPECT_EQ(text(got["document"]), doc.path());
        EXPECT_EQ(text(got["code"]), code);
        EXPECT_TRUE(got["group"].isDouble()) << "the group of the item found";
        stored[code] = text(got["value"]);
        EXPECT_EQ(stored[code], value) << code;
    }
    // The group follows the code as an optional argument. The expected value is the one the
    // project's source gives under wizard key 14.
    const QJsonObject grouped = json(run({"get", doc.path(), "DQLB", "1", "--json"}));
    EXPECT_EQ(grouped["group"].toInt(), 1);
    EXPECT_EQ(text(grouped["value"]), "二类地区");

    // list: JSON, CSV and the plain lines hold the same items with the same contents.
    const QJsonArray items = json(run({"list", doc.path(), "--json"}))["items"].toArray();
    // Keeps the loop below from passing with nothing to compare; ASSERT stops the test before it
    // indexes into rows that may be absent.
    ASSERT_GT(items.size(), 10);
    const HostRun csvRun = run({"list", doc.path(), "--csv"});
    ASSERT_EQ(csvRun.Exit, 0) << show(csvRun);
    const auto csv = parseCsv(csvRun.Out);
    ASSERT_EQ(csv.size(), static_cast<size_t>(items.size()) + 1) << csvRun.Out;
    ASSERT_GE(csv[0].size(), 4u);
    // Only the first four columns are fixed here. Further ones follow, which is why each row is
    // cut to four before it is compared.
    EXPECT_EQ(std::vector<std::string>(csv[0].begin(), csv[0].begin() + 4),
              (std::vector<std::string>{"group", "code", "name", "content"}));
    const HostRun plainRun = run({"list", doc.path()});
    std::vector<std::string> lines;
    std::istringstream plain(plainRun.Out);
    for (std::string line; std::getline(plain, line);) lines.push_back(line);
    // Counting lines works only because line breaks inside a content are written as escapes; a raw
    // one would add a line. The extra line is the heading.
    ASSERT_EQ(lines.size(), static_cast<size_t>(items.size()) + 1) << "one line per item";
    for (int i = 0; i < items.size(); ++i) {
        const QJsonObject o = items[i].toObject();
        const std::vector<std::string> fields = {std::to_string(o["group"].toInt()),
                                                 text(o["code"]), text(o["name"]),
                                                 text(o["content"])};
        const std::vector<std::string>& line = csv[static_cast<size_t>(i) + 1];
        ASSERT_EQ(line.size(), csv[0].size());
        EXPECT_EQ(std::vector<std::string>(line.begin(), line.begin() + 4), fields);
        std::vector<std::string> split;
        std::istringstream tabs(lines[static_cast<size_t>(i) + 1]);
        // The line is split before the escapes are undone. A tab inside a content is written as
        // backslash and t at this point, so it is not taken for a separator.
        for (std::string f; std::getline(tabs, f, '\t');) split.push_back(unescapeLine(f));
        if (split.size() == 3) split.emplace_back();  // an empty content ends the line
        EXPECT_EQ(split, fields) << lines[static_cast<size_t>(i) + 1];
        if (stored.count(fields[1])) {
            EXPECT_EQ(fields[3], stored[fields[1]]);
        }
    }
    // In the output each backslash is doubled: the value C:\new\t appears as C:\\new\\t. The C++
    // literal doubles them once more.
    EXPECT_NE(plainRun.Out.find("\tC:\\\\new\\\\t\n"), std::string::npos) << plainRun.Out;
    EXPECT_NE(plainRun.Out.find("\t第一行\\n第二行\n"), std::string::npos) << plainRun.Out;
    // The content, quoted, then the fields that describe the item.
    EXPECT_NE(csvRun.Out.find(",\"\"\"某某\"\", 设计院\",预算、招投标信息,"), std::string::npos)
        << csvRun.Out;

    // check: the report as lines; the exit code still says whether it passed.
    const HostRun check = run({"check", doc.path(), "1", "--json"});
    // The helper json() insists on exit 0, so the output of a failed check, exit 7, is parsed by
    // hand here.
    EXPECT_EQ(check.Exit, 7) << show(check);
    QJsonParseError error{};
    const QJsonObject report =
        QJsonDocument::fromJson(QByteArray::fromStdString(check.Out), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << check.Out;
    EXPECT_EQ(text(report["document"]), doc.path());
    EXPECT_EQ(report["mask"].toInt(), 1);
    EXPECT_FALSE(report["passed"].toBool());
    const QJsonArray reportLines = report["report"].toArray();
    ASSERT_GE(reportLines.size(), 2);
    EXPECT_EQ(text(reportLines[0]), "[预算、招投标信息]存在未填写的必填项!");
    EXPECT_EQ(text(reportLines[reportLines.size() - 1]), "请返回界面完成填写");
    // The same unfinished document passes with mask 0 and an empty report, now with exit 0, so
    // json() can be used again.
    const QJsonObject passed = json(run({"check", doc.path(), "0", "--json"}));
    EXPECT_TRUE(passed["passed"].toBool());
    EXPECT_EQ(passed["report"].toArray().size(), 0);
}

TEST(CommandLine, TemplateSavedFromOneDocumentShapesAFreshOne) {
    xlstest::TempDir dir;
    Project source(dir, "Source");
    // Rows the user added to the budget tree and to the characteristics.
    addItem(source.Path, "YSMC", 1, "CSJB", "测试基本项", "基本值");
    // The sibling decides under which parent the new row hangs. Both rows are added before the
    // template is saved, and their groups, 1 and 2, tell them apart in the two ways of applying
    // it.
    addItem(source.Path, "JZMJ", 2, "CSTZ", "测试特征项", "特征值");
    const std::string file = (dir / "Source.Data").string();
    const QJsonObject saved = json(run({"template", "save", source.path(), file, "--json"}));
    EXPECT_EQ(text(saved["file"]), file);
    EXPECT_GT(saved["items"].toInt(), 10);
    const std::multiset<ItemKey> sourceKeys = itemKeys(source.path());

    // Whole: the fresh document gains the budget row; its characteristics stay its own, and
    // so do the values entered.
    Project whole(dir, "Whole");
    // The value is entered before the template is applied, so an overwrite by the template would
    // be seen at the end.
    ASSERT_EQ(run({"set", whole.path(), "BZDW", "自己的单位"}).Exit, 0);
    const std::multiset<ItemKey> before = itemKeys(whole.path());
    // Makes sure the row is absent beforehand; otherwise finding it later would prove nothing
    // about the template.
    ASSERT_EQ(before.count({1, "CSJB", "测试基本项"}), 0u);
    const QJsonObject applied = json(run({"template", "apply", whole.path(), file, "--json"}));
    EXPECT_TRUE(applied["group"].isNull());
    // All projects come from the same source text, so the result is the template's whole set of
    // items less the one added characteristic.
    std::multiset<ItemKey> expected = sourceKeys;
    expected.erase(ItemKey{2, "CSTZ", "测试特征项"});
    EXPECT_EQ(itemKeys(whole.path()), expected);
    EXPECT_EQ(content(whole.path(), "CSJB"), "基本值");
    EXPECT_EQ(content(whole.path(), "BZDW"), "自己的单位");

    // One group: the characteristics become the template's, values of shared codes stay.
    Project group(dir, "Group");
    ASSERT_EQ(run({"set", group.path(), "JZMJ", "42"}).Exit, 0);
    const HostRun one = run({"template", "apply", group.path(), file, "2"});
    ASSERT_EQ(one.Exit, 0) << show(one);
    auto ofGroup = [](const std::multiset<ItemKey>& keys, int g) {
        std::multiset<ItemKey> result;
        for (const ItemKey& k : keys)
            if (std::get<0>(k) == g) result.insert(k);
        return result;
    };
    // Here group 2 has to match in full, including the added row that the whole application left
    // out.
    EXPECT_EQ(ofGroup(itemKeys(group.path()), 2), ofGroup(sourceKeys, 2));
    EXPECT_EQ(content(group.path(), "CSTZ"), "特征值");
    // The template's document holds 3 for this item, from the project's source, so 42 shows that
    // the entered value won.
    EXPECT_EQ(content(group.path(), "JZMJ"), "42");

    // A file that is no template changes nothing.
    const std::string notTemplate = (dir / "Whole.json").string();
    // The file is the project's JSON source, which exists and can be read, so exit 6 is about its
    // content and not about a missing file. The items are taken before the attempt and compared
    // after it.
    const std::multiset<ItemKey> untouched = itemKeys(group.path());
    const HostRun bad = run({"template", "apply", group.path(), notTemplate});
    EXPECT_EQ(bad.Exit, 6) << show(bad);
    EXPECT_NE(bad.Err.find("not a template file: " + notTemplate), std::string::npos) << bad.Err;
    EXPECT_EQ(itemKeys(group.path()), untouched);
    const HostRun wrongGroup = run({"template", "apply", group.path(), file, "5"});
    EXPECT_EQ(wrongGroup.Exit, 1) << show(wrongGroup);
    EXPECT_NE(wrongGroup.Err.find("GROUP must be 1, 2, 3 or 8"), std::string::npos);
}

TEST(CommandLine, ExportWritesTheIndicatorTableThatXlrdReads) {
    xlstest::TempDir dir;
    Project doc(dir);
    const fs::path file = dir / "指标.XLS";
    const HostRun r = run({"export", doc.path(), file.string()});
    ASSERT_EQ(r.Exit, 0) << show(r);
    EXPECT_EQ(r.Out,
              "exported the indicator table of " + doc.path() + " to " + file.string() + "\n");
    const xlstest::XlrdBook book = xlstest::readWithXlrd(file);
    ASSERT_TRUE(book.ok) << book.error;
    ASSERT_EQ(book.sheets.size(), 1u);
    const xlstest::XlrdSheet& sheet = book.sheets[0];
    EXPECT_EQ(sheet.name, "指标") << "the sheet is named after the file";
    EXPECT_EQ(sheet.cell(0, 0).value, "序号");
    EXPECT_EQ(sheet.cell(0, 2).value, "项目名称");
    std::set<std::string> names;
    // Row 0 is the heading, so the names are gathered from row 1 on, out of the column headed
    // 项目名称.
    for (int row = 1; row < sheet.nrows; ++row) names.insert(sheet.cell(row, 2).value);
    EXPECT_TRUE(names.count("第100章")) << "the bill's rows";
    EXPECT_TRUE(names.count("保险费"));
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".baseinfo-host", 0), std::string::npos)
            << "no partial file stays behind";
}

TEST(CommandLine, ExportWithoutTheLibraryIsAnErrorNotASuccess) {
    // The host's folder without "ExportExcel.Dll": the module's export then does nothing.
    xlstest::TempDir install;
    // The program itself is copied while its neighbours are only linked. A link to the program
    // could lead a host that resolves its own path back to the full folder, where the library is
    // present.
    fs::copy_file(host(), install / "baseinfo-host");
    for (const auto& entry : fs::directory_iterator(host().parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name != "baseinfo-host" && name != "ExportExcel.Dll")
            fs::create_symlink(entry.path(), install / name);
    }
    xlstest::TempDir dir;
    // The document is made by the normal host, so only the export runs in the folder without the
    // library.
    Project doc(dir);
    const fs::path file = dir / "指标.XLS";
    const HostRun r = run({"export", doc.path(), file.string()}, install / "baseinfo-host");
    EXPECT_EQ(r.Exit, 9) << show(r);
    EXPECT_NE(r.Err.find("ExportExcel.Dll) wrote nothing to " + file.string()), std::string::npos)
        << r.Err;
    EXPECT_FALSE(fs::exists(file));
}

TEST(CommandLine, DescriptionSetThenGetGivesTheSameRtf) {
    xlstest::TempDir dir;
    Project doc(dir);
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\r\n"
        "\\pard\\f0\\fs24 Number <#YSBH#>, unit <#BZDW#>.\\par\r\n}\r\n";
    // The text contains CR LF pairs, one of them at the very end, and two markers. The round trip
    // is compared byte by byte, so a changed line ending or a rewritten header would fail.
    const fs::path in = dir / "in.rtf", out = dir / "out.rtf", filled = dir / "filled.rtf";
    writeFile(in, rtf);
    const HostRun set = run({"description", "set", doc.path(), in.string()});
    ASSERT_EQ(set.Exit, 0) << show(set);
    const HostRun get = run({"description", "get", doc.path(), out.string()});
    ASSERT_EQ(get.Exit, 0) << show(get);
    EXPECT_EQ(readFile(out), rtf);

    // Browse mode's text: the markers give way to the values.
    const QJsonObject shown =
        json(run({"description", "get", doc.path(), filled.string(), "--filled", "--json"}));
    EXPECT_TRUE(shown["filled"].toBool());
    const std::string filledRtf = readFile(filled);
    // The size in the report has to agree with the file on disk, which is read in binary mode so
    // that no byte is lost.
    EXPECT_EQ(static_cast<size_t>(shown["bytes"].toInt()), filledRtf.size());
    EXPECT_EQ(filledRtf.rfind("{\\rtf", 0), 0u);
    EXPECT_EQ(filledRtf.find("<#"), std::string::npos) << filledRtf;
    // T-001 is the value that the project's source gives under wizard key 2; here it stands in
    // place of the YSBH marker.
    EXPECT_NE(filledRtf.find("Number T-001, unit "), std::string::npos) << filledRtf;
    EXPECT_EQ(readFile(out), rtf) << "the stored text keeps its markers";

    const fs::path text = dir / "plain.txt";
    writeFile(text, "just words");
    const HostRun refused = run({"description", "set", doc.path(), text.string()});
    EXPECT_EQ(refused.Exit, 6) << show(refused);
    EXPECT_NE(refused.Err.find("not RTF: " + text.string()), std::string::npos) << refused.Err;
    EXPECT_EQ(readFile(out), rtf);

    // Damaged RTF is stored as given, and the reader's notes are said.
    EXPECT_EQ(set.Err.find("note:"), std::string::npos) << set.Err;
    // Cuts the text just before "unit", which leaves the outer group open, and then announces
    // 999999 bytes of binary data with only a few behind it. That gives two separate notes, while
    // the exit stays 0.
    const std::string cut = rtf.substr(0, rtf.find("unit")) + "{\\bin999999 x";
    writeFile(in, cut);
    const HostRun damaged = run({"description", "set", doc.path(), in.string()});
    EXPECT_EQ(damaged.Exit, 0) << show(damaged);
    EXPECT_NE(damaged.Err.find("note: " + in.string() + " is damaged: the RTF data ends before"),
              std::string::npos)
        << damaged.Err;
    EXPECT_NE(damaged.Err.find("binary data (\\bin) is longer"), std::string::npos) << damaged.Err;
    ASSERT_EQ(run({"description", "get", doc.path(), out.string()}).Exit, 0);
    EXPECT_EQ(readFile(out), cut);
}

TEST(CommandLine, DescriptionSetConvertsAWordDocument) {
    // A missing LibreOffice fails the test instead of skipping it, so the conversion cannot go
    // untested unnoticed.
    ASSERT_TRUE(fs::exists("/usr/bin/soffice"))
        << "LibreOffice is not installed (scripts/install-deps.sh test installs it)";
    xlstest::TempDir dir;
    Project doc(dir);
    const fs::path rtf = dir / "words.rtf";
    writeFile(rtf, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\f0 Converted words\\par}");
    int code = 0;
    // The profile folder of its own keeps this run apart from a LibreOffice already open for the
    // same user and from that user's settings.
    xlstest::runProgram(
        {"/usr/bin/soffice", "-env:UserInstallation=file://" + (dir / "profile").string(),
         "--headless", "--convert-to", "docx", "--outdir", dir.path().string(), rtf.string()},
        code);
    const fs::path docx = dir / "words.docx";
    ASSERT_TRUE(fs::exists(docx)) << "LibreOffice made no .docx (exit " << code << ")";
    // Removed so that an RTF file written next to the .docx under the same name would be noticed
    // by the check below.
    fs::remove(rtf);
    const QJsonObject set = json(run({"description", "set", doc.path(), docx.string(), "--json"}));
    EXPECT_TRUE(set["converted"].toBool());
    EXPECT_FALSE(fs::exists(rtf)) << "nothing is written beside the original";
    const fs::path out = dir / "out.rtf";
    ASSERT_EQ(run({"description", "get", doc.path(), out.string()}).Exit, 0);
    const std::string stored = readFile(out);
    EXPECT_EQ(stored.rfind("{\\rtf", 0), 0u);
    EXPECT_NE(stored.find("Converted words"), std::string::npos) << stored;
}

TEST(CommandLine, RenderWritesEachReachablePageAtTheWindowsSize) {
    xlstest::TempDir dir;
    Project doc(dir);
    std::set<std::pair<int, int>> sizes;
    // Page 5 is left out because the host refuses it, as the end of this test shows.
    for (int page : {0, 1, 2, 3, 4, 6}) {
        SCOPED_TRACE(page);
        const fs::path file = dir / ("page" + std::to_string(page) + ".png");
        const QJsonObject r =
            json(run({"render", doc.path(), std::to_string(page), file.string(), "--json"}));
        EXPECT_EQ(r["page"].toInt(), page);
        // The size is read from the file itself and compared with the reported one. An unreadable
        // picture gives {0, 0} and fails the lower bounds as well.
        const std::pair<int, int> size = pngSize(readFile(file));
        EXPECT_EQ(size, std::make_pair(r["width"].toInt(), r["height"].toInt()));
        EXPECT_GT(size.first, 400);
        EXPECT_GT(size.second, 300);
        // A set keeps each size once, so one entry at the end means that all the pages agree.
        sizes.insert(size);
    }
    EXPECT_EQ(sizes.size(), 1u) << "every page is a picture of the same window";
    const HostRun five = run({"render", doc.path(), "5", (dir / "five.png").string()});
    EXPECT_EQ(five.Exit, 1) << show(five);
    EXPECT_NE(five.Err.find("PAGE must be one of 0, 1, 2, 3, 4, 6, not 5"), std::string::npos)
        << five.Err;
    EXPECT_FALSE(fs::exists(dir / "five.png"));
}

TEST(CommandLine, EachKindOfErrorHasItsExitCode) {
    xlstest::TempDir dir;
    Project doc(dir);
    const std::string d = doc.path();
    const std::string none = (dir / "None.db").string();
    // Both folders above the file are missing, so writing there fails while the document and the
    // other arguments are in order.
    const std::string noFolder = (dir / "no" / "such" / "out.png").string();
    const std::string json = (dir / "Project.json").string();
    struct Case {
        std::vector<std::string> Args;
        int Exit;
        std::string Message;
    };
    // Each message is searched for anywhere in stderr, so a part of it is enough, and the empty
    // one for `check` matches whatever is printed. The rows share one document, and the cases that
    // would change it are all refused.
    const Case cases[] = {
        {{"get", d}, 1, "wrong arguments for get"},
        {{"list", d, "--tsv"}, 1, "list has no option --tsv"},
        {{"set", d, "BZDW", "--trace-me"}, 1, "set has no option --trace-me"},
        {{"render", d, "first", noFolder}, 1, "PAGE must be an integer, not \"first\""},
        {{"get", none, "YSMC"}, 3, "document not found: " + none},
        {{"template", "save", none, (dir / "x.Data").string()}, 3, "document not found: " + none},
        {{"get", json, "YSMC"}, 3, "cannot open document \"" + json + "\""},
        {{"get", d, "NOSUCH", "--json"}, 5, "no item \"NOSUCH\" in " + d},
        {{"description", "get", d, (dir / "d.rtf").string()},
         5,
         "no compile description (item \"BZXX\") in " + d},
        {{"template", "apply", d, json}, 6, "not a template file: " + json},
        {{"description", "set", d, (dir / "none.rtf").string()}, 6, "file not found"},
        {{"check", d, "1"}, 7, ""},
        {{"render", d, "0", noFolder}, 9, "cannot write " + noFolder + ": no folder "},
        {{"export", d, noFolder}, 9, "cannot write " + noFolder},
    };
    for (const Case& c : cases) {
        const HostRun r = run(c.Args);
        EXPECT_EQ(r.Exit, c.Exit) << c.Args[0] << " " << c.Args[1] << "\n" << show(r);
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << show(r);
        // Exit 7 is the exception because a failed `check` is still a result, with its report on
        // stdout. For the other kinds a script must find stdout empty.
        if (c.Exit != 7) {
            EXPECT_TRUE(r.Out.empty()) << "nothing on stdout: " << show(r);
        }
        // One message, once: no repeated prefix.
        EXPECT_EQ(r.Err.find("baseinfo-host:"), r.Err.rfind("baseinfo-host:")) << r.Err;
    }
}

// What a newcomer reads in README.md holds: its example description makes a document, and its
// table of commands is the host's.
TEST(CommandLine, TheReadmesExampleAndCommandTableHold) {
    const std::string readme = readFile(fs::path(BASEINFO_SOURCE_DIR) / "README.md");
    ASSERT_FALSE(readme.empty());
    // The marker with its two line breaks is 14 characters long. The example runs from there to
    // the next blank line, so a blank line inside the example in the README would cut it short.
    const size_t intro = readme.find("A small one:\n\n");
    ASSERT_NE(intro, std::string::npos);
    std::string example;
    std::istringstream block(
        readme.substr(intro + 14, readme.find("\n\n", intro + 14) - intro - 14));
    // Takes off the indent of 6 characters. The min is needed because substr throws when its start
    // lies beyond the end of a shorter line.
    for (std::string line; std::getline(block, line);)
        example += line.substr(std::min<size_t>(6, line.size())) + "\n";
    xlstest::TempDir dir;
    writeFile(dir / "example.json", example);
    const HostRun made =
        run({"new", (dir / "example.json").string(), (dir / "Example.db").string()});
    EXPECT_EQ(made.Exit, 0) << example << show(made);

    // Each row's command, its help, and the host's list of commands.
    std::set<std::string> documented;
    std::istringstream lines(readme);
    for (std::string line; std::getline(lines, line);) {
        // A row counts only if its first cell opens with a code span and a later cell holds a
        // `help ...` call; headings and other tables are passed over.
        if (line.rfind("| `", 0) != 0 || line.find("| `help ") == std::string::npos) continue;
        const std::string call = line.substr(3, line.find('`', 3) - 3);
        // The name is what stands between "help " and the last backtick of the row: a cell with
        // `help template save` gives "template save". The 8 is the length of the text searched
        // for.
        const std::string name =
            line.substr(line.find("| `help ") + 8, line.rfind('`') - line.find("| `help ") - 8);
        EXPECT_EQ(call.rfind(name + " ", 0), 0u) << line;
        EXPECT_EQ(run(concat({"help"}, words(name))).Exit, 0) << name;
        documented.insert(name);
    }
    std::set<std::string> listed;
    const std::string overview = run({"--help"}).Out;
    // The heading is 10 characters long with its line break, and the list ends at the first blank
    // line after it.
    const size_t commands = overview.find("Commands:\n") + 10;
    std::istringstream usage(overview.substr(commands, overview.find("\n\n", commands) - commands));
    for (std::string line; std::getline(usage, line);) {
        // A command stands at an indent of exactly two spaces. Deeper lines continue the entry
        // above, and a dash at that place starts an option, so neither gives a name.
        if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ' || line[2] == '-')
            continue;
        std::vector<std::string> w = words(line);
        if (w[0] == "help") continue;
        // Entries of these families are named by two words. `history` is a command by itself as
        // well, so its second word is taken only when it is "restore"; otherwise an argument would
        // end up in the name.
        const bool twoWords = w[0] == "template" || w[0] == "description" ||
                              (w[0] == "history" && w.size() > 1 && w[1] == "restore");
        listed.insert(twoWords ? w[0] + " " + w[1] : w[0]);
    }
    // The sets must be equal, so both a command without a row in the README and a row without a
    // command fail.
    EXPECT_EQ(documented, listed);
}
