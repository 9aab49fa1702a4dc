// The find bar through the keys a person presses.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTextEdit>

#include "platform/Render.h"
#include "platform/TextFind.h"
#include "platform/TreeListView.h"
#include "tests/window/WindowFixture.h"
#include "window/FindBar.h"

using namespace windowtest;
using namespace platform;

namespace {

class FindBarTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        OpenWithManagers({
            {.Code = "YSMC", .Content = "某高速公路", .Name = "预算名称", .Kind = 1},
            {.Code = "JSDW", .Content = "交通厅", .Name = "建设单位", .Kind = 1},
            {.Code = "GROUPA", .Content = "", .GroupNo = 2, .Name = "桥梁", .ID = "G1"},
            {.Code = "QLZC",
             .Content = "1860m",
             .GroupNo = 2,
             .Name = "桥梁总长",
             .ID = "G2",
             .PARENTID = "G1"},
            {.Code = "SDZC", .Content = "0", .GroupNo = 2, .Name = "隧道总长", .SEQ = 2},
            {.Code = "QLSL", .Content = "12", .GroupNo = 2, .Name = "Bridge count", .SEQ = 3},
            {.Code = "BZXX", .GroupNo = 0, .Blob = "{\\rtf1\\ansi The road of <#YSMC#>.\\par}"},
        });
        Form->show();
        Form->widget()->activateWindow();
        QApplication::setActiveWindow(Form->widget());
        Form->btnBudgetInfo->click();
        Bar = FindBarOf(*Form);
        ASSERT_NE(Bar, nullptr);
    }
    static void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
    }
    static void Type(const QString& text) {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(QApplication::focusWidget(), &press);
        }
    }
    TFindBar* Bar = nullptr;
};

// Ctrl+F opens the bar; Enter goes to an item on another page, switching the page and
// focusing the row; F3 and Shift+F3 step on and back, also across pages.
TEST_F(FindBarTest, CtrlFFindsAnItemOnAnotherPage) {
    Form->tlBudgetInfo->view()->setFocus();
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Bar->visible());
    EXPECT_EQ(QApplication::focusWidget(), Bar->edtFind->widget());
    Type(QStringLiteral("桥梁"));
    EXPECT_EQ(Bar->text(), "桥梁");
    EXPECT_EQ(Bar->status(), "共 2 处");
    Press(Qt::Key_Return);
    EXPECT_EQ(Form->pgcInfo->activePageIndex(), 2) << "the characteristics page";
    TTreeListNode* focused = Form->tlAttrInfo->focusedNode();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(1), "桥梁");
    EXPECT_EQ(Bar->status(), "1 / 2");
    EXPECT_EQ(QApplication::focusWidget(), Form->tlAttrInfo->view());

    Press(Qt::Key_F3);
    ASSERT_NE(Form->tlAttrInfo->focusedNode(), nullptr);
    EXPECT_EQ(Form->tlAttrInfo->focusedNode()->text(1), "桥梁总长");
    EXPECT_TRUE(Form->tlAttrInfo->focusedNode()->parent()->expanded()) << "made visible";
    Press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Form->tlAttrInfo->focusedNode()->text(1), "桥梁");

    // Case does not count; a match in a code of the budget page brings that page back.
    Press(Qt::Key_F, Qt::ControlModifier);
    Press(Qt::Key_A, Qt::ControlModifier);
    Type(QStringLiteral("jsdw"));
    Press(Qt::Key_Return);
    EXPECT_EQ(Form->pgcInfo->activePageIndex(), 0);
    EXPECT_EQ(Form->tlBudgetInfo->focusedNode()->text(1), "建设单位");

    Press(Qt::Key_F, Qt::ControlModifier);
    Press(Qt::Key_A, Qt::ControlModifier);
    Type(QStringLiteral("BRIDGE"));
    Press(Qt::Key_Return);
    EXPECT_EQ(Form->tlAttrInfo->focusedNode()->text(1), "Bridge count");
    // Escape in the bar closes it; the focus goes back to the tree.
    Press(Qt::Key_F, Qt::ControlModifier);
    Press(Qt::Key_Escape);
    EXPECT_FALSE(Bar->visible());
    EXPECT_EQ(QApplication::focusWidget(), Form->tlAttrInfo->view());
}

// The description is searched as browse mode shows it: a match there opens its page and
// selects the text in the editor.
TEST_F(FindBarTest, FindsTheDescriptionsText) {
    Form->tlBudgetInfo->view()->setFocus();
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(QStringLiteral("高速"));
    EXPECT_EQ(Bar->status(), "共 2 处") << "the budget name and its value in the description";
    Press(Qt::Key_Return);
    EXPECT_EQ(Form->pgcInfo->activePageIndex(), 0);
    Press(Qt::Key_F3);
    EXPECT_EQ(Form->pgcInfo->activePageIndex(), 1);
    auto* editor = qobject_cast<QTextEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("高速"));
    Press(Qt::Key_F3);
    EXPECT_EQ(Form->pgcInfo->activePageIndex(), 0) << "round again";
}

// The filter shows only the matching rows of the shown tree and the rows above them; off,
// every row is back.
TEST_F(FindBarTest, FilterShowsOnlyMatchingRows) {
    Form->btnAttrInfo->click();
    Form->tlAttrInfo->view()->setFocus();
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(QStringLiteral("总长"));
    Bar->ckbFilter->click();
    TTreeList* t = Form->tlAttrInfo;
    auto hidden = [t](const std::string& name) {
        for (int i = 0; i < t->count(); ++i) {
            if (t->item(i)->text(1) == name) return nodeHidden(*t, t->item(i));
            for (int j = 0; j < t->item(i)->count(); ++j)
                if (t->item(i)->item(j)->text(1) == name)
                    return nodeHidden(*t, t->item(i)->item(j));
        }
        return true;
    };
    EXPECT_FALSE(hidden("桥梁")) << "above a match";
    EXPECT_FALSE(hidden("桥梁总长"));
    EXPECT_FALSE(hidden("隧道总长"));
    EXPECT_TRUE(hidden("Bridge count"));
    const std::string dir = WINDOW_SHOTS_DIR;
    std::filesystem::create_directories(dir);
    Form->setBounds(0, 0, 1016, 694);
    EXPECT_TRUE(renderToPng(*Form, dir + "/find-bar.png"));
    Bar->ckbFilter->click();
    EXPECT_FALSE(hidden("Bridge count"));
}

}  // namespace
