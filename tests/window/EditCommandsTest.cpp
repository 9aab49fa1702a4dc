// Undo and redo in the window, through the keys a person presses.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "host/IoModule.h"
#include "platform/TreeListView.h"
#include "tests/window/WindowFixture.h"
#include "window/EditCommands.h"

using namespace windowtest;
using namespace platform;

namespace {

class EditCommandsTest : public WindowTest {
protected:
    void Open(const std::vector<testsupport::TItemRow>& items) {
        OpenWithManagers(items);
        Form->show();
        Form->widget()->activateWindow();
        QApplication::setActiveWindow(Form->widget());
    }
    std::string OnDisk(const std::string& code) {
        auto doc = TIoModule::OpenDocument(Dir.File("Unit.db"), false);
        return doc->BaseInfoTable()->GetInfo(code);
    }
    TTreeListNode* RowOf(TTreeList* tree, const std::string& name) {
        for (int i = 0; i < tree->count(); ++i)
            if (tree->item(i)->text(1) == name) return tree->item(i);
        return nullptr;
    }
    static QWidget* EditorOf(TTreeList* tree) {
        for (auto* line : tree->view()->findChildren<QLineEdit*>())
            if (line->isVisible()) return line;
        for (auto* memo : tree->view()->findChildren<QPlainTextEdit*>())
            if (memo->isVisible()) return memo;
        return nullptr;
    }
    // Characters as the keyboard sends them, one key event each with its text.
    static void Type(QWidget* target, const QString& text) {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &release);
        }
    }
    // Types over the content cell of the row with real key events: a click opens the
    // editor, Ctrl+A selects its text, Ctrl+Enter ends the edit (the cell is multi-line).
    void TypeOver(TTreeList* tree, const std::string& name, const QString& text) {
        TTreeListNode* row = RowOf(tree, name);
        ASSERT_NE(row, nullptr) << name;
        tree->clickCell(row, 7);
        ASSERT_TRUE(tree->editing());
        QWidget* editor = EditorOf(tree);
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        Type(editor, text);
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_FALSE(tree->editing());
    }
    static void Press(int key, Qt::KeyboardModifiers modifiers) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
    }
};

// Ctrl+Z after typing over a cell gives the old content back, in the row, the document and
// the title; Ctrl+Y and Ctrl+Shift+Z give the typed one again.
TEST_F(EditCommandsTest, CtrlZUndoesTypingOverACell) {
    Open({{.Code = "YSMC", .Content = "旧名称", .Name = "预算名称", .Kind = 1},
          {.Code = "JSDW", .Content = "甲公司", .Name = "建设单位", .Kind = 1}});
    TTreeList* t = Form->tlBudgetInfo;
    TypeOver(t, "预算名称", QStringLiteral("新名称"));
    ASSERT_EQ(OnDisk("YSMC"), "新名称");
    ASSERT_EQ(Form->LblProName->caption(), "新名称 ");

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(OnDisk("YSMC"), "旧名称");
    EXPECT_EQ(RowOf(t, "预算名称")->text(7), "旧名称");
    EXPECT_EQ(Form->LblProName->caption(), "旧名称 ");
    EXPECT_EQ(t->focusedNode(), RowOf(t, "预算名称")) << "the focus stays on the row";

    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(OnDisk("YSMC"), "新名称");
    Press(Qt::Key_Z, Qt::ControlModifier);
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(OnDisk("YSMC"), "新名称");
    EXPECT_EQ(RowOf(t, "预算名称")->text(7), "新名称");
}

// Two edits are two steps; while an editor is open Ctrl+Z is the editor's own.
TEST_F(EditCommandsTest, EachEditIsOneStepAndTheOpenEditorKeepsItsUndo) {
    Open({{.Code = "YSMC", .Content = "旧名称", .Name = "预算名称", .Kind = 1},
          {.Code = "JSDW", .Content = "甲公司", .Name = "建设单位", .Kind = 1}});
    TTreeList* t = Form->tlBudgetInfo;
    TypeOver(t, "预算名称", QStringLiteral("一"));
    TypeOver(t, "建设单位", QStringLiteral("乙公司"));

    t->clickCell(RowOf(t, "预算名称"), 7);
    ASSERT_TRUE(t->editing());
    QWidget* line = EditorOf(t);
    ASSERT_NE(line, nullptr);
    line->setFocus();
    Type(line, QStringLiteral("二"));
    QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(OnDisk("JSDW"), "乙公司") << "not undone while typing";
    QTest::keyClick(line, Qt::Key_Escape);
    ASSERT_FALSE(t->editing());

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(OnDisk("JSDW"), "甲公司");
    EXPECT_EQ(OnDisk("YSMC"), "一");
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(OnDisk("YSMC"), "旧名称");
    EXPECT_FALSE(CanUndoEdit(*Form));
}

// A deleted row comes back with the menu's delete undone.
TEST_F(EditCommandsTest, UndoBringsADeletedRowBack) {
    Open({{.Code = "A", .Content = "1", .GroupNo = 2, .Name = "甲"},
          {.Code = "B", .Content = "2", .GroupNo = 2, .Name = "乙"}});
    Form->btnAttrInfo->click();
    TTreeList* t = Form->tlAttrInfo;
    t->setFocusedNode(RowOf(t, "甲"));
    dialogs::answerQuestion(true);
    Form->tbxbtnDel->click();
    ASSERT_EQ(t->count(), 1);
    ASSERT_EQ(OnDisk("A"), "");
    t->view()->setFocus();
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(t->count(), 2);
    EXPECT_NE(RowOf(t, "甲"), nullptr);
    EXPECT_EQ(OnDisk("A"), "1");
}

}  // namespace
