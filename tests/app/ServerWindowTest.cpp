// The desktop window on a document on the test server: held against another window as a
// file is, and when another user changes an item the window shows, the save of the user's
// edit is refused, the user is told, and the window shows the document as the server now
// holds it; nothing the other user or the user stored is lost.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/HostApplication.h"
#include "app/HostMainWindow.h"
#include "app/HostSession.h"
#include "app/PluginLibrary.h"
#include "host/DocumentHold.h"
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "host/Utils.h"
#include "intf/IntfBaseInfo.h"
#include "intf/IntfForm.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/TreeList.h"
#include "tests/host/StoreParam.h"

namespace fs = std::filesystem;
using hosttest::TStore;
using platform::TKey;
using platform::TTreeList;
using platform::TTreeListNode;

namespace {

std::string binDir() {
    const char* dir = std::getenv("BASEINFO_BIN_DIR");
    return dir && *dir ? dir : BASEINFO_BIN_DIR;
}

TTreeListNode* RowNamed(TTreeListNode* node, const std::string& name) {
    if (node->text(1) == name) return node;
    for (int i = 0; i < node->count(); ++i)
        if (TTreeListNode* found = RowNamed(node->item(i), name)) return found;
    return nullptr;
}

TTreeListNode* RowNamed(TTreeList* tree, const std::string& name) {
    for (int i = 0; i < tree->count(); ++i)
        if (TTreeListNode* found = RowNamed(tree->item(i), name)) return found;
    return nullptr;
}

class ServerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Docs.Available()) BASEINFO_WITHOUT_SERVER();
        const std::string plugin = binDir() + "/" + TPluginLibrary::FileName;
        if (!fs::exists(plugin)) GTEST_SKIP() << "no plug-in at " << plugin;
        // The host's own application: what a handler raises reaches the user as a message.
        PrepareHostApplication();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Docs.Dir.Path()));
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(Docs.Dir.Path()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Docs.Dir.Path()));
        SetAppDir(binDir());
        platform::dialogs::reset();
        Library = std::make_unique<TPluginLibrary>(plugin);
        TIoModule::CopyDocument(binDir() + "/Samples/Sample.db", Name);
    }
    void TearDown() override { SetAppDir(GetExeDir()); }

    // Another user, on a connection of their own, changes an item and stores it.
    void ChangeElsewhere(const std::string& code, const std::string& value) {
        auto document = TIoModule::OpenDocument(Name);
        TBaseInfoTable* table = document->BaseInfoTable();
        ASSERT_TRUE(table->Open());
        ASSERT_TRUE(table->Locate("Code", TFieldValue{code})) << code;
        auto* item = dynamic_cast<TBaseInfo*>(table->GetCurObject());
        ASSERT_NE(item, nullptr);
        item->Content = value;
        item->Save(0);
    }
    // The item as the server holds it.
    std::string Stored(const std::string& code) {
        auto document = TIoModule::OpenForReading(Name);
        TBaseInfoTable* table = document->BaseInfoTable();
        return table->Open() ? table->GetInfo(code) : "(no table)";
    }
    // A new value typed into the content cell of the row, as a user types it, with Enter.
    static void Type(TTreeList* tree, const std::string& row, const std::string& text) {
        TTreeListNode* node = RowNamed(tree, row);
        ASSERT_NE(node, nullptr) << row;
        tree->clickCell(node, 7);
        ASSERT_TRUE(tree->editing()) << row;
        tree->pressKey(TKey::Tab, platform::ssShift);  // leave and come back: the text is selected
        tree->pressKey(TKey::Tab);
        tree->typeText(text);
        tree->pressKey(TKey::Return);
        // What the window does after the event (the reload) runs too.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    hosttest::TStoreDocs Docs{TStore::Server};
    const std::string Name = Docs.Name("Conflict");
    std::unique_ptr<TPluginLibrary> Library;
};

TEST_F(ServerWindowTest, ARefusedSaveIsToldAndTheWindowShowsWhatTheServerHolds) {
    THostMainWindow window(*Library);
    ASSERT_TRUE(window.openDocument(Name, true));
    window.show();
    TIntfForm* form = window.session()->Module().Form;
    ASSERT_NE(form, nullptr);
    auto* tree = dynamic_cast<TTreeList*>(form->findControl("tlBudgetInfo"));
    auto* title = form->findControl("LblProName");
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(title, nullptr);

    // An edit of the user's own is stored at once.
    Type(tree, "编制单位", "我的编制单位");
    ASSERT_EQ(Stored("BZDW"), "我的编制单位");

    ChangeElsewhere("YSMC", "别人改的预算名称");
    ChangeElsewhere("YSBH", "OTHER-7");
    Type(tree, "预算名称", "我改的预算名称");

    // The user is told which item another user changed ...
    bool told = false;
    for (const platform::TDialogRecord& shown : platform::dialogs::history())
        if (shown.kind == platform::TDialogKind::Message &&
            shown.text.find("changed by another user") != std::string::npos &&
            shown.text.find("\"YSMC\"") != std::string::npos &&
            shown.text.find("窗口将重新读取文档") != std::string::npos)
            told = true;
    EXPECT_TRUE(told) << "no message names the item another user changed";
    // ... the window shows what the server holds, in the tree and in the title ...
    TTreeListNode* row = RowNamed(tree, "预算名称");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(7), "别人改的预算名称");
    ASSERT_NE(RowNamed(tree, "预算编号"), nullptr);
    EXPECT_EQ(RowNamed(tree, "预算编号")->text(7), "OTHER-7");
    EXPECT_NE(title->caption().find("别人改的预算名称"), std::string::npos) << title->caption();
    // ... and nothing was overwritten: the other user's values and the user's earlier edit.
    EXPECT_EQ(Stored("YSMC"), "别人改的预算名称");
    EXPECT_EQ(Stored("YSBH"), "OTHER-7");
    EXPECT_EQ(Stored("BZDW"), "我的编制单位");
    EXPECT_EQ(RowNamed(tree, "编制单位")->text(7), "我的编制单位");

    // Typed again over what is now shown, the value is the user's to store.
    Type(tree, "预算名称", "我改的预算名称");
    EXPECT_EQ(Stored("YSMC"), "我改的预算名称");
    EXPECT_NE(title->caption().find("我改的预算名称"), std::string::npos) << title->caption();
    window.closeDocument();
    EXPECT_EQ(Stored("YSBH"), "OTHER-7") << "closing writes back nothing it did not change";
}

// Another window holds the document: this one asks, and opens it read-only only on yes.
TEST_F(ServerWindowTest, ADocumentAnotherWindowHoldsOpensReadOnlyWhenTheUserSaysSo) {
    auto other = TDocumentHold::tryTake(Name, TDocumentHold::Mode::Exclusive);
    ASSERT_NE(other, nullptr);
    const std::string before = Stored("YSMC");
    THostMainWindow window(*Library);
    platform::dialogs::answerQuestion(false);
    EXPECT_FALSE(window.openDocument(Name));
    ASSERT_FALSE(platform::dialogs::history().empty());
    const platform::TDialogRecord& asked = platform::dialogs::history().back();
    EXPECT_EQ(asked.kind, platform::TDialogKind::Question);
    // The holder as a person reads it: the machine and the database role.
    EXPECT_NE(asked.text.find(Name + " 正由计算机 "), std::string::npos) << asked.text;
    EXPECT_NE(asked.text.find("上的数据库角色 "), std::string::npos) << asked.text;
    EXPECT_FALSE(window.hasDocument());

    platform::dialogs::answerQuestion(true);
    ASSERT_TRUE(window.openDocument(Name));
    window.show();
    EXPECT_EQ(window.statusText(), Name + " | 只读 | 未修改");
    auto* tree =
        dynamic_cast<TTreeList*>(window.session()->Module().Form->findControl("tlBudgetInfo"));
    ASSERT_NE(tree, nullptr);
    TTreeListNode* row = RowNamed(tree, "预算名称");
    ASSERT_NE(row, nullptr);
    tree->clickCell(row, 7);
    EXPECT_FALSE(tree->editing()) << "a read-only window opens no cell editor";
    tree->typeText("不该写入");
    tree->pressKey(TKey::Return);
    window.closeDocument();
    EXPECT_EQ(Stored("YSMC"), before);
    // The other window's hold is untouched by this one's coming and going.
    EXPECT_EQ(TDocumentHold::tryTake(Name, TDocumentHold::Mode::Shared), nullptr);
}

// The desktop window's hold ends with its session, and another program takes the document in
// the gap: the window turns read-only, its status bar says so, and it writes nothing more.
TEST_F(ServerWindowTest, AWindowWhoseHoldAnotherProgramTookInTheGapTurnsReadOnly) {
    THostMainWindow window(*Library);
    ASSERT_TRUE(window.openDocument(Name, true));
    window.show();
    EXPECT_EQ(window.statusText(), Name + " | 可编辑 | 未修改");
    const std::vector<std::string> holder = Docs.ReadRows(
        Name,
        "SELECT CAST(l.pid AS text) FROM pg_locks l JOIN pg_namespace n ON l.objid = n.oid "
        "WHERE l.locktype = 'advisory' AND l.mode = 'ExclusiveLock' AND l.granted AND "
        "n.nspname = '" +
            hosttest::TStoreDocs::DocumentOf(Name) + "'");
    ASSERT_EQ(holder.size(), 1u);
    Docs.RunSql(Name, "SELECT pg_terminate_backend(" + holder[0] + ", 5000)");
    auto other = TDocumentHold::tryTake(Name, TDocumentHold::Mode::Exclusive);
    ASSERT_NE(other, nullptr) << "the window took its hold again too soon";
    for (int i = 0; i < 100 && window.statusText().find("只读") == std::string::npos; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(window.statusText(), Name + " | 只读 | 未修改");
    const std::string before = Stored("YSMC");
    auto* tree =
        dynamic_cast<TTreeList*>(window.session()->Module().Form->findControl("tlBudgetInfo"));
    ASSERT_NE(tree, nullptr);
    TTreeListNode* row = RowNamed(tree, "预算名称");
    ASSERT_NE(row, nullptr);
    tree->clickCell(row, 7);
    EXPECT_FALSE(tree->editing()) << "a window that lost its hold opens no cell editor";
    window.closeDocument();
    EXPECT_EQ(Stored("YSMC"), before);
    EXPECT_EQ(TDocumentHold::tryTake(Name, TDocumentHold::Mode::Shared), nullptr)
        << "the other program's hold is untouched";
}

}  // namespace
