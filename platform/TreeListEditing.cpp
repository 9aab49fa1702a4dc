// The tree grid's focused cell and its editor.
#include <QListWidget>
#include <QStyle>
#include <algorithm>

#include "platform/CellEditor.h"
#include "platform/DropDownFrame.h"
#include "platform/QtText.h"
#include "platform/TreeList.h"
#include "platform/TreeListView.h"

namespace platform {

// ---- focus

void TTreeList::setFocusedNode(TTreeListNode* node) {
    // Setting the same node again ends here, with no event and no effect on an open editor.
    if (node == focused_) return;
    // The editor closes while the old node still has the focus, so its text is stored before the
    // change is announced.
    if (editing_) closeEditor();
    TTreeListNode* previous = focused_;
    focused_ = node;
    // The view is brought in line first, so the handler already finds the new node current there.
    syncCurrent();
    if (OnFocusedNodeChanged) OnFocusedNodeChanged(*this, previous, node);
}

void TTreeList::setFocusedColumn(int index) {
    // -1 is accepted and means that no column has the focus; other indexes outside the columns are
    // ignored.
    if (index < -1 || index >= columnCount() || index == focusedColumn_) return;
    if (editing_) closeEditor();
    TTreeListColumn* previous = column(focusedColumn_);
    focusedColumn_ = index;
    syncCurrent();
    if (OnFocusedColumnChanged) OnFocusedColumnChanged(*this, previous, column(index));
}

void TTreeList::focusCell(TTreeListNode* node, int col) {
    // Focusing the cell being edited leaves its editor open. For another cell the edit ends once,
    // before node and column change one after the other with their own events.
    if (editing_ && (node != editNode_ || col != editColumn_)) closeEditor();
    setFocusedNode(node);
    setFocusedColumn(col);
}

int TTreeList::focusedVisiblePosition() const {
    auto* c = column(focusedColumn_);
    return c ? c->visiblePosition() : -1;
}

void TTreeList::syncCurrent() {
    if (updating()) return;
    // While this flag is set, viewCurrentChanged ignores what the view reports, so the tree's own
    // change doesn't come back as a new focus request. The old value is restored at the end, which
    // keeps nested calls from clearing the flag too early.
    const bool s = syncing_;
    syncing_ = true;
    // Without a focused column the index uses column 0, since a negative column would make it
    // invalid.
    const QModelIndex i =
        focused_ ? model_->indexOf(focused_, std::max(0, focusedColumn_)) : QModelIndex();
    view_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    view_->viewport()->update();
    syncing_ = s;
}

void TTreeList::viewCurrentChanged(TTreeListNode* node, int col) {
    if (syncing_) return;
    focusCell(node, col);
}

// ---- editing

TTreeListColumn* TTreeList::editingColumn() const {
    // The column of the cell whose text is edited; editorColumn gives the one whose settings drive
    // the editor. They differ only when a wrapper column borrows another's editor.
    return editing_ ? column(editColumn_) : nullptr;
}
TTreeListColumn* TTreeList::editorColumn() const {
    return editing_ ? column(editorColumn_) : nullptr;
}

bool TTreeList::showEditor() {
    // An edit already under way counts as success, even if the focus has no part in it.
    if (editing_) return true;
    if (!options_.editing || !focused_) return false;
    TTreeListColumn* c = column(focusedColumn_);
    if (!c || c->readOnly_ || !c->visible_) return false;
    TTreeListNode* node = focused_;
    bool allow = true;
    if (OnEditing) OnEditing(*this, node, allow);
    // The handler may have moved the focus; then the edit is off.
    if (!allow || focused_ != node || column(focusedColumn_) != c) return false;
    // A wrapper column may name another column to supply the editor. An answer that is no column
    // leaves the wrapper itself in charge. The text is still read from and written to the
    // wrapper's cell.
    int editor = c->index_;
    if (c->kind_ == TColumnKind::Wrapper && c->OnGetEditColumn) {
        const int e = c->OnGetEditColumn(*c, focused_);
        if (column(e)) editor = e;
    }
    editing_ = true;
    editNode_ = focused_;
    editColumn_ = c->index_;
    editorColumn_ = editor;
    // The text is kept twice: editText_ follows the edit, editStartText_ stays as it was so that
    // pickTyped can tell whether anything has been changed.
    editText_ = editNode_->text(editColumn_);
    editStartText_ = editText_;
    TTreeListColumn* ec = column(editorColumn_);
    const bool textReadOnly =
        ec->readOnlyText || c->readOnlyText ||
        ((ec->kind_ == TColumnKind::Popup || ec->kind_ == TColumnKind::Button) &&
         !ec->textEditable) ||
        (ec->kind_ == TColumnKind::PickList && ec->listOnly);
    editor_ = new CellEditor(this, ec->kind_, textReadOnly, view_->viewport());
    editor_->setText(qs(editText_));
    placeEditor();
    editor_->show();
    editor_->textWidget()->setFocus();
    return true;
}

void TTreeList::placeEditor() {
    if (!editor_ || !editNode_) return;
    QRect r = view_->visualRect(model_->indexOf(editNode_, editColumn_));
    // The cell has no place in the view at the moment. The editor is only hidden; the edit goes on
    // and a later call can show it again.
    if (!r.isValid()) {
        editor_->hide();
        return;
    }
    if (column(editorColumn_)->kind_ == TColumnKind::Memo) {
        // The whole text shows: the editor grows over the rows below, as far as the view goes.
        const int room = std::max(r.height(), view_->viewport()->height() - r.top());
        const int need = editor_->textHeight(r.width());
        // With a cell of 20 and room for 200, a text needing 90 gets 90 and one needing 300 gets
        // 200. Room is never below the cell height, which std::clamp needs for its bounds.
        r.setHeight(std::clamp(need, r.height(), room));
        // A scroll bar only when the view has no room for the whole text.
        editor_->setScrollBarShown(need > room);
    }
    editor_->setGeometry(r);
    editor_->show();
    editor_->raise();
}

void TTreeList::setEditText(const std::string& text) {
    // Equal text stops here, so OnEditChange runs only for a real change, and a handler setting
    // the same text again doesn't loop.
    if (!editing_ || text == editText_) return;
    editText_ = text;
    if (editor_) editor_->setText(qs(text));
    if (OnEditChange) OnEditChange(*this);
}

void TTreeList::endEdit() {
    // This must come before editorColumn_ is reset: hideDropDown needs that column to give a popup
    // control back to its parent.
    if (droppedDown_) hideDropDown();
    editing_ = false;
    freeTyping_ = false;
    editNode_ = nullptr;
    editColumn_ = editorColumn_ = -1;
    if (editor_) {
        // The member is cleared before the widget is hidden, so anything that runs meanwhile finds
        // no editor. Deletion waits for the event loop because the call may come from one of the
        // editor's own events.
        CellEditor* e = editor_;
        editor_ = nullptr;
        e->hide();
        e->deleteLater();
    }
    view_->setFocus();
}

void TTreeList::closeEditor() {
    if (!editing_) return;
    // An open drop-down is closed first, as its result may still change editText_. Its handler may
    // also end the edit, hence the second check.
    if (droppedDown_) closeUp(true);
    if (!editing_) return;
    TTreeListNode* node = editNode_;
    const int col = editColumn_;
    std::string text = editText_;
    // Unchanged text is neither validated nor stored, but OnEdited still runs below.
    if (text != node->text(col)) {
        TTreeListColumn* ec = column(editorColumn_);
        bool accept = true;
        // The handler works on a copy and may correct it; the corrected text is what gets stored.
        // It may also end the edit itself, and then nothing more is done here.
        if (ec->OnValidate) ec->OnValidate(*ec, text, accept);
        if (!editing_) return;
        // Refused text is dropped: the node keeps its old value and OnEdited doesn't run.
        if (!accept) {
            cancelEditor();
            return;
        }
        node->setText(col, text);
    }
    // The edit is over before OnEdited is called, so the handler may move the focus or open the
    // next editor.
    endEdit();
    if (OnEdited) OnEdited(*this, node);
}

void TTreeList::cancelEditor() {
    if (!editing_) return;
    if (droppedDown_) closeUp(false);
    endEdit();
}

void TTreeList::dropDown() {
    if (!editing_ || droppedDown_) return;
    TTreeListColumn* ec = column(editorColumn_);
    if (ec->kind_ != TColumnKind::PickList && ec->kind_ != TColumnKind::Popup) return;
    // Set before OnPopup, so a handler that closes the drop-down or ends the edit clears it again
    // and the frame isn't shown.
    droppedDown_ = true;
    if (ec->kind_ == TColumnKind::Popup && ec->OnPopup) ec->OnPopup(ec);
    if (droppedDown_) showDropDown();
}

void TTreeList::showDropDown() {
    TTreeListColumn* ec = column(editorColumn_);
    if (!dropFrame_) dropFrame_ = new DropDownFrame(this);
    QListWidget* list = dropFrame_->list();
    QSize size;
    if (ec->kind_ == TColumnKind::PickList) {
        list->clear();
        for (const auto& e : ec->pickItems) list->addItem(qs(e));
        const auto it = std::find(ec->pickItems.begin(), ec->pickItems.end(), editText_);
        // On the cell's value, else on the first entry.
        list->setCurrentRow(it != ec->pickItems.end() ? static_cast<int>(it - ec->pickItems.begin())
                                                      : (list->count() > 0 ? 0 : -1));
        list->show();
        const int count = static_cast<int>(ec->pickItems.size());
        // With dropDownRows at 8, three entries give 3 rows and twenty give 8; an empty list still
        // gets one.
        const int rows = std::max(1, std::min(ec->dropDownRows, count));
        // As wide as the cell at least, and wide enough for the longest entry.
        const QFontMetrics fm(list->font());
        int widest = 0;
        for (const auto& e : ec->pickItems) widest = std::max(widest, fm.horizontalAdvance(qs(e)));
        const int bar = count > rows ? list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
        const int cellWidth = view_->visualRect(model_->indexOf(editNode_, editColumn_)).width();
        // For a cell 100 wide, a longest entry of 120 and a scroll bar of 16, the width is
        // max(100, 120 + 16 + 16, 80) = 152.
        size = QSize(std::max({cellWidth, widest + 16 + bar, 80}), rows * options_.rowHeight + 4);
        list->setGeometry(0, 0, size.width(), size.height());
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSizeHint(QSize(widest, options_.rowHeight));
    } else if (ec->popupControl) {
        list->hide();
        QWidget* w = ec->popupControl->widget();
        // The control is only lent to the frame. Its parent is remembered here so that
        // hideDropDown can put it back.
        popupHome_ = ec->popupControl->parent();
        w->setParent(dropFrame_);
        w->move(0, 0);
        w->show();
        size = w->size();
    }
    const QRect cell = view_->visualRect(model_->indexOf(editNode_, editColumn_));
    // One pixel below the cell, in screen coordinates.
    const QPoint at = view_->viewport()->mapToGlobal(cell.bottomLeft() + QPoint(0, 1));
    dropFrame_->setGeometry(QRect(at, size));
    dropFrame_->show();
    // The keys go to the drop-down while it is open.
    if (ec->kind_ == TColumnKind::PickList) {
        list->setFocus(Qt::PopupFocusReason);
    } else if (ec->popupControl) {
        dropFrame_->watch(ec->popupControl->widget());
    }
}

void TTreeList::hideDropDown() {
    // Cleared first, and also when no frame was ever made, so the state is right even if OnPopup
    // closes the very first drop-down.
    droppedDown_ = false;
    if (!dropFrame_) return;
    TTreeListColumn* ec = column(editorColumn_);
    // Only a control that really sits in the frame is returned; when OnPopup closed the drop-down
    // early, it never left its parent.
    if (ec && ec->kind_ == TColumnKind::Popup && ec->popupControl &&
        ec->popupControl->widget()->parentWidget() == dropFrame_) {
        QWidget* w = ec->popupControl->widget();
        w->hide();
        // A widget is hidden when it changes parent, and it was moved to the frame's corner. Its
        // place and visibility are therefore taken again from the control.
        w->setParent(popupHome_ ? popupHome_->widget() : nullptr);
        const TRect& b = ec->popupControl->boundsRect();
        w->setGeometry(b.Left, b.Top, b.width(), b.height());
        w->setVisible(ec->popupControl->visible());
    }
    popupHome_ = nullptr;
    dropFrame_->hide();
    if (editor_) editor_->textWidget()->setFocus(Qt::PopupFocusReason);
}

void TTreeList::closeUp(bool accept) {
    if (!droppedDown_) return;
    TTreeListColumn* ec = column(editorColumn_);
    std::string value = editText_;
    // For a pick list the accept argument has no effect. The value starts as the current text, so
    // closing the list here changes nothing unless OnCloseUp alters it; a chosen entry goes
    // through takePickEntry.
    bool a = ec->kind_ == TColumnKind::PickList ? true : accept;
    if (ec->OnCloseUp) ec->OnCloseUp(*ec, value, a);
    hideDropDown();
    // The handler may have ended the edit, so editing_ is tested again before the text is set.
    if (editing_ && a && value != editText_) setEditText(value);
}

void TTreeList::choosePickEntry(int index) {
    if (!editing_) return;
    TTreeListColumn* ec = column(editorColumn_);
    if (ec->kind_ != TColumnKind::PickList || index < 0 ||
        index >= static_cast<int>(ec->pickItems.size()))
        return;
    // As a person does it: open the list, go to the top, down to the entry, Return.
    if (!droppedDown_) pressKey(TKey::F4);
    // If the list didn't open, the keys below would reach the editor instead.
    if (!droppedDown_) return;
    // Home makes the count independent of the row the list opened on: index 2 is Home, Down, Down,
    // Return.
    pressKey(TKey::Home);
    for (int i = 0; i < index; ++i) pressKey(TKey::Down);
    pressKey(TKey::Return);
}

void TTreeList::takePickEntry(int index) {
    if (!editing_ || !droppedDown_) return;
    TTreeListColumn* ec = column(editorColumn_);
    // No valid row, as with an empty list: the list closes without taking an entry.
    if (index < 0 || index >= static_cast<int>(ec->pickItems.size())) {
        closeUp(false);
        return;
    }
    // A copy, so OnCloseUp can replace the value without touching the column's list.
    std::string value = ec->pickItems[static_cast<size_t>(index)];
    bool accept = true;
    if (ec->OnCloseUp) ec->OnCloseUp(*ec, value, accept);
    hideDropDown();
    if (editing_ && accept) setEditText(value);
}

void TTreeList::choosePickEntry(const std::string& entry) {
    if (!editing_) return;
    const auto& items = column(editorColumn_)->pickItems;
    // With duplicates the first match is chosen; an entry not in the list does nothing.
    const auto it = std::find(items.begin(), items.end(), entry);
    if (it != items.end()) choosePickEntry(static_cast<int>(it - items.begin()));
}

void TTreeList::clickEditorButton() {
    if (!editing_) return;
    TTreeListColumn* ec = column(editorColumn_);
    if (ec->kind_ == TColumnKind::Button && ec->OnButtonClick) ec->OnButtonClick(ec);
}

}  // namespace platform
