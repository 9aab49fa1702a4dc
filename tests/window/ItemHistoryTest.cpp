// The history of an item in the window, through the keys and buttons a person uses.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "host/ChangeLog.h"
#include "host/IoModule.h"
#include "platform/Button.h"
#include "platform/Dialogs.h"
#include "platform/Menus.h"
#include "platform/TreeListView.h"
#include "tests/window/WindowFixture.h"
#include "window/ItemHistory.h"

using namespace windowtest;
using namespace platform;

namespace {

// Drives the item history from the real window down to the document file and its change log. A
// test edits a cell with key events, opens the modal list by shortcut or menu, and acts on it from
// a handler registered beforehand. It then compares three places: the tree row, the stored item
// and the logged changes. The last two are read from Unit.db by path, not through the window's own
// objects.
class ItemHistoryTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        OpenWithManagers({{.Code = "YSMC", .Content = "旧名称", .Name = "预算名称", .Kind = 1},
                          {.Code = "JSDW", .Content = "甲公司", .Name = "建设单位", .Kind = 1}});
        // OpenWithManagers ends by showing and hiding the form, so it has to be shown again. The
        // activation after it matters because the tests send their shortcuts to
        // QApplication::focusWidget().
        Form->show();
        Form->widget()->activateWindow();
        QApplication::setActiveWindow(Form->widget());
    }
    std::string OnDisk(const std::string& code) {
        auto doc = TIoModule::OpenDocument(Dir.File("Unit.db"), false);
        return doc->BaseInfoTable()->GetInfo(code);
    }
    // Entries come newest first, so index 0 is the latest change to the item.
    std::vector<TChangeEntry> Logged(const std::string& code) {
        TChangeFilter filter;
        filter.Code = code;
        return ReadChanges(Dir.File("Unit.db"), filter);
    }
    // Looks at top-level rows only, comparing the name in column 1, and gives nullptr when none
    // matches.
    TTreeListNode* RowOf(const std::string& name) {
        TTreeList* tree = Form->tlBudgetInfo;
        for (int i = 0; i < tree->count(); ++i)
            if (tree->item(i)->text(1) == name) return tree->item(i);
        return nullptr;
    }
    // Types over the row's content cell with key events, as EditCommandsTest does.
    void TypeOver(const std::string& name, const QString& text) {
        TTreeList* tree = Form->tlBudgetInfo;
        TTreeListNode* row = RowOf(name);
        ASSERT_NE(row, nullptr) << name;
        tree->clickCell(row, 7);
        ASSERT_TRUE(tree->editing());
        QWidget* editor = nullptr;
        // The cell's editor may be single-line or multi-line, so both kinds are searched, and only
        // a visible one counts as open.
        for (auto* line : tree->view()->findChildren<QLineEdit*>())
            if (line->isVisible()) editor = line;
        for (auto* memo : tree->view()->findChildren<QPlainTextEdit*>())
            if (memo->isVisible()) editor = memo;
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        for (const QChar ch : text) {
            // Key code 0 with the character as text, because Chinese characters have no Qt key
            // code of their own.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(editor, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(editor, &release);
        }
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_FALSE(tree->editing());
    }
};

// Ctrl+H on an item lists its changes newest first (who, what made them, before and after);
// choosing the older one and pressing 恢复 stores its value as a new change, logged as a
// restore, which Ctrl+Z takes back as any edit.
TEST_F(ItemHistoryTest, CtrlHListsTheItemsChangesAndRestoreTakesAnEarlierValueBack) {
    TypeOver("预算名称", QStringLiteral("第一"));
    TypeOver("预算名称", QStringLiteral("第二"));
    // A failed ASSERT inside TypeOver leaves only that helper, so this check is what stops the
    // test if the typing did not reach the document.
    ASSERT_EQ(OnDisk("YSMC"), "第二");

    std::vector<std::vector<std::string>> rows;
    std::string caption;
    // Must be set before Ctrl+H, since the modal list is answered from inside that key press. The
    // cell texts are copied out for checking after the list has closed.
    dialogs::answerModal([&](TForm& form) {
        auto& list = dynamic_cast<THistoryForm&>(form);
        caption = form.caption();
        for (int i = 0; i < list.lstChanges->count(); ++i) {
            std::vector<std::string> row;
            for (int c = 0; c < 5; ++c) row.push_back(list.lstChanges->item(i)->text(c));
            rows.push_back(row);
        }
        // Row 1 is the older edit, 旧名称 to 第一. Restoring takes its after value, so the document
        // goes from 第二 to 第一, not to 旧名称.
        list.lstChanges->clickCell(list.lstChanges->item(1), 0);
        QTest::mouseClick(list.btnRestore->widget(), Qt::LeftButton);
        return form.modalResult();
    });
    TTreeList* tree = Form->tlBudgetInfo;
    tree->clickCell(RowOf("预算名称"), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);

    EXPECT_EQ(caption, "历史记录 - 预算名称");
    // The two edits, and the document's making before them.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][2], "cell edit");
    EXPECT_EQ(rows[0][3], "第一");
    EXPECT_EQ(rows[0][4], "第二");
    EXPECT_EQ(rows[1][3], "旧名称");
    EXPECT_EQ(rows[1][4], "第一");
    EXPECT_EQ(rows[0][1], ChangeAuthor());
    EXPECT_EQ(OnDisk("YSMC"), "第一");
    EXPECT_EQ(RowOf("预算名称")->text(7), "第一");
    std::vector<TChangeEntry> logged = Logged("YSMC");
    // The document's making, two edits and the restore make four.
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[0].Origin, "restore");
    EXPECT_EQ(logged[0].ContentBefore, "第二");

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(OnDisk("YSMC"), "第二");
    logged = Logged("YSMC");
    // Undo adds a fifth entry and leaves the restore's entry in the log.
    ASSERT_EQ(logged.size(), 5u);
    EXPECT_EQ(logged[0].Origin, "undo");
}

// The trees' context menu has the entry; 关闭 restores nothing.
TEST_F(ItemHistoryTest, TheContextMenuOpensTheListAndClosingItChangesNothing) {
    TMenuItem* entry = Form->PopupMnu1->findItem("tbxHistory");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->caption(), "历史记录…");
    bool restorable = true;
    // No list can have -1 rows, so the later check for 1 also shows that the handler ran.
    int rows = -1;
    dialogs::answerModal([&](TForm& form) {
        auto& list = dynamic_cast<THistoryForm&>(form);
        rows = list.lstChanges->count();
        restorable = list.btnRestore->enabled();
        QTest::mouseClick(list.btnClose->widget(), Qt::LeftButton);
        return form.modalResult();
    });
    // Picks the item whose history the menu entry will list. Column 1 is the name cell, not the
    // content cell 7 that TypeOver clicks to edit.
    Form->tlBudgetInfo->clickCell(RowOf("建设单位"), 1);
    entry->click();
    EXPECT_EQ(rows, 1);  // the document's making
    // The handler selects no row, so the restore button is already enabled when the list opens,
    // even with a single entry.
    EXPECT_TRUE(restorable);
    EXPECT_EQ(OnDisk("JSDW"), "甲公司");
    EXPECT_EQ(Logged("JSDW").size(), 1u);
}

}  // namespace
