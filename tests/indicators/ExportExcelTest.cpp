// The Excel export call: the library loaded by full path for each export, released after it,
// and the written workbook handed to the opener.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "host/BaseInfo.h"
#include "host/Utils.h"
#include "indicators/ExportExcel.h"
#include "records/InfoMan.h"
#include "tests/indicators/TechNormFixture.h"

namespace indicatorstest {
namespace {

using Lines = std::vector<std::string>;

// Takes text up to each newline; a rest after the last newline is dropped, so "a\nb" gives just
// "a". The fake library ends each log line with a newline, so nothing is lost here.
Lines ReadLines(const std::string& path) {
    Lines lines;
    std::string text = testsupport::TTempDir::Read(path);
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Follows each character with a zero byte, which is UTF-16 in little-endian order for ASCII: "A1"
// becomes 41 00 31 00. Texts outside ASCII would come out wrong.
std::string Utf16(const std::string& ascii) {
    std::string bytes;
    for (char c : ascii) bytes += {c, '\0'};
    return bytes;
}

// Uses the same %p format as the fake library, so that both write an address in the same way.
std::string PointerText(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

// Save dialogs answered by the test; what they were asked is kept.
class ScriptedDialogs : public THostDialogs {
public:
    bool ExecOpenDlg(std::string&, const std::string&, const std::string&) override {
        return false;
    }
    bool ExecSaveDlg(std::string& fileName, const std::string& filter,
                     const std::string& defaultExt, const std::string& initialDir) override {
        // Recorded before the answer is chosen, so cancelled dialogs can be checked as well. An
        // empty Answer means cancel.
        Asked.push_back(fileName + "|" + filter + "|" + defaultExt + "|" + initialDir);
        if (Answer.empty()) return false;
        fileName = Answer;
        return true;
    }
    int ShowQueryMsg(const std::string&) override { return idNo; }
    std::string Answer;
    Lines Asked;
};

// Adds the surroundings of an export to the indicator tree: two nested rows, a launcher that just
// records paths, scripted dialogs, and the environment variables through which the fake library
// learns its log file and its mode.
class ExportExcelTest : public TechNormTest {
protected:
    ExportExcelTest() {
        SetShellLauncher([this](const std::string& path) { Launched.push_back(path); });
        ::setenv("FAKE_EXPORT_LOG", LogPath.c_str(), 1);
        ::setenv("FAKE_EXPORT_MODE", "ok", 1);
        SetHostDialogs(&Dialogs);
        Item(&ItemRoot, 1, "A101", 2.5, 1000, "1.1;1.21");
        Item(ItemRoot.GetItem(0), 2, "A102", 3, 10);
        Man.SetSourceRoot(&ItemRoot);
        Man.Rebuild();
    }
    ~ExportExcelTest() override {
        // This body runs before the members are destroyed, so the dialogs and the launcher, which
        // point into this object, are taken out while they still exist.
        SetHostDialogs(nullptr);
        SetShellLauncher(nullptr);
        ::unsetenv("FAKE_EXPORT_LOG");
        ::unsetenv("FAKE_EXPORT_MODE");
    }

    Lines Log() const { return ReadLines(LogPath); }
    // Builds the line the fake library logs for a call, with the address of the fixture's own
    // tree: it proves that the tree itself reaches the library, along with the file name and the
    // flag.
    std::string Call(const std::string& file, int flag) const {
        return "call " + file + " " + PointerText(Tree.get()) + " " + std::to_string(flag);
    }

    const std::string LogPath = Dir.File("export.log");
    const std::string Workbook = Dir.File("某路段-技术经济指标.XLS");
    Lines Launched;
    ScriptedDialogs Dialogs;
};

#ifdef HAVE_EXPORT_EXCEL
TEST_F(ExportExcelTest, TheRealLibraryWritesTheTreeAndTheWorkbookIsOpened) {
    // Flag 0 writes the workbook and opens it; the second export below passes 1 and leaves
    // Launched unchanged.
    ASSERT_TRUE(ExportTreeToExcel(Workbook, Tree.get(), 0, BASEINFO_BIN_DIR));
    const std::string bytes = testsupport::TTempDir::Read(Workbook);
    ASSERT_GE(bytes.size(), 512u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    // The workbook holds this text with two bytes to a character. A102 is the code of the nested
    // item, so finding it shows that child rows are written too.
    EXPECT_NE(bytes.find(Utf16("A102")), std::string::npos);
    EXPECT_EQ(Launched, Lines{Workbook});

    // Another flag writes the workbook without opening it.
    const std::string second = Dir.File("second.XLS");
    EXPECT_TRUE(ExportTreeToExcel(second, Tree.get(), 1, BASEINFO_BIN_DIR));
    EXPECT_TRUE(FileExists(second));
    EXPECT_EQ(Launched, Lines{Workbook});
}

TEST_F(ExportExcelTest, AFailedExportOpensNeitherNothingNorTheOldWorkbook) {
    testsupport::TTempDir::Read(Dir.Write("old.XLS", "old workbook"));
    // More columns than a worksheet holds: the library refuses and keeps the old file.
    platform::TTreeList wide(nullptr);
    // 257 columns are one more than the 256 an .XLS worksheet can hold.
    for (int c = 0; c < 257; ++c) wide.createColumn();
    wide.add()->setText(0, "x");
    EXPECT_FALSE(ExportTreeToExcel(Dir.File("old.XLS"), &wide, 0, BASEINFO_BIN_DIR));
    EXPECT_EQ(testsupport::TTempDir::Read(Dir.File("old.XLS")), "old workbook");
    // A folder that does not exist.
    EXPECT_FALSE(
        ExportTreeToExcel(Dir.File("no/such/folder.XLS"), Tree.get(), 0, BASEINFO_BIN_DIR));
    EXPECT_TRUE(Launched.empty());
}
#endif

TEST_F(ExportExcelTest, EachExportLoadsAndReleasesTheLibrary) {
    const std::string second = Dir.File("b.XLS");
    EXPECT_TRUE(ExportTreeToExcel(Workbook, Tree.get(), 0, FAKE_EXPORT_DIR));
    // The folder may end with a slash or not; both forms must find the library.
    EXPECT_TRUE(ExportTreeToExcel(second, Tree.get(), 0, std::string(FAKE_EXPORT_DIR) + "/"));
    // An "unload" comes before the second "load", so the library is not kept between exports.
    EXPECT_EQ(Log(),
              (Lines{"load", Call(Workbook, 0), "unload", "load", Call(second, 0), "unload"}));
    EXPECT_EQ(Launched, (Lines{Workbook, second}));
}

TEST_F(ExportExcelTest, ALibraryThatFailsIsReleasedAndNothingIsOpened) {
    ::setenv("FAKE_EXPORT_MODE", "fail", 1);
    EXPECT_FALSE(ExportTreeToExcel(Workbook, Tree.get(), 0, FAKE_EXPORT_DIR));
    EXPECT_EQ(Log(), (Lines{"load", Call(Workbook, 0), "unload"}));

    ::setenv("FAKE_EXPORT_MODE", "throw", 1);
    EXPECT_THROW(ExportTreeToExcel(Workbook, Tree.get(), 0, FAKE_EXPORT_DIR), std::runtime_error);
    // The log keeps growing over the calls of this test, so just its last line is looked at: the
    // library is released even when the export throws.
    EXPECT_EQ(Log().back(), "unload");
    // An error of a type the library defines still reaches the caller, with its message,
    // after the library and the code of that type are gone.
    ::setenv("FAKE_EXPORT_MODE", "throw-own", 1);
    try {
        // The object thrown inside the library has its type's code there. For the message to be
        // readable after the unloading, the error has to be passed on as one that does not depend
        // on the library.
        ExportTreeToExcel(Workbook, Tree.get(), 0, FAKE_EXPORT_DIR);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the library's own error");
    }
    EXPECT_EQ(Log().back(), "unload");

    // Without the export function nothing is written, so nothing is opened.
    EXPECT_FALSE(ExportTreeToExcel(Workbook, Tree.get(), 0, FAKE_NOEXPORT_DIR));
    EXPECT_EQ(Log().back(), "unload");
    EXPECT_FALSE(FileExists(Workbook));
    EXPECT_TRUE(Launched.empty());
}

TEST_F(ExportExcelTest, AMissingOrBrokenLibraryIsASilentNoOp) {
    const std::string broken = Dir.Write("broken/ExportExcel.Dll", "not a library");
    // The folder "empty" is not created at all, while "broken" holds a text file under the
    // library's name. Both end with false and no exception, and the log stays empty because no
    // library code ran.
    for (const std::string& folder : {Dir.File("empty"), Dir.File("broken")}) {
        EXPECT_FALSE(ExportTreeToExcel(Workbook, Tree.get(), 0, folder)) << folder;
    }
    EXPECT_FALSE(FileExists(Workbook));
    EXPECT_TRUE(Launched.empty());
    EXPECT_TRUE(Log().empty());
}

TEST_F(ExportExcelTest, TheCommandProposesTheBudgetName) {
    auto document = TIoModule::OpenDocument(Dir.File("names.db"), true);
    TInfoMan infoMan(nullptr);
    infoMan.Table = document->BaseInfoTable();
    // The tail of an Asked entry: the bar after the name, the filter (which has a bar of its own),
    // the extension .XLS, and an empty initial folder after the last bar.
    const std::string filter = "|导出EXCEL(*.XLS)|*.XLS|.XLS|";
    // With an empty name the proposal starts with the dash; the call without a records manager
    // further down gives the same.
    for (const char* name : {"某路段", ""}) {
        infoMan.Table->SetInfo("YSMC", name);
        Dialogs.Asked.clear();
        EXPECT_FALSE(ExportTechNormTable(&infoMan, Tree.get(), FAKE_EXPORT_DIR));  // cancelled
        EXPECT_EQ(Dialogs.Asked, Lines{std::string(name) + "-技术经济指标" + filter});
    }
    Dialogs.Asked.clear();
    EXPECT_FALSE(ExportTechNormTable(nullptr, Tree.get(), FAKE_EXPORT_DIR));
    EXPECT_EQ(Dialogs.Asked, Lines{"-技术经济指标" + filter});
    // The dialog comes first: none of the cancelled commands loaded the library.
    EXPECT_TRUE(Log().empty());

    Dialogs.Answer = Workbook;
    EXPECT_TRUE(ExportTechNormTable(&infoMan, Tree.get(), FAKE_EXPORT_DIR));
    EXPECT_EQ(Log(), (Lines{"load", Call(Workbook, 0), "unload"}));
    EXPECT_EQ(Launched, Lines{Workbook});
}

}  // namespace
}  // namespace indicatorstest
