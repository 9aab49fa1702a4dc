#include "platform/TextFind.h"

#include <QLineEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "platform/Controls.h"
#include "platform/QtText.h"
#include "platform/TreeList.h"
#include "platform/TreeListView.h"

namespace platform {

namespace {

QTextEdit* editorIn(TWinControl* scope) {
    return scope && scope->widget() ? scope->widget()->findChild<QTextEdit*>() : nullptr;
}

}  // namespace

int countTextIn(TWinControl* scope, const std::string& what) {
    QTextEdit* edit = editorIn(scope);
    if (!edit || what.empty()) return 0;
    int count = 0;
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

bool containsText(const std::string& text, const std::string& what) {
    if (what.empty()) return false;
    return qs(text).contains(qs(what), Qt::CaseInsensitive);
}

}  // namespace platform
