// The reference host's main window over the real plug-in: menus, status bar, the module's
// form in the middle, and the extension reached from the menus.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/HostApplication.h"
#include "app/HostMainWindow.h"
#include "app/PluginLibrary.h"
#include "host/DocumentHold.h"
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "host/Utils.h"
#include "platform/Dialogs.h"
#include "platform/Framework.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string binDir() {
    const char* dir = std::getenv("BASEINFO_BIN_DIR");
    return dir && *dir ? dir : BASEINFO_BIN_DIR;
}

class HostMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string plugin = binDir() + "/" + TPluginLibrary::FileName;
        if (!fs::exists(plugin)) GTEST_SKIP() << "no plug-in at " << plugin;
        // The host's own application, as the program runs it.
        PrepareHostApplication();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Dir.Path()));
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(Dir.Path()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Dir.Path()));
        SetAppDir(binDir());
        Library = std::make_unique<TPluginLibrary>(plugin);
        fs::copy_file(binDir() + "/Samples/Sample.db", Document);
    }
    void TearDown() override { SetAppDir(GetExeDir()); }

    testsupport::TTempDir Dir;
    const fs::path Document = fs::path(Dir.Path()) / "Sample.db";
    std::unique_ptr<TPluginLibrary> Library;
};

// The four menus with their commands; the form and the document's state once it is open.
TEST_F(HostMainWindowTest, MenusStatusBarAndTheModulesForm) {
    THostMainWindow window(*Library);
    const struct {
        const char* Menu;
        std::vector<const char*> Actions;
    } menus[] = {
        {"文件", {"新建...", "打开...", "最近打开", "另存为...", "比较…", "关闭", "", "退出"}},
        {"编辑",
         {"撤销\tCtrl+Z", "重做\tCtrl+Y, Ctrl+Shift+Z", "查找\tCtrl+F", "", "检查必填项\tF9"}},
        {"报表", {"打印预览\tCtrl+P", "打印...", "导出 PDF...", "导出 Excel", "费用组成图"}},
        {"帮助", {"关于"}}};
    for (const auto& m : menus) {
        QMenu* menu = window.menuNamed(QString::fromUtf8(m.Menu));
        ASSERT_NE(menu, nullptr) << m.Menu;
        std::vector<std::string> texts;
        for (QAction* action : menu->actions()) texts.push_back(action->text().toStdString());
        EXPECT_EQ(texts, std::vector<std::string>(m.Actions.begin(), m.Actions.end())) << m.Menu;
    }
    EXPECT_EQ(window.statusText(), "没有打开的文档 |  | ");
    EXPECT_FALSE(window.actionNamed("导出 PDF...")->isEnabled());

    ASSERT_TRUE(window.openDocument(Document.string(), true));
    window.show();
    EXPECT_EQ(window.statusText(), Document.string() + " | 可编辑 | 未修改");
    EXPECT_TRUE(window.actionNamed("导出 PDF...")->isEnabled());
    EXPECT_FALSE(window.actionNamed("撤销\tCtrl+Z")->isEnabled());
    ASSERT_NE(window.centralWidget(), nullptr);
    EXPECT_EQ(window.centralWidget()->objectName().toStdString(), "BaseInfoForm");

    const std::string dir = WINDOW_SHOTS_DIR;
    fs::create_directories(dir);
    EXPECT_TRUE(window.grab().save(QString::fromStdString(dir + "/host-main-window.png")));

    window.closeDocument();
    window.updateState();
    EXPECT_EQ(window.statusText(), "没有打开的文档 |  | ");
    EXPECT_FALSE(window.openDocument((fs::path(Dir.Path()) / "none.db").string(), true));
}

// The window holds the document it edits, as `show` does: another window does not get it
// (opened quietly, nothing is asked).
TEST_F(HostMainWindowTest, HoldsTheDocumentItEdits) {
    THostMainWindow window(*Library);
    ASSERT_TRUE(window.openDocument(Document.string(), true));
    EXPECT_EQ(TDocumentHold::tryTake(Document.string(), TDocumentHold::Mode::Shared), nullptr)
        << "a write beside the window";
    THostMainWindow second(*Library);
    EXPECT_FALSE(second.openDocument(Document.string(), true));
    window.closeDocument();
    EXPECT_NE(TDocumentHold::tryTake(Document.string(), TDocumentHold::Mode::Shared), nullptr);
}

// 另存为 copies through `copy`: the window goes on in the copy, and a document that is there
// already is not replaced.
TEST_F(HostMainWindowTest, SaveAsCopiesAndNeverReplacesADocument) {
    THostMainWindow window(*Library);
    ASSERT_TRUE(window.openDocument(Document.string(), true));
    const fs::path copy = fs::path(Dir.Path()) / "副本.db";
    std::string error;
    ASSERT_TRUE(window.saveCopyTo(copy.string(), &error)) << error;
    EXPECT_EQ(window.statusText(), copy.string() + " | 可编辑 | 未修改");
    window.closeDocument();
    ASSERT_TRUE(window.openDocument(Document.string(), true));
    EXPECT_FALSE(window.saveCopyTo(copy.string(), &error));
    EXPECT_NE(error.find(copy.string()), std::string::npos) << error;
    EXPECT_EQ(window.statusText(), Document.string() + " | 可编辑 | 未修改");
    window.closeDocument();
}

// The document's folder, made read-only for as long as the object lives: a user loses the
// write bit; root, whom permission bits do not stop, meets a read-only mount of the folder.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& folder, const fs::path& document) : Path(folder) {
        if (geteuid() != 0) {
            fs::permissions(document, fs::perms::owner_write, fs::perm_options::remove);
            return;
        }
        Mounted = ::mount(Path.c_str(), Path.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (!Mounted ||
            ::mount(nullptr, Path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr))
            Why = std::strerror(errno);
    }
    ~ReadOnlyFolder() {
        if (Mounted) ::umount2(Path.c_str(), MNT_DETACH);
    }
    fs::path Path;
    bool Mounted = false;
    std::string Why;  // why the folder could not be made read-only
};

TEST_F(HostMainWindowTest, ADocumentItMayNotWriteOpensReadOnly) {
    const ReadOnlyFolder readOnly(Dir.Path(), Document);
    ASSERT_TRUE(readOnly.Why.empty()) << "the folder cannot be made read-only: " << readOnly.Why;
    THostMainWindow window(*Library);
    ASSERT_TRUE(window.openDocument(Document.string(), true));
    EXPECT_EQ(window.statusText(), Document.string() + " | 只读 | 未修改");
    window.closeDocument();
}

// Closing saves what the module keeps up to date (the modification date); when that write
// fails the window still closes, says why and lets the document go: nothing stays half open.
TEST_F(HostMainWindowTest, AFailedSaveOnClosingIsToldAndTheDocumentStillCloses) {
    {
        // An old modification date, so that closing has something to write.
        auto document = TIoModule::OpenDocument(Document.string());
        ASSERT_TRUE(document->BaseInfoTable()->SetInfo("WJXGSJ", "2000年01月01日"));
    }
    THostMainWindow window(*Library);
    ASSERT_TRUE(window.openDocument(Document.string(), true));
    // Another program writes the file meanwhile and keeps it locked.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Document.string().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    platform::dialogs::reset();
    EXPECT_NO_THROW(window.closeDocument());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_FALSE(window.hasDocument());
    bool told = false;
    for (const platform::TDialogRecord& shown : platform::dialogs::history())
        if (shown.kind == platform::TDialogKind::Message &&
            shown.text.find(Document.string()) != std::string::npos)
            told = true;
    EXPECT_TRUE(told) << "the failed save is not told";
    EXPECT_NE(TDocumentHold::tryTake(Document.string(), TDocumentHold::Mode::Exclusive), nullptr)
        << "the window still holds the document it closed";
}

}  // namespace
