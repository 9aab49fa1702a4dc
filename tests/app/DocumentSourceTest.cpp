// The description a new document is built from: what it accepts and what it refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/DocumentSource.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

// Parse takes the JSON text and a name for it; the name opens the error messages, as the "s.json:"
// in the refusals below shows. This text leaves out "kind", the first item's group and the first
// bill entry's kind, so it checks the defaults as well as the values given.
TEST(DocumentSource, ReadsWizardItemsAndBill) {
    const TDocumentSource s = TDocumentSource::Parse(R"({
        "_comment": "ignored",
        "projectGroup": "Group.db",
        "wizard": {"1": "名称", "12": 7, "17": "公路工程"},
        "items": [{"code": "BZDW", "value": "单位"}, {"code": "DQLB", "group": 1, "value": "二类地区"}],
        "bill": [{"code": "100", "name": "第100章", "children": [
                   {"kind": 2, "code": "101-1", "name": "保险费", "unit": "总额",
                    "quantity": 1, "total": 1.5, "index": "1.1;"}]}]
    })",
                                                     "s.json");
    // Without a "kind" key the description is a unit project; the group form further down has to
    // ask for it.
    EXPECT_FALSE(s.ProjectGroup);
    EXPECT_EQ(s.GroupFile, "Group.db");
    EXPECT_EQ(s.Wizard.at(1), "名称");
    // Query numbers become integer keys and answers become text, so the JSON number 7 given for
    // "12" is read back as "7".
    EXPECT_EQ(s.Wizard.at(12), "7");
    ASSERT_EQ(s.Items.size(), 2u);
    // -1 marks an item whose description names no group, which keeps it apart from an item that
    // asks for a group by number.
    EXPECT_EQ(s.Items[0].Group, -1);
    EXPECT_EQ(s.Items[1].Group, 1);
    EXPECT_EQ(s.Items[1].Value, "二类地区");
    ASSERT_EQ(s.Bill.size(), 1u);
    EXPECT_EQ(s.Bill[0].Kind, 1) << "kind defaults to 1";
    ASSERT_EQ(s.Bill[0].Children.size(), 1u);
    EXPECT_EQ(s.Bill[0].Children[0].Total, 1.5);
    EXPECT_EQ(s.Bill[0].Children[0].IndexText, "1.1;");

    // Costs stay numbers, unlike the wizard's answers, and are looked up by the name used in the
    // JSON.
    const TDocumentSource g = TDocumentSource::Parse(
        R"({"kind": "group", "projects": [{"name": "项目", "costs": {"TotalCost": 9}}]})",
        "g.json");
    EXPECT_TRUE(g.ProjectGroup);
    EXPECT_EQ(g.Projects[0].Costs.at("TotalCost"), 9);
}

TEST(DocumentSource, RefusesWhatIsNoDescription) {
    struct Case {
        const char* Json;
        const char* Message;
    };
    const Case cases[] = {
        {"{", "s.json: not valid JSON at offset"},
        {"[]", "must be a JSON object"},
        {R"({"colour": "red"})", "top level: unknown key \"colour\""},
        {R"({"kind": "both"})", "must be \"unit\" or \"group\""},
        {R"({"wizard": {"21": "x"}})", "\"21\" is no query number 1 to 20"},
        {R"({"wizard": {"one": "x"}})", "\"one\" is no query number"},
        {R"({"wizard": {"1": ["x"]}})", "wizard.1: must be a text"},
        {R"({"items": [{"value": "x"}]})", "items[0]: \"code\" is missing"},
        {R"({"items": [{"code": "", "value": "x"}]})", "items[0]: \"code\" is empty"},
        {R"({"items": [{"code": "A"}]})", "items[0]: \"value\" is missing"},
        {R"({"items": [{"code": "A", "value": "x", "group": 1.5}]})",
         "\"group\" must be an integer"},
        {R"({"bill": [{"name": "x", "total": "many"}]})", "bill[0]: \"total\" must be a number"},
        {R"({"bill": [{"name": "x", "children": [{"code": "1"}]}]})",
         "bill[0].children[0]: \"name\" is missing"},
        {R"({"bill": [{"name": "x", "qty": 1}]})", "bill[0]: unknown key \"qty\""},
        {R"({"projects": [{"name": "x"}]})", "a unit project has a bill of quantities"},
        {R"({"kind": "group", "bill": [{"name": "x"}]})", "a project group has projects"},
        {R"({"kind": "group", "projects": [{"name": "x", "costs": {"Cost": 1}}]})",
         "unknown cost \"Cost\""},
        // What a reader would change without a word is refused with where it is.
        {R"({"items": [{"code": "A", "value": "a\u0000b"}]})",
         "offset 36: a NUL character (\\u0000) in a text"},
        {R"({"wiz\u0000ard": {}})", "offset 5: a NUL character"},
        {R"({"kind": "unit", "kind": "group"})", "offset 17: the key \"kind\" is given twice"},
        {R"({"items": [{"code": "A", "value": "x", "code": "B"}]})",
         "offset 39: the key \"code\" is given twice"},
        {R"({"items": [{"code": "A", "value": "\ud800"}]})", "offset 35: a lone high surrogate"},
        {R"({"items": [{"code": "A", "value": "\ud800\u0041"}]})", "a lone high surrogate"},
        {R"({"items": [{"code": "A", "value": "x\udc00"}]})", "offset 36: a lone low surrogate"},
    };
    for (const Case& c : cases) {
        try {
            TDocumentSource::Parse(c.Json, "s.json");
            // Reached when Parse returns normally. Without this line an accepted description would
            // pass the test unnoticed, since the message is compared in the handler alone.
            ADD_FAILURE() << "accepted: " << c.Json;
        } catch (const ESourceError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos)
                << c.Json << " -> " << e.what();
        }
    }
    // Nesting without end is refused before it exhausts the reader.
    std::string deep;
    // Each round opens an object and an array, so 100 rounds nest 200 levels. The text is closed
    // properly and has a name at each level, which leaves the depth as the reason to refuse it.
    for (int i = 0; i < 100; ++i) deep += R"({"name": "x", "children": [)";
    deep += R"({"name": "x"})";
    for (int i = 0; i < 100; ++i) deep += "]}";
    EXPECT_THROW(TDocumentSource::Parse(R"({"bill": [)" + deep + "]}", "s.json"), ESourceError);
    // A file that cannot be read raises the same exception type as bad content, so a caller needs
    // one handler for both.
    EXPECT_THROW(TDocumentSource::Load("/nonexistent/source.json"), ESourceError);

    // The same key in two objects, escapes that only look alike and a surrogate pair are fine.
    const TDocumentSource fine = TDocumentSource::Parse(
        R"({"items": [{"code": "A", "value": "\ud83d\ude00"}, {"code": "\u0041", "value": "x"}],
            "wizard": {"1": "a", "01": "b"}})",
        "s.json");
    // Both items have the code "A", one of them written as an escape, and both are kept: the ban
    // on repeated keys concerns one object's keys, not equal values. "1" and "01" differ as keys
    // too, though both name query 1.
    ASSERT_EQ(fine.Items.size(), 2u);
    // The pair d83d de00 joins to U+1F600: 0x10000 + (0x3D << 10) + 0x200. In UTF-8 that is the
    // four bytes F0 9F 98 80.
    EXPECT_EQ(fine.Items[0].Value, "\xF0\x9F\x98\x80");
}

// The compile description's file is read only from inside the description's folder.
TEST(DocumentSource, TheDescriptionFileLiesInsideTheDescriptionsFolder) {
    // The description will lie in "in", so that is the folder its file must stay inside;
    // secret.rtf sits one level above as the thing to be kept out of reach.
    testsupport::TTempDir dir;
    dir.Write("in/text.rtf", "{\\rtf1 inside}");
    dir.Write("in/sub/deeper.rtf", "{\\rtf1 deeper}");
    dir.Write("secret.rtf", "{\\rtf1 outside}");
    fs::create_symlink(dir.File("secret.rtf"), dir.File("in/out-link.rtf"));
    // A relative link target is resolved from the link's own folder, so this one leads to
    // in/text.rtf and stays inside.
    fs::create_symlink("text.rtf", dir.File("in/in-link.rtf"));
    fs::create_symlink("/dev/null", dir.File("in/device"));
    fs::create_directory(dir.File("in/folder.rtf"));
    ::mkfifo(dir.File("in/pipe").c_str(), 0600);
    struct Case {
        std::string Name;
        const char* Message;  // nullptr: accepted
    };
    // Names are pasted into JSON, so a backslash is escaped once for C++ and once more for JSON:
    // four here are one in the name that is checked. An absolute path is refused even when it
    // points inside the folder. The pipe has no writer, so a plain open for reading would block
    // instead of failing.
    const Case cases[] = {
        {"text.rtf", nullptr},
        {"sub/deeper.rtf", nullptr},
        {"in-link.rtf", nullptr},
        {dir.File("in/text.rtf"), "must be a file name relative to the description's folder"},
        {"/etc/passwd", "must be a file name relative to the description's folder"},
        {"C:\\\\secret.rtf", "must be a file name relative"},
        {"../secret.rtf", "must not leave the description's folder"},
        {"sub/../../secret.rtf", "must not leave the description's folder"},
        {"sub\\\\..\\\\..\\\\secret.rtf", "must not leave the description's folder"},
        {"out-link.rtf", "leads out of the description's folder"},
        {"device", "leads out of the description's folder"},
        {"folder.rtf", "is a folder, not a regular file"},
        {"pipe", "is a named pipe (FIFO), not a regular file"},
        {"missing.rtf", "cannot be found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each round overwrites the same source.json in "in", so the folder that names are
        // resolved against does not change between cases.
        const std::string source =
            dir.Write("in/source.json", R"({"description": ")" + c.Name + R"(", "items": []})");
        try {
            const TDocumentSource s = TDocumentSource::Load(source);
            if (c.Message) ADD_FAILURE() << "accepted";
            // The stored path has its links resolved: for in-link.rtf it must be the path of
            // in/text.rtf, not that of the link.
            EXPECT_EQ(fs::path(s.DescriptionFile), fs::canonical(dir.File("in/" + c.Name)));
        } catch (const ESourceError& e) {
            // An exception is wrong for a name that should be accepted, and its text is then the
            // failure message; for the others the text must contain the expected reason.
            if (!c.Message)
                ADD_FAILURE() << e.what();
            else
                EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
}
