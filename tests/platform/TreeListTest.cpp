// The tree grid: events in the order the tree managers rely on, the editors of every column
// kind, structure changes and bulk loading, reached through the layer's user actions and
// through real key and mouse events.
#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <utility>

#include <string>
#include <vector>

#include "platform/Form.h"
#include "platform/Framework.h"
#include "platform/Render.h"
#include "platform/TreeList.h"
#include "platform/TreeListView.h"

using namespace platform;
using Log = std::vector<std::string>;

namespace {

// Drives the tree grid through its own user actions and through real Qt events, with one fixture
// for each of three areas. TreeListEvents has a form with one row and a column for each entry of
// Col, in that order; its handlers write to a log, and the tests compare the log as a whole, so
// that a missing, extra or misplaced event fails. TreeListNodes checks nodes, columns and cell
// values on a tree that stays hidden unless a test shows it. TreeListLayout checks column widths
// and row heights on a shown form.
enum Col { cPlain, cMemo, cPick, cWrapper, cPopup, cButton, cDate };

class TreeListEvents : public ::testing::Test {
protected:
    void SetUp() override {
        TApplication::ensureQtApp();
        form = std::make_unique<TForm>();
        form->setBounds(0, 0, 800, 400);
        panel = new TPanel(form.get());
        // The panel starts hidden, so a test that finds it visible knows that the drop-down showed
        // it.
        panel->hide();
        panel->setBounds(0, 0, 120, 80);
        tree = new TTreeList(form.get());
        tree->setAlign(TAlign::Client);
        // The order of creation must match Col, since the tests address columns by index; the last
        // Popup is cDate.
        for (TColumnKind k :
             {TColumnKind::Plain, TColumnKind::Memo, TColumnKind::PickList, TColumnKind::Wrapper,
              TColumnKind::Popup, TColumnKind::Button, TColumnKind::Popup})
            tree->createColumn(k);
        tree->column(cPick)->pickItems = {"一类地区", "二类地区", "first floor"};
        tree->column(cPopup)->popupControl = panel;
        tree->column(cDate)->popupControl = panel;

        // Logs the request before answering it, so a denied edit leaves its "editing" entry too.
        tree->OnEditing = [this](TTreeList&, TTreeListNode* n, bool& allow) {
            log.push_back("editing:" + n->text(cPlain));
            allow = allowEdit;
        };
        tree->OnEditChange = [this](TTreeList& t) { log.push_back("change:" + t.editText()); };
        // Logs the text of the cell, not of the editor, so the entry shows what the edit really
        // stored.
        tree->OnEdited = [this](TTreeList& t, TTreeListNode* n) {
            log.push_back("edited:" + n->text(t.focusedColumn()));
        };
        // The key comes by reference: setting it to 0 swallows it, and the grid then does nothing
        // with it.
        tree->OnKeyPress = [this](TTreeList&, char32_t& k) {
            log.push_back("key:" + std::to_string(static_cast<unsigned>(k)));
            if (k == swallowKey) k = 0;
        };
        // Either column may be null, which is logged as -1.
        tree->OnFocusedColumnChanged = [this](TTreeList&, TTreeListColumn* p, TTreeListColumn* c) {
            log.push_back("column:" + std::to_string(p ? p->index() : -1) + "->" +
                          std::to_string(c ? c->index() : -1));
        };
        // Runs before the choice reaches the editor, so a test can refuse it through acceptPick.
        tree->column(cPick)->OnCloseUp = [this](TTreeListColumn&, std::string& v, bool& accept) {
            log.push_back("pickCloseUp:" + v);
            accept = acceptPick;
        };
        tree->column(cPopup)->OnPopup = [this](TObject*) { log.push_back("popup"); };
        tree->column(cPopup)->OnCloseUp = [this](TTreeListColumn&, std::string& v, bool& accept) {
            // The log takes accept as the grid passes it in, before confirmPopup may override it:
            // 1 when closing the editor shut the panel, 0 after Escape.
            log.push_back(std::string("popupCloseUp:") + (accept ? "1" : "0"));
            if (confirmPopup) {
                v = "5";
                accept = true;
            }
        };
        tree->column(cButton)->OnButtonClick = [this](TObject*) { log.push_back("button"); };
        // The plain text of the row picks the editor that is lent to the wrapper cell: "pick" and
        // "date" name their columns, and other texts get the memo editor.
        tree->column(cWrapper)->OnGetEditColumn = [this](TTreeListColumn&, TTreeListNode* n) {
            log.push_back("editColumn");
            return n->text(cPlain) == "pick"   ? int(cPick)
                   : n->text(cPlain) == "date" ? int(cDate)
                                               : int(cMemo);
        };

        row = tree->add();
        row->setText(cPlain, "row");
        // The other cells start as "old", so a test can tell a changed cell from one left alone.
        for (int c = cMemo; c <= cDate; ++c) row->setText(c, "old");
        form->show();
    }

    // Moving the focus may log events of its own; clearing the log afterwards lets a test list
    // just the events of its own steps.
    void focus(TTreeListNode* n, int c) {
        tree->focusCell(n, c);
        log.clear();
    }

    std::unique_ptr<TForm> form;
    TPanel* panel = nullptr;
    TTreeList* tree = nullptr;
    TTreeListNode* row = nullptr;
    Log log;
    bool allowEdit = true;
    bool acceptPick = true;
    bool confirmPopup = false;
    char32_t swallowKey = 0;
};

TEST_F(TreeListEvents, EditorOpenedAndClosedWithoutTypingReportsTheEditOnly) {
    focus(row, cPlain);
    ASSERT_TRUE(tree->showEditor());
    tree->closeEditor();
    // Closing an untouched editor still reports "edited", but there is no "change" without typing.
    EXPECT_EQ(log, (Log{"editing:row", "edited:row"}));
    EXPECT_FALSE(tree->editing());
}

TEST_F(TreeListEvents, TypingChangesTheEditorThenTheCellOnEnter) {
    focus(row, cMemo);
    tree->showEditor();
    // Typing into an open editor appends to its text and reports one change per character: "old中",
    // then "old中a".
    tree->typeText("中a");
    EXPECT_EQ(row->text(cMemo), "old") << "the cell changes only when the edit ends";
    tree->pressKey(TKey::Return, ssShift);  // a line break in a multi-line value
    EXPECT_TRUE(tree->editing());
    tree->pressKey(13);  // Enter takes the edit, then reaches the tree's key handler
    EXPECT_FALSE(tree->editing());
    EXPECT_EQ(log, (Log{"editing:row", "change:old中", "change:old中a", "change:old中a\n",
                        "edited:old中a\n", "key:13"}));
}

TEST_F(TreeListEvents, KeysOnAClosedCellPassTheKeyHandlerFirst) {
    focus(row, cPlain);
    // The key handler sees 'x' (120) first, then the edit opens. The log has "change:x" and not
    // "change:rowx", because the key replaces the old text.
    tree->pressKey(U'x');  // starts the edit and replaces the text, as typing over a cell does
    tree->pressKey(13);    // Enter in a one-line editor ends the edit at once
    EXPECT_EQ(log, (Log{"key:120", "editing:row", "change:x", "edited:x", "key:13"}));

    log.clear();
    swallowKey = U'y';
    tree->pressKey(U'y');
    EXPECT_EQ(log, (Log{"key:121"})) << "a key set to 0 by the handler does nothing";
    EXPECT_FALSE(tree->editing());
}

TEST_F(TreeListEvents, EscapeAndADeniedEditLeaveTheCell) {
    focus(row, cPlain);
    tree->showEditor();
    tree->typeText("z");
    // Escape drops the edit: the log ends with the change, with neither an "edited" nor a key
    // entry, and the cell keeps "row".
    tree->pressKey(27);
    EXPECT_EQ(log, (Log{"editing:row", "change:rowz"}));
    EXPECT_EQ(row->text(cPlain), "row");

    log.clear();
    allowEdit = false;
    EXPECT_FALSE(tree->showEditor());
    // With no editor open, the typed 'q' (113) goes to the cell as a key and asks for the edit a
    // second time, hence the two "editing" entries.
    tree->typeText("q");
    EXPECT_EQ(log, (Log{"editing:row", "key:113", "editing:row"}));
    EXPECT_FALSE(tree->editing());
}

TEST_F(TreeListEvents, PickListClosedWithoutChoosingChangesNothing) {
    focus(row, cPick);
    tree->showEditor();
    tree->dropDown();
    EXPECT_TRUE(tree->droppedDown());
    // The close-up handler runs even without a choice and gets the text the editor held. It
    // accepts here, yet no change follows.
    tree->closeUp(false);
    tree->closeEditor();
    EXPECT_EQ(log, (Log{"editing:row", "pickCloseUp:old", "edited:old"}));
}

TEST_F(TreeListEvents, ChosenPickEntryChangesTheEditorAfterTheCloseUp) {
    focus(row, cPick);
    tree->showEditor();
    // The close-up comes before the change, which is what gives its handler the chance to refuse.
    tree->choosePickEntry("二类地区");
    tree->closeEditor();
    EXPECT_EQ(log,
              (Log{"editing:row", "pickCloseUp:二类地区", "change:二类地区", "edited:二类地区"}));

    log.clear();
    acceptPick = false;
    tree->showEditor();
    // Entry 2 is "first floor". The handler sees it, but the refusal leaves the text chosen in the
    // first half.
    tree->choosePickEntry(2);
    tree->closeEditor();
    EXPECT_EQ(log, (Log{"editing:row", "pickCloseUp:first floor", "edited:二类地区"}))
        << "a refused choice is not taken";
}

TEST_F(TreeListEvents, WrapperCellIsEditedWithTheEditorItsHandlerNames) {
    row->setText(cPlain, "pick");
    focus(row, cWrapper);
    tree->showEditor();
    // Two columns are in play: editorColumn lends its editor and its pick entries, while
    // editingColumn is the cell that receives the value.
    EXPECT_EQ(tree->editorColumn()->index(), cPick);
    EXPECT_EQ(tree->editingColumn()->index(), cWrapper);
    tree->choosePickEntry(0);
    tree->closeEditor();
    EXPECT_EQ(log, (Log{"editing:pick", "editColumn", "pickCloseUp:一类地区", "change:一类地区",
                        "edited:一类地区"}));
    EXPECT_EQ(row->text(cWrapper), "一类地区");
    EXPECT_EQ(row->text(cPick), "old") << "the editor's column keeps its own value";

    // "memo" matches neither name in the handler, so this takes its fallback.
    row->setText(cPlain, "memo");
    focus(row, cWrapper);
    tree->showEditor();
    EXPECT_EQ(tree->editorColumn()->kind(), TColumnKind::Memo);
    tree->cancelEditor();
}

TEST_F(TreeListEvents, PopupConfirmedAndCancelled) {
    focus(row, cPopup);
    tree->showEditor();
    tree->dropDown();
    EXPECT_TRUE(panel->widget()->isVisible()) << "the window's panel drops down";
    confirmPopup = true;
    // With the panel still down, closing the editor first closes the panel as accepted and then
    // ends the edit, so the "5" set by the handler reaches the cell.
    tree->closeEditor();  // what the panel's OK button does
    EXPECT_EQ(log, (Log{"editing:row", "popup", "popupCloseUp:1", "change:5", "edited:5"}));
    EXPECT_EQ(row->text(cPopup), "5");
    // While dropped down, the panel sits in another parent; it must return to the form, hidden, to
    // be usable again.
    EXPECT_EQ(panel->widget()->parentWidget(), form->widget()) << "the panel went home";
    EXPECT_FALSE(panel->widget()->isVisible());

    log.clear();
    confirmPopup = false;
    tree->showEditor();
    tree->dropDown();
    // The panel takes this Escape and closes with accept 0. The edit stays open until closeEditor,
    // which keeps the "5" from before.
    tree->pressKey(27);  // Escape closes the panel, not the edit
    EXPECT_TRUE(tree->editing());
    tree->closeEditor();
    EXPECT_EQ(log, (Log{"editing:row", "popup", "popupCloseUp:0", "edited:5"}));
}

TEST_F(TreeListEvents, CodeSettingTheEditedCellIsWhatTheEditorTakes) {
    // A date panel's confirm writes the cell and then closes the editor.
    row->setText(cPlain, "date");
    focus(row, cWrapper);
    tree->showEditor();
    tree->dropDown();
    // The cell is written while its editor is still open with "old". Closing must keep the new
    // text and not write the old one over it.
    row->setText(cWrapper, "2009年08月01日");
    tree->closeEditor();
    EXPECT_EQ(row->text(cWrapper), "2009年08月01日");
    EXPECT_EQ(log.back(), "edited:2009年08月01日");
}

TEST_F(TreeListEvents, ButtonColumnReportsTheClick) {
    focus(row, cButton);
    tree->showEditor();
    tree->clickEditorButton();
    // Cancelling ends the edit without an "edited" entry, so the click is the last event.
    tree->cancelEditor();
    EXPECT_EQ(log, (Log{"editing:row", "button"}));
}

TEST_F(TreeListEvents, MovingTheFocusEndsTheEditFirst) {
    auto* second = tree->add();
    second->setText(cPlain, "second");
    focus(row, cPlain);
    tree->showEditor();
    tree->typeText("!");
    // The old cell gets its text before the column event fires, so a handler of that event already
    // reads "row!". The editor on the clicked cell asks for permission last.
    tree->clickCell(second, cMemo);
    EXPECT_EQ(log,
              (Log{"editing:row", "change:row!", "edited:row!", "column:0->1", "editing:second"}));
    EXPECT_EQ(tree->focusedNode(), second);
    EXPECT_TRUE(tree->editing()) << "the immediate editor opens on the clicked cell";
    tree->cancelEditor();
}

TEST_F(TreeListEvents, RealKeysReachTheSameEvents) {
    focus(row, cPlain);
    QWidget* view = tree->view();
    // The character comes as the event's text with key code 0, as for input that has no key of its
    // own. The handler gets its code point, 0x4E2D = 20013.
    QKeyEvent first(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("中"));
    QApplication::sendEvent(view, &first);
    ASSERT_TRUE(tree->editing());
    // The rest goes to the editor widget, one event per character with its text.
    auto* line = view->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    for (const QString& ch : {QStringLiteral("文"), QStringLiteral("字")}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
        QApplication::sendEvent(line, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(line, &enter);
    EXPECT_FALSE(tree->editing()) << "Return ends the edit at once";
    EXPECT_EQ(row->text(cPlain), "中文字");
    EXPECT_EQ(log.front(), "key:20013");
    // The order is the same as with pressKey: the edit is stored first, and only then does the key
    // handler see Enter.
    EXPECT_EQ(log, (Log{"key:20013", "editing:row", "change:中", "change:中文", "change:中文字",
                        "edited:中文字", "key:13"}));
}

TEST_F(TreeListEvents, RealMouseChoosesFromThePickList) {
    // The cell's rectangle is needed for the click, so the layout is done now and not left until
    // the next paint.
    tree->view()->doItemsLayout();
    const QRect cell = tree->view()->visualRect(tree->model()->indexOf(row, cPick));
    QTest::mouseClick(tree->view()->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(tree->editing());
    EXPECT_EQ(tree->focusedColumn(), cPick);
    tree->dropDown();
    // The drop-down list is in a window of its own, so it is searched for among the visible
    // top-level windows and not below the tree.
    auto* list = QApplication::topLevelWidgets().isEmpty() ? nullptr : [&]() -> QListWidget* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* l = w->findChild<QListWidget*>(); l && w->isVisible()) return l;
        return nullptr;
    }();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    // Row 1 is the second entry, "二类地区". One click chooses it and closes the list, but the text is
    // in the editor and reaches the cell with closeEditor.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    EXPECT_FALSE(tree->droppedDown());
    EXPECT_EQ(tree->editText(), "二类地区");
    tree->closeEditor();
    EXPECT_EQ(row->text(cPick), "二类地区");
}

// ---- structure

class TreeListNodes : public ::testing::Test {
protected:
    void SetUp() override {
        TApplication::ensureQtApp();
        tree = std::make_unique<TTreeList>(nullptr);
        tree->setBounds(0, 0, 400, 300);
        tree->createColumn();
        tree->createColumn();
    }
    // Adds a node with this name in column 0, at the top level when no parent is given.
    TTreeListNode* node(const std::string& name, TTreeListNode* parent = nullptr) {
        auto* n = parent ? parent->addChild() : tree->add();
        n->setText(0, name);
        return n;
    }
    // Writes the tree as one text, each node followed by its children in brackets: "a()c(b()c1())"
    // has a and c on top, with b and c1 below c. One comparison thus checks both order and
    // nesting.
    static std::string names(const TTreeList& t) {
        std::string s;
        std::function<void(TTreeListNode*)> walk = [&](TTreeListNode* n) {
            s += n->text(0) + "(";
            for (int i = 0; i < n->count(); ++i) walk(n->item(i));
            s += ")";
        };
        for (int i = 0; i < t.count(); ++i) walk(t.item(i));
        return s;
    }
    std::unique_ptr<TTreeList> tree;
};

TEST_F(TreeListNodes, SiblingsParentsAndLevels) {
    auto* a = node("a");
    auto* b = node("b");
    auto* a1 = node("a1", a);
    auto* a2 = node("a2", a);
    auto* a21 = node("a21", a2);
    EXPECT_EQ(a->nextSibling(), b);
    EXPECT_EQ(b->prevSibling(), a);
    EXPECT_EQ(a->prevSibling(), nullptr);
    EXPECT_EQ(a2->prevSibling(), a1);
    EXPECT_EQ(a21->parent(), a2);
    // Levels count from 0 at the top, so a21, below a2 and a, has level 2.
    EXPECT_EQ(a21->level(), 2);
    EXPECT_EQ(a2->index(), 1);
    // totalCount takes in the nodes of every depth, while rowCount below gives just the direct
    // children of a.
    EXPECT_EQ(tree->totalCount(), 5);
    EXPECT_EQ(tree->model()->rowCount(tree->model()->indexOf(a)), 2);
}

TEST_F(TreeListNodes, DeleteTakesChildrenFirstAndMovesTheFocus) {
    auto* a = node("a");
    auto* b = node("b");
    node("a2", node("a1", a));
    node("a3", a);
    tree->setFocusedNode(a);
    std::string order;
    tree->OnDeletion = [&](TTreeList&, TTreeListNode* n) { order += n->text(0) + " "; };
    tree->deleteNode(a);
    // The handler still reads the text of each node, so it runs before the node is gone. Children
    // go before their parent: a2 before a1, then a3, and a itself last.
    EXPECT_EQ(order, "a2 a1 a3 a ");
    EXPECT_EQ(names(*tree), "b()");
    // The focused node is gone, so the focus must move to one that still exists, here the next
    // sibling.
    EXPECT_EQ(tree->focusedNode(), b);
    EXPECT_EQ(tree->totalCount(), 1);
    EXPECT_EQ(b->index(), 0);
}

TEST_F(TreeListNodes, MoveBeforeASibling) {
    auto* a = node("a");
    auto* b = node("b");
    auto* c = node("c");
    auto* c1 = node("c1", c);
    // The node takes its subtree along: c1 stays below c.
    c->moveBefore(a);
    EXPECT_EQ(names(*tree), "c(c1())a()b()");
    a->moveBefore(c);
    EXPECT_EQ(names(*tree), "a()c(c1())b()");
    b->moveBefore(c1);  // into another level: takes the sibling's parent
    EXPECT_EQ(names(*tree), "a()c(b()c1())");
    // b is a child of c by now, so this move would put c below itself. It is ignored and the tree
    // stays as it was.
    c->moveBefore(b);  // not into its own subtree
    EXPECT_EQ(names(*tree), "a()c(b()c1())");
    EXPECT_EQ(tree->model()->rowCount(), 2);
}

TEST_F(TreeListNodes, BulkUpdateWithExpandAllReachesTheView) {
    QSignalSpy inserts(tree->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(tree->model(), &QAbstractItemModel::modelReset);
    tree->beginUpdate();
    tree->beginUpdate();  // nested: only the outer end counts
    for (int i = 0; i < 3; ++i) {
        auto* top = node("t" + std::to_string(i));
        // Each top node gets two "mid" nodes with one leaf each, 1 + 2 + 2 = 5 nodes, which makes
        // 15 for the three.
        for (int j = 0; j < 2; ++j) node("leaf", node("mid", top));
    }
    tree->fullExpand();
    tree->endUpdate();
    // The inner end leaves the update open, so the view must not have heard of the rows yet.
    EXPECT_EQ(resets.count(), 0);
    tree->endUpdate();
    EXPECT_EQ(inserts.count(), 0) << "the view hears of the rows once, at the end";
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(tree->model()->rowCount(), 3);
    EXPECT_EQ(tree->totalCount(), 15);
    // A view never shown holds no open rows; it gets them when shown.
    EXPECT_TRUE(tree->item(0)->expanded());
    EXPECT_FALSE(tree->view()->isExpanded(tree->model()->indexOf(tree->item(0))));
    tree->widget()->show();
    for (int i = 0; i < 3; ++i) {
        auto* top = tree->item(i);
        EXPECT_TRUE(tree->view()->isExpanded(tree->model()->indexOf(top)));
        EXPECT_TRUE(tree->view()->isExpanded(tree->model()->indexOf(top->item(1))));
    }
    tree->clearNodes();
    EXPECT_EQ(tree->totalCount(), 0);
    EXPECT_EQ(tree->model()->rowCount(), 0);
}

TEST_F(TreeListNodes, AHiddenViewCatchesUpWithTheOpenNodesWhenPicturedOrShown) {
    auto* first = node("first");
    auto* second = node("second");
    node("a", first);
    node("b", second);
    auto isOpen = [&](TTreeListNode* n) {
        return tree->view()->isExpanded(tree->model()->indexOf(n));
    };
    tree->fullExpand();
    first->collapse();
    // Making a picture of a tree that was never shown must bring the view up to date first, or the
    // picture would show closed rows.
    EXPECT_FALSE(renderToImage(*tree).isNull());
    EXPECT_FALSE(isOpen(first));
    EXPECT_TRUE(isOpen(second));
    // Expanded while it showed, then hidden and changed: shown again, it follows the nodes.
    tree->widget()->show();
    // While the tree shows, a collapsed node reaches the view at once.
    second->collapse();
    EXPECT_FALSE(isOpen(second));
    tree->widget()->hide();
    // Both nodes change while the tree is hidden, and in opposite directions to the view for one
    // of them only; showing it again must apply the final state, first open and second closed.
    tree->fullExpand();
    second->collapse();
    tree->widget()->show();
    EXPECT_TRUE(isOpen(first));
    EXPECT_FALSE(isOpen(second));
}

TEST_F(TreeListNodes, CellValuesAndTheirTexts) {
    auto* n = node("x");
    n->setInt(1, 42);
    EXPECT_EQ(n->text(1), "42");
    struct Case {
        double v;
        const char* text;
    };
    // A whole number is written without a decimal point, and a third is cut at 15 digits, so that
    // rounding noise in the last places does not show.
    for (const Case& c : {Case{400, "400"}, Case{3.33, "3.33"}, Case{1.0 / 3, "0.333333333333333"},
                          Case{-1.5, "-1.5"}, Case{0, "0"}, Case{1234.5, "1234.5"}}) {
        n->setFloat(1, c.v);
        EXPECT_EQ(n->text(1), c.text) << c.v;
    }
    // Column 7 lies past the two the tree has; reading it gives nothing and does not fail.
    EXPECT_EQ(n->text(7), "") << "a column without value reads empty";
    EXPECT_TRUE(std::holds_alternative<std::monostate>(n->value(7)));
}

TEST_F(TreeListNodes, ColumnsByIndexAndVisiblePosition) {
    tree->createColumn(TColumnKind::Memo);
    tree->column(0)->setCaption("序号");
    tree->column(1)->setWidth(81);
    tree->column(1)->setVisible(false);
    EXPECT_EQ(tree->visibleColumnCount(), 2);
    EXPECT_EQ(tree->column(0)->visiblePosition(), 0);
    // A hidden column has position -1 and takes no place, so column 2 moves up to position 1.
    EXPECT_EQ(tree->column(1)->visiblePosition(), -1);
    EXPECT_EQ(tree->column(2)->visiblePosition(), 1);
    tree->column(2)->setVisiblePosition(0);
    EXPECT_EQ(tree->visibleColumn(0), tree->column(2));
    EXPECT_EQ(tree->column(0)->visiblePosition(), 1);
    EXPECT_EQ(tree->column(1)->width(), 81);
    // The hidden column kept its width of 81 and its place in the order, which is now 2, 0, 1; it
    // therefore comes back at position 2.
    tree->column(1)->setVisible(true);
    EXPECT_EQ(tree->view()->header()->sectionSize(1), 81);
    EXPECT_EQ(tree->column(1)->visiblePosition(), 2);
    EXPECT_EQ(tree->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "序号");
}

TEST_F(TreeListNodes, CustomDrawRunsTreeThenColumn) {
    auto* n = node("x");
    n->setText(1, "0");
    auto* other = node("y");
    // The focus goes to another node so that n is drawn unselected; the tree's handler colours
    // just such cells.
    tree->focusCell(other, 0);
    std::string order;
    tree->OnCustomDrawCell = [&](TTreeList&, TCustomDrawCell& c) {
        order += "tree ";
        if (!c.selected) c.color = rgbColor(252, 249, 240);
    };
    tree->column(1)->OnCustomDrawCell = [&](TTreeListColumn&, TCustomDrawCell& c) {
        order += "column ";
        if (c.text == "0") c.text = "";
    };
    // drawCell runs the handlers without painting and returns what they left. The column's handler
    // comes second, so it sees the tree's changes and has the last word.
    const TCustomDrawCell d = tree->drawCell(n, 1);
    EXPECT_EQ(order, "tree column ");
    EXPECT_EQ(d.color, rgbColor(252, 249, 240));
    EXPECT_EQ(d.text, "");
    EXPECT_EQ(n->text(1), "0") << "only the shown text changes";
    EXPECT_TRUE(tree->drawCell(other, 0).selected);
}

// ---- layout: automatic column widths and row heights

class TreeListLayout : public ::testing::Test {
protected:
    void SetUp() override {
        TApplication::ensureQtApp();
        form = std::make_unique<TForm>();
        form->setBounds(0, 0, 1200, 500);
        tree = new TTreeList(form.get());
        tree->setBounds(0, 0, 400, 300);
        form->show();
    }
    // Sizes the tree so that its rows get exactly this width.
    void setClientWidth(int client) {
        // The frame is what the view takes beyond its viewport. Adding it makes the rows exactly
        // as wide as asked, and the ASSERT below confirms it.
        const int frame = tree->view()->width() - tree->view()->viewport()->width();
        tree->setBounds(0, 0, client + frame, 300);
        QApplication::processEvents();
        ASSERT_EQ(tree->view()->viewport()->width(), client);
    }
    // The width on the screen, which automatic widths may stretch or shrink; the column's own
    // width() stays apart from it.
    int shownWidth(int column) const { return tree->view()->header()->sectionSize(column); }
    int rowHeight(TTreeListNode* n) const {
        return tree->view()->visualRect(tree->model()->indexOf(n)).height();
    }
    std::unique_ptr<TForm> form;
    TTreeList* tree = nullptr;
};

TEST_F(TreeListLayout, AutomaticWidthsKeepTheColumnsProportions) {
    tree->options().autoWidth = true;
    tree->applyOptions();
    // Without the hidden column of 100, the widths add up to 33 + 81 + 208 = 322, so a client
    // width of 322 shows them unscaled and 644 doubles them.
    for (int w : {33, 81, 100, 208}) tree->createColumn()->setWidth(w);
    tree->column(2)->setVisible(false);
    struct Case {
        int client;
        std::vector<int> hidden;
    } cases[] = {{322, {2}}, {644, {2}}, {161, {2}}, {500, {2}}, {322, {1, 2}}, {900, {}}};
    for (const Case& c : cases) {
        for (int i = 0; i < tree->columnCount(); ++i)
            tree->column(i)->setVisible(std::find(c.hidden.begin(), c.hidden.end(), i) ==
                                        c.hidden.end());
        setClientWidth(c.client);
        // own adds up the columns' own widths and is the base of the proportion; sum adds up the
        // shown widths.
        int own = 0, sum = 0;
        for (int i = 0; i < tree->columnCount(); ++i)
            if (tree->column(i)->visible()) own += tree->column(i)->width();
        for (int i = 0; i < tree->columnCount(); ++i) {
            const TTreeListColumn* col = tree->column(i);
            if (!col->visible()) {
                EXPECT_EQ(shownWidth(i), 0) << c.client << " column " << i;
                continue;
            }
            // Whole pixels allow a difference of one: at 500 the first column should get 500 * 33
            // / 322 = 51.2.
            EXPECT_NEAR(shownWidth(i), double(c.client) * col->width() / own, 1.0)
                << c.client << " column " << i;
            sum += shownWidth(i);
        }
        // Rounding each column by itself could leave a gap or run over the edge, so the total is
        // checked exactly.
        EXPECT_EQ(sum, c.client) << "the columns fill the rows exactly";
    }
    // However narrow the tree was, the columns keep their own widths.
    setClientWidth(20);
    setClientWidth(322);
    EXPECT_EQ(tree->column(0)->width(), 33);
    EXPECT_EQ(tree->column(3)->width(), 208);
    // The last case left all four columns visible; hiding this one brings the total back to 322,
    // so shown and own widths agree again.
    tree->column(2)->setVisible(false);
    EXPECT_EQ(shownWidth(0), 33);
    EXPECT_EQ(shownWidth(1), 81);
    EXPECT_EQ(shownWidth(3), 208);

    // Without automatic widths the columns go back to their own widths.
    tree->options().autoWidth = false;
    tree->applyOptions();
    // The rows are twice as wide as the columns need, but with the option off nothing is
    // stretched.
    setClientWidth(644);
    EXPECT_EQ(shownWidth(0), 33);
    EXPECT_EQ(shownWidth(3), 208);
}

TEST_F(TreeListLayout, UserResizingAnAutomaticColumnTakesFromTheNext) {
    for (int w : {33, 81, 208}) tree->createColumn()->setWidth(w);
    tree->options().autoWidth = true;
    tree->applyOptions();
    setClientWidth(322);
    // The 20 pixels that column 0 gains come from its neighbour, 81 - 20 = 61, and column 2 keeps
    // 208, so the total stays 322.
    tree->view()->header()->resizeSection(0, 53);  // as a drag of the edge does
    EXPECT_EQ(shownWidth(0), 53);
    EXPECT_EQ(shownWidth(1), 61);
    EXPECT_EQ(shownWidth(2), 208);
    // The dragged widths are the new proportions: at double the width, 53, 61 and 208 become 106,
    // 122 and 416.
    setClientWidth(644);
    EXPECT_EQ(shownWidth(0), 106);
    EXPECT_EQ(shownWidth(1), 122);
    EXPECT_EQ(shownWidth(2), 416);
}

TEST_F(TreeListLayout, MemoRowsAreMeasuredAgainstTheShownColumnWidth) {
    // As the information trees: thirteen columns, the normal layout shows three; the full
    // layout (template editing) shows them all and copies the content into the memo column.
    const int memo = 2, content = 7;
    for (int i = 0; i < 13; ++i)
        tree->createColumn(i == memo ? TColumnKind::Memo : TColumnKind::Plain);
    tree->options().autoWidth = true;
    tree->options().autoRowHeight = true;
    tree->applyOptions();
    for (int i = 0; i < 13; ++i) tree->column(i)->setVisible(false);
    const int shown[] = {0, 1, content}, widths[] = {33, 81, 208};
    // Just these three columns are visible at first; the memo column is not, so no row height
    // depends on it yet.
    for (int i = 0; i < 3; ++i) {
        tree->column(shown[i])->setWidth(widths[i]);
        tree->column(shown[i])->setVisible(true);
    }
    setClientWidth(20);  // laid out narrow first, as a page before it gets its size
    auto* shortRow = tree->add();
    shortRow->setText(content, "二类地区");
    auto* longRow = tree->add();
    longRow->setText(content, "xxxxxxxx xxxxxxxx xxxxxxxx");
    auto* child = shortRow->addChild();
    child->setText(content, "说明");
    shortRow->expand();
    setClientWidth(1133);

    // Showing the other ten columns narrows the memo column while its texts are being set, so
    // heights measured against an earlier width would be wrong.
    for (int i = 0; i < 13; ++i) tree->column(i)->setVisible(true);
    for (auto* n : {shortRow, longRow, child}) n->setText(memo, n->text(content));
    // Lets pending layout work run before the heights are read.
    QApplication::processEvents();

    const int memoWidth = shownWidth(memo);
    // Guards the test itself: within this range the short texts fit on one line and the long one
    // must wrap.
    ASSERT_GT(memoWidth, 80);
    ASSERT_LT(memoWidth, 120);
    EXPECT_EQ(rowHeight(shortRow), 20) << "texts that fit on one line make one line";
    EXPECT_EQ(rowHeight(child), 20);
    const QFontMetrics fm(tree->view()->font());
    // Works out the expected height independently, with word wrap in the column's width less 6
    // pixels; the row then adds 4 pixels to the text.
    const int lines = fm.boundingRect(QRect(0, 0, memoWidth - 6, 100000), Qt::TextWordWrap,
                                      QString::fromStdString(longRow->text(memo)))
                          .height();
    EXPECT_EQ(rowHeight(longRow), lines + 4);
    // More than two lines' height means that the three words stand on a line each.
    EXPECT_GT(lines, 2 * fm.height()) << "the words wrap at the column's edge";

    // A wider column needs fewer lines.
    setClientWidth(4000);
    EXPECT_EQ(rowHeight(longRow), 20);
}

TEST_F(TreeListLayout, TheTreeColumnHasRoomForItsTextsAtTheirDepth) {
    // Also for rows loaded out of sight (a page not turned to, a command's window never
    // shown): the column has room for them once the tree is shown.
    for (auto [automatic, hidden] : {std::pair{false, false}, std::pair{true, false},
                                     std::pair{false, true}, std::pair{true, true}}) {
        // The four passes share one tree, so the nodes of the pass before are removed and the
        // widths are set anew, while the columns are created in the first pass only.
        tree->clearNodes();
        while (tree->columnCount() < 2) tree->createColumn();
        tree->column(0)->setWidth(33);
        tree->column(1)->setWidth(300);
        tree->options().autoWidth = automatic;
        tree->applyOptions();
        setClientWidth(600);
        // In the hidden passes the rows are loaded and opened out of sight, and the tree is shown
        // again only after endUpdate.
        tree->setVisible(!hidden);
        tree->beginUpdate();
        auto* top = tree->add();
        // The leaf two levels down has the same text but is indented, so a width measured by the
        // top row alone would cut it off.
        top->setText(0, "1.2.13");  // the same text deeper down needs more room
        auto* mid = top->addChild();
        mid->setText(0, "1.2");
        auto* leaf = mid->addChild();
        leaf->setText(0, "1.2.13");
        tree->fullExpand();
        tree->endUpdate();
        tree->setVisible(true);
        QApplication::processEvents();
        // The rectangle of a tree cell starts after the indentation, so its width is the room left
        // for the text itself.
        const QRect r = tree->view()->visualRect(tree->model()->indexOf(leaf, 0));
        const QFontMetrics fm(tree->view()->font());
        EXPECT_GE(r.width(), fm.horizontalAdvance("1.2.13"))
            << "automatic " << automatic << ", hidden " << hidden;
        // The column is shown wider than its own 33, but that width is not stored, so it does not
        // add up from pass to pass.
        EXPECT_GT(shownWidth(0), 33);
        EXPECT_EQ(tree->column(0)->width(), 33) << "the column keeps its own width";
        if (automatic) {
            // With automatic widths, what the tree column gains must come from the other column,
            // so that both still fill the 600 pixels.
            EXPECT_EQ(shownWidth(0) + shownWidth(1), 600);
        }
    }
}

}  // namespace
