// The tree grid as a person at the keyboard meets it: every key and click here is a real Qt
// event sent to the widget that has the focus, never a text set behind the editor's back.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/Framework.h"
#include "platform/TreeList.h"
#include "platform/TreeListView.h"
#include "platform/UserInput.h"

using namespace platform;
using Log = std::vector<std::string>;

namespace {

// As the information trees: a read-only sequence, a name the tree refuses to edit, the
// content edited through a wrapper with a multi-line, pick-list or date editor.
enum Col { cSeq, cName, cMemo, cPick, cDate, cContent };

// A form with a four-row tree and a hidden calendar panel. The user sees the sequence, name and
// content columns; the memo, pick and date columns are hidden and lend their editors to the
// content column, chosen by the row's name. Rows 0 and 3 edit as multi-line text, row 1 as a pick
// list and row 2 as a date. Every content cell starts as "old".
class TreeListKeys : public ::testing::Test {
protected:
    void SetUp() override {
        TApplication::ensureQtApp();
        form = std::make_unique<TForm>();
        form->setBounds(0, 0, 700, 400);
        panel = new TPanel(form.get());
        panel->hide();
        panel->setBounds(0, 0, 270, 175);
        calendar = new TMonthCalendar(panel);
        calendar->setBounds(0, 0, 267, 143);
        ok = new TButton(panel);
        ok->setBounds(100, 150, 75, 21);
        // As the default button it is pressed by Return while the calendar has the keyboard, which
        // lets the calendar test finish without a mouse.
        static_cast<QPushButton*>(ok->widget())->setDefault(true);
        // Writes the chosen date into the content cell without padding, as in 2009-9-9, and then
        // closes the editor. This handler is what carries a date from the calendar to the cell.
        ok->OnClick = [this](TObject*) {
            const auto d = calendar->date();
            tree->focusedNode()->setText(cContent, std::to_string(int(d.year())) + "-" +
                                                       std::to_string(unsigned(d.month())) + "-" +
                                                       std::to_string(unsigned(d.day())));
            tree->closeEditor();
        };
        tree = new TTreeList(form.get());
        tree->setAlign(TAlign::Client);
        // The kinds are listed in the order of Col, so each enumerator is also the index of its
        // column. A change to one list needs the same change in the other.
        for (TColumnKind k : {TColumnKind::Plain, TColumnKind::Plain, TColumnKind::Memo,
                              TColumnKind::PickList, TColumnKind::Popup, TColumnKind::Wrapper})
            tree->createColumn(k);
        for (int c : {cMemo, cPick, cDate}) tree->column(c)->setVisible(false);
        tree->column(cSeq)->setReadOnly(true);
        tree->column(cSeq)->setWidth(40);
        tree->column(cName)->setWidth(80);
        tree->column(cContent)->setWidth(120);
        // The tests rely on these positions: the entries have indexes 0 to 4, the third is the one
        // starting with 三, and the last is also the longest.
        tree->column(cPick)->pickItems = {"一类地区", "二类地区", "三类地区", "first floor",
                                          "a rather long entry of the pick list"};
        tree->column(cDate)->popupControl = panel;
        // With this set, typing on a date cell edits its text and leaves the calendar closed; F4
        // still drops it down.
        tree->column(cDate)->textEditable = true;
        // Returns the index of the column whose editor serves this row. A name other than "pick"
        // or "date" falls through to the memo.
        tree->column(cContent)->OnGetEditColumn = [](TTreeListColumn&, TTreeListNode* n) {
            const std::string kind = n->text(cName);
            return kind == "pick" ? int(cPick) : kind == "date" ? int(cDate) : int(cMemo);
        };
        // The name column is not read-only; its edits are refused here, one by one. Tab therefore
        // has two kinds of cell to pass over, this one and the read-only sequence.
        tree->OnEditing = [this](TTreeList& t, TTreeListNode*, bool& allow) {
            if (t.focusedColumn() == cName) allow = false;
        };
        // Records each reported edit with the text the cell then holds, so a test can tell a taken
        // edit from a cancelled one.
        tree->OnEdited = [this](TTreeList&, TTreeListNode* n) {
            log.push_back("edited:" + n->text(cContent));
        };
        for (const char* name : {"text", "pick", "date", "text"}) {
            auto* n = tree->add();
            n->setText(cSeq, std::to_string(tree->count()));
            n->setText(cName, name);
            n->setText(cContent, "old");
        }
        form->show();
        form->widget()->activateWindow();
        // Lets Qt handle the show and activation events before a test sends its first key, since
        // the keys go to whichever widget has the focus.
        QApplication::processEvents();
    }
    void TearDown() override {
        // Ends an open edit while the fixture is still whole. The log is destroyed before the
        // form, so an edit reported during the form's destruction would write to a dead vector.
        if (tree->editing()) tree->cancelEditor();
    }

    TTreeListNode* row(int i) const { return tree->item(i); }
    // A click on the cell, then what the keyboard has.
    QWidget* clickContent(int r) {
        tree->clickCell(row(r), cContent);
        return keyboardTarget();
    }
    // The drop-down is a top-level window of its own, so it is searched for among those and not
    // under the tree. Hidden windows are skipped; the result is null when no list is open.
    QListWidget* openList() const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* l = w->findChild<QListWidget*>(); l && w->isVisible()) return l;
        return nullptr;
    }

    std::unique_ptr<TForm> form;
    TPanel* panel = nullptr;
    TMonthCalendar* calendar = nullptr;
    TButton* ok = nullptr;
    TTreeList* tree = nullptr;
    Log log;
};

TEST_F(TreeListKeys, TypingOverACellKeepsTheOrderOfTheKeys) {
    const struct { const char* typed; } cases[] = {{"ABC"}, {"中文字"}, {"a1 二类"}};
    for (const auto& c : cases) {
        // Focuses the cell without opening its editor. The first key then has to open it and
        // replace the old text, and the keys after it go to the editor.
        tree->focusCell(row(0), cContent);
        QWidget* view = keyboardTarget();
        ASSERT_EQ(view, tree->view()) << "the tree has the keyboard";
        ASSERT_TRUE(typeText(c.typed));
        ASSERT_TRUE(tree->editing());
        auto* memo = qobject_cast<QPlainTextEdit*>(keyboardTarget());
        ASSERT_NE(memo, nullptr) << "the later keys go to the editor";
        // A caret left in front of the first letter would turn "ABC" into "BCA".
        EXPECT_EQ(memo->textCursor().position(), memo->toPlainText().size())
            << "the caret follows the typed text";
        pressKey(TKey::Return);
        EXPECT_FALSE(tree->editing()) << "Enter takes the edit";
        EXPECT_EQ(row(0)->text(cContent), c.typed);
    }
}

// A click opens the editor with the caret behind "old", so typing adds to the text. On a cell that
// is focused but not open, typing replaces it.
TEST_F(TreeListKeys, ClickThenTypeExtendsTheTextAfterIt) {
    QWidget* target = clickContent(0);
    ASSERT_TRUE(tree->editing()) << "the click opens the editor";
    ASSERT_EQ(target, tree->keyboardWidget());
    typeText("中X");
    pressKey(TKey::Return);
    EXPECT_EQ(row(0)->text(cContent), "old中X");
}

TEST_F(TreeListKeys, EnterShiftEnterAndEscape) {
    clickContent(0);
    typeText("a");
    pressKey(TKey::Return, ssShift);
    typeText("b");
    EXPECT_TRUE(tree->editing()) << "Shift+Enter breaks the line";
    pressKey(TKey::Return);
    EXPECT_EQ(row(0)->text(cContent), "olda\nb");

    // Row 3 has the multi-line editor too, so the cancelled edit differs from the one above in its
    // last key alone.
    clickContent(3);
    typeText("zz");
    pressKey(TKey::Escape);
    EXPECT_FALSE(tree->editing());
    EXPECT_EQ(row(3)->text(cContent), "old") << "Escape keeps the old value";
    EXPECT_EQ(log, (Log{"edited:olda\nb"})) << "and reports no edit";
}

TEST_F(TreeListKeys, TabGoesToTheNextEditableCellOnly) {
    clickContent(0);
    typeText("1");
    // The next cells in order are the sequence and name of row 1. The first is read-only and the
    // second is refused by OnEditing, so the focus lands on the content of row 1.
    pressKey(TKey::Tab);
    EXPECT_EQ(row(0)->text(cContent), "old1") << "Tab takes the edit";
    EXPECT_EQ(tree->focusedNode(), row(1)) << "past the read-only sequence and the name";
    EXPECT_EQ(tree->focusedColumn(), cContent);
    EXPECT_TRUE(tree->editing());
    // Closes the editor but leaves the focus on row 1, so the next Tab is pressed in the tree
    // itself and must still move on.
    pressKey(TKey::Escape);  // the pick list's editor
    pressKey(TKey::Tab);
    EXPECT_EQ(tree->focusedNode(), row(2));
    tree->cancelEditor();
    tree->focusCell(row(2), cContent);
    pressKey(TKey::Tab);
    typeText("新");
    pressKey(TKey::Return);
    EXPECT_EQ(row(3)->text(cContent), "新") << "typing in a cell tabbed into replaces its text";
    tree->focusCell(row(2), cContent);
    pressKey(TKey::Tab, ssShift);
    EXPECT_EQ(tree->focusedNode(), row(1)) << "Shift+Tab goes back the same way";
    EXPECT_EQ(tree->focusedColumn(), cContent);
    tree->cancelEditor();
    tree->focusCell(row(3), cContent);
    // Row 3 is the last row and content its last visible column, so there is nowhere further to
    // go.
    pressKey(TKey::Tab);
    EXPECT_EQ(tree->focusedNode(), row(3)) << "after the last editable cell the focus stays";
    EXPECT_EQ(tree->focusedColumn(), cContent);
}

TEST_F(TreeListKeys, PickListByKeysOnly) {
    // The same round runs twice, opening the list with F4 first and with Alt+Down the second time.
    // Both rounds end in Escape, so the cell still holds "old" for the next part.
    for (unsigned shift : {0u, 1u}) {
        tree->focusCell(row(1), cContent);
        pressKey(TKey::F2);
        ASSERT_TRUE(tree->editing());
        ASSERT_FALSE(tree->droppedDown());
        if (shift)
            pressKey(TKey::Down, ssAlt);
        else
            pressKey(TKey::F4);
        ASSERT_TRUE(tree->droppedDown()) << (shift ? "Alt+Down" : "F4") << " opens the list";
        QListWidget* list = openList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(keyboardTarget(), list) << "the open list has the keyboard";
        pressKey(TKey::End);
        EXPECT_EQ(list->currentRow(), 4);
        // Home goes to 0, two Downs to 2 and Up back to 1.
        pressKey(TKey::Home);
        pressKey(TKey::Down);
        pressKey(TKey::Down);
        pressKey(TKey::Up);
        EXPECT_EQ(list->currentRow(), 1);
        // Escape works in two stages: the first closes the list and keeps the editor open, the
        // second closes the editor.
        pressKey(TKey::Escape);
        EXPECT_FALSE(tree->droppedDown()) << "Escape closes the list";
        EXPECT_EQ(tree->editText(), "old") << "without a change";
        pressKey(TKey::Escape);
        EXPECT_FALSE(tree->editing());
    }
    EXPECT_TRUE(log.empty()) << "nothing was written";

    tree->focusCell(row(1), cContent);
    pressKey(TKey::F4);  // a closed cell opens its editor and list at once
    ASSERT_TRUE(tree->droppedDown());
    EXPECT_EQ(openList()->currentRow(), 0) << "a value outside the list: the first entry";
    pressKey(TKey::Down);
    // Return has two stages as well. This one moves the entry into the editor, and the one after
    // the text check writes it to the cell.
    pressKey(TKey::Return);
    EXPECT_FALSE(tree->droppedDown()) << "Return chooses";
    EXPECT_EQ(tree->editText(), "二类地区");
    pressKey(TKey::Return);
    EXPECT_EQ(row(1)->text(cContent), "二类地区");

    tree->focusCell(row(1), cContent);
    pressKey(TKey::Down, ssAlt);
    EXPECT_EQ(openList()->currentRow(), 1) << "the list opens on the cell's value";
}

TEST_F(TreeListKeys, TypingOnAPickListJumpsToTheFirstMatchingEntry) {
    tree->focusCell(row(1), cContent);
    typeText("三");
    ASSERT_TRUE(tree->droppedDown()) << "typing opens the list";
    QListWidget* list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentRow(), 2);
    // The list is still open and on 三类地区. No entry begins with 三F, so the new letter must start a
    // search of its own; the same holds for the "a" that follows.
    typeText("F");
    EXPECT_EQ(list->currentRow(), 3) << "letters match without regard to case";
    typeText("a");
    EXPECT_EQ(list->currentRow(), 4);
    pressKey(TKey::Return);
    pressKey(TKey::Return);
    EXPECT_EQ(row(1)->text(cContent), "a rather long entry of the pick list");
}

TEST_F(TreeListKeys, PickListIsAsWideAsTheCellAndItsLongestEntry) {
    tree->focusCell(row(1), cContent);
    pressKey(TKey::F4);
    QListWidget* list = openList();
    ASSERT_NE(list, nullptr);
    // Measures the content column, set to 120 wide, because that is the cell the list drops from
    // although the entries belong to the hidden pick column.
    const int cell = tree->view()->visualRect(tree->model()->indexOf(row(1), cContent)).width();
    EXPECT_GE(list->width(), cell);
    EXPECT_GE(list->width(),
              list->fontMetrics().horizontalAdvance("a rather long entry of the pick list"));
    EXPECT_GT(list->width(), 100) << "not the width of the hidden pick-list column";
}

TEST_F(TreeListKeys, MultiLineEditorShowsItsWholeTextOverTheRowsBelow) {
    row(0)->setText(cContent, "一\n二\n三\n四\n五\n六");
    clickContent(0);
    auto* memo = qobject_cast<QPlainTextEdit*>(keyboardTarget());
    ASSERT_NE(memo, nullptr);
    // The text box sits inside a container, and it is this container that is placed over the cell
    // and grows.
    QWidget* editor = memo->parentWidget();
    const QRect cell = tree->view()->visualRect(tree->model()->indexOf(row(0), cContent));
    EXPECT_EQ(editor->geometry().top(), cell.top());
    EXPECT_GE(editor->height(), 6 * memo->fontMetrics().lineSpacing())
        << "every line of the text shows";
    EXPECT_NE(memo->frameStyle() & QFrame::Shape_Mask, QFrame::NoFrame) << "a framed box";
    EXPECT_TRUE(memo->autoFillBackground()) << "the rows below do not show through";
    const int before = editor->height();
    // Two line breaks take the text from six lines to eight while the editor is open, so the
    // height must follow the typing and not just the text it opened with.
    pressKey(TKey::Return, ssShift);
    pressKey(TKey::Return, ssShift);
    EXPECT_GT(editor->height(), before) << "it grows with the text";
}

TEST_F(TreeListKeys, CalendarByKeysAndATypedDate) {
    // The cell holds "old", which is no date, so the calendar gets a known starting day before it
    // drops down.
    calendar->setDate(std::chrono::year_month_day{std::chrono::year(2009), std::chrono::month(8),
                                                  std::chrono::day(1)});
    tree->focusCell(row(2), cContent);
    pressKey(TKey::F4);
    ASSERT_TRUE(tree->droppedDown());
    QWidget* target = keyboardTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(calendar->widget()->isAncestorOf(target)) << "the calendar has the keyboard";
    pressKey(TKey::Right);     // 2 August
    pressKey(TKey::Down);      // 9 August
    pressKey(TKey::PageDown);  // 9 September
    pressKey(TKey::Return);    // the panel's default button
    EXPECT_FALSE(tree->editing());
    EXPECT_EQ(row(2)->text(cContent), "2009-9-9");

    tree->focusCell(row(2), cContent);
    pressKey(TKey::F4);
    // Moves the calendar to 8 September. The cell is written by the OK button's handler alone, so
    // Escape leaves it at 2009-9-9.
    pressKey(TKey::Left);
    pressKey(TKey::Escape);
    EXPECT_FALSE(tree->editing()) << "Escape cancels the date";
    EXPECT_EQ(row(2)->text(cContent), "2009-9-9");

    // Typing: the validation puts the text into its stored form or refuses it.
    tree->column(cDate)->OnValidate = [](TTreeListColumn&, std::string& text, bool& accept) {
        // A refused text is still rewritten, to "[bad]", and that form must not reach the cell
        // either.
        if (text == "bad") accept = false;
        text = "[" + text + "]";
    };
    tree->focusCell(row(2), cContent);
    typeText("2009/8/1");
    EXPECT_FALSE(tree->droppedDown()) << "a date cell takes typed text";
    pressKey(TKey::Return);
    EXPECT_EQ(row(2)->text(cContent), "[2009/8/1]");
    tree->focusCell(row(2), cContent);
    typeText("bad");
    pressKey(TKey::Return);
    // A refusal ends the edit like any other Return; the editor does not stay open for a
    // correction.
    EXPECT_FALSE(tree->editing());
    EXPECT_EQ(row(2)->text(cContent), "[2009/8/1]") << "a refused text leaves the value";
}

}  // namespace
