/*
 * Finds and selects text in an editor below a control, hides tree rows, and moves the keyboard
 * focus to trees, controls and memo lines. countTextIn and selectTextIn walk the document with the
 * same search, so an occurrence number below the count can be selected. Where the widget or view
 * is missing, the functions do nothing or answer 0 or false.
 */
#include "platform/TextFind.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "platform/Controls.h"
#include "platform/QtText.h"
#include "platform/TreeList.h"
#include "platform/TreeListView.h"

namespace platform {

namespace {

// Turns Enter and double-clicks into a call with the number of the cursor's line. It is a child of
// the edit, so Qt deletes it along with the edit.
class LineActivation : public QObject {
public:
    LineActivation(QPlainTextEdit* edit, std::function<void(int)> activated)
        : QObject(edit), Edit(edit), Activated(std::move(activated)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool enter = event->type() == QEvent::KeyPress &&
                           (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
        const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
        if (!enter && !doubleClick) return QObject::eventFilter(watched, event);
        // The filter sees the event before the edit does, so it puts the cursor at the clicked
        // position itself; the line number below is read from that cursor.
        if (doubleClick)
            Edit->setTextCursor(
                Edit->cursorForPosition(static_cast<QMouseEvent*>(event)->position().toPoint()));
        Activated(Edit->textCursor().blockNumber());
        // Consumes the event: Enter inserts no line break and the double-click selects no word.
        return true;
    }

private:
    QPlainTextEdit* Edit;
    std::function<void(int)> Activated;
};

QTextEdit* editorIn(TWinControl* scope) {
    // Only widgets below the scope are searched, not the scope's own, and a QPlainTextEdit is not
    // a QTextEdit.
    return scope && scope->widget() ? scope->widget()->findChild<QTextEdit*>() : nullptr;
}

}  // namespace

int countTextIn(TWinControl* scope, const std::string& what) {
    QTextEdit* edit = editorIn(scope);
    if (!edit || what.empty()) return 0;
    int count = 0;
    // Each search goes on behind the previous match, so matches never overlap: "aa" counts twice
    // in "aaaa".
    for (QTextCursor at = edit->document()->find(qs(what)); !at.isNull();
         at = edit->document()->find(qs(what), at))
        ++count;
    return count;
}

bool selectTextIn(TWinControl* scope, const std::string& what, int occurrence) {
    QTextEdit* edit = editorIn(scope);
    if (!edit || what.empty() || occurrence < 0) return false;
    QTextCursor at = edit->document()->find(qs(what));
    for (int n = 0; n < occurrence && !at.isNull(); ++n) at = edit->document()->find(qs(what), at);
    if (at.isNull()) return false;
    edit->setTextCursor(at);
    edit->ensureCursorVisible();
    edit->setFocus();
    return true;
}

void setNodeHidden(TTreeList& tree, TTreeListNode* node, bool hidden) {
    if (!node || !tree.view()) return;
    // The view keeps the hidden state by row, not the node, so a model reset drops it.
    const QModelIndex index = tree.model()->indexOf(node, 0);
    if (index.isValid()) tree.view()->setRowHidden(index.row(), index.parent(), hidden);
}

bool nodeHidden(const TTreeList& tree, const TTreeListNode* node) {
    if (!node || !tree.view()) return false;
    const QModelIndex index = tree.model()->indexOf(node, 0);
    return index.isValid() && tree.view()->isRowHidden(index.row(), index.parent());
}

void focusTree(TTreeList& tree) {
    if (tree.view()) tree.view()->setFocus();
}

void focusControl(TControl& control) {
    QWidget* widget = control.widget();
    if (!widget) return;
    widget->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(widget)) line->selectAll();
}

void onLineActivated(TMemo& memo, std::function<void(int line)> activated) {
    auto* edit = qobject_cast<QPlainTextEdit*>(memo.widget());
    if (!edit || !activated) return;
    auto* filter = new LineActivation(edit, std::move(activated));
    edit->installEventFilter(filter);
    // Key presses arrive at the edit but mouse events at its viewport, so the filter has to sit on
    // both.
    edit->viewport()->installEventFilter(filter);
}

void focusMemoLine(TMemo& memo, int line) {
    auto* edit = qobject_cast<QPlainTextEdit*>(memo.widget());
    if (!edit) return;
    const QTextBlock block = edit->document()->findBlockByNumber(line);
    // A line number outside the document leaves the caret where it is; the focus still moves.
    if (block.isValid()) edit->setTextCursor(QTextCursor(block));
    edit->setFocus();
}

bool containsText(const std::string& text, const std::string& what) {
    // QString finds an empty text in every text, so that case is answered here.
    if (what.empty()) return false;
    return qs(text).contains(qs(what), Qt::CaseInsensitive);
}

}  // namespace platform
