// The tree grid under the keyboard and the mouse.
#include <QListWidget>
#include <algorithm>

#include "platform/CellEditor.h"
#include "platform/DropDownFrame.h"
#include "platform/QtText.h"
#include "platform/TreeList.h"
#include "platform/TreeListView.h"

namespace platform {

namespace {

void appendUtf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// ---- keys and clicks

QWidget* TTreeList::keyboardWidget() const {
    if (dropFrame_ && dropFrame_->isVisible())
        return dropFrame_->focusWidget() ? dropFrame_->focusWidget() : dropFrame_;
    if (editor_) return editor_->textWidget();
    return view_;
}

namespace {

// The tree holds the keyboard, as after a click into it.
QWidget* focusedTarget(QWidget* w) {
    if (w && !w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
    return w;
}

}  // namespace

void TTreeList::pressKey(char32_t key) {
    switch (key) {
        case 13:
            pressKey(TKey::Return);
            return;
        case 27:
            pressKey(TKey::Escape);
            return;
        case 9:
            pressKey(TKey::Tab);
            return;
        case 8:
            pressKey(TKey::Backspace);
            return;
        default:
            typeCharacterOn(focusedTarget(keyboardWidget()), key);
    }
}

void TTreeList::pressKey(TKey key, TShiftState shift) {
    pressKeyOn(focusedTarget(keyboardWidget()), key, shift);
}

void TTreeList::typeText(const std::string& text) {
    // Each key goes where the keyboard is by then: the first one may open the editor.
    for (char32_t c : qs(text).toUcs4()) typeCharacterOn(focusedTarget(keyboardWidget()), c);
}

void TTreeList::clickCell(TTreeListNode* node, int col) {
    if (!node || node->tree_ != this || !column(col)) return;
    if (editing_ && node == editNode_ && col == editColumn_) return;
    const QModelIndex index = model_->indexOf(node, col);
    node->makeVisible();
    view_->scrollTo(index);
    view_->doItemsLayout();
    const QRect r = view_->visualRect(index);
    QWidget* viewport = view_->viewport();
    if (!view_->isVisible() || r.isEmpty() || !viewport->rect().contains(r.center())) {
        cellClicked(node, col);  // not on screen: as a program focuses a cell
        return;
    }
    // A grown editor lying over the cell is left first, as a person clicks beside it.
    if (editor_ && editor_->geometry().contains(r.center())) closeEditor();
    clickWidget(viewport, r.center().x(), r.center().y());
}

void TTreeList::cellClicked(TTreeListNode* node, int col) {
    if (!node || !column(col)) return;
    if (editing_ && node == editNode_ && col == editColumn_) return;
    focusCell(node, col);
    if (options_.immediateEditor && options_.editing) showEditor();
}

void TTreeList::keyOnCell(char32_t key) {
    char32_t k = key;
    if (OnKeyPress) OnKeyPress(*this, k);
    if (k == 0) return;
    if (k == 9) {
        navigateTab(false);
        return;
    }
    if (k == 13) {
        if (!editing_) showEditor();
        return;
    }
    if (k < 32 || k == 127) return;
    if (editing_ || !showEditor()) return;
    TTreeListColumn* ec = column(editorColumn_);
    if (ec->kind_ == TColumnKind::PickList) {
        pickTyped(k);
        return;
    }
    if (ec->kind_ == TColumnKind::Popup && !ec->textEditable) return;
    // Typing on a cell replaces its text, as in a spreadsheet; the caret follows the text.
    std::string t;
    appendUtf8(t, k);
    setEditText(t);
}

bool TTreeList::pickTyped(char32_t c) {
    TTreeListColumn* ec = column(editorColumn_);
    if (freeTyping_) return false;
    const QString typed = QString::fromUcs4(&c, 1);
    int match = -1;
    for (size_t i = 0; i < ec->pickItems.size() && match < 0; ++i)
        if (qs(ec->pickItems[i]).startsWith(typed, Qt::CaseInsensitive))
            match = static_cast<int>(i);
    if (match < 0 && !ec->listOnly) {
        // Text outside the list: it is typed as it stands.
        freeTyping_ = true;
        if (!droppedDown_ && editText_ == editStartText_) {
            std::string t;
            appendUtf8(t, c);
            setEditText(t);
            return true;
        }
        return false;
    }
    dropDown();
    if (droppedDown_ && match >= 0 && dropFrame_) dropFrame_->list()->setCurrentRow(match);
    return true;
}

void TTreeList::editorReturn() {
    closeEditor();
    if (editing_) return;
    // The tree's own Enter handling follows (moving on from a sequence or name cell).
    char32_t k = 13;
    if (OnKeyPress) OnKeyPress(*this, k);
}

void TTreeList::editorEscape() {
    if (droppedDown_) {
        const bool popup = column(editorColumn_)->kind_ == TColumnKind::Popup;
        closeUp(false);
        // A panel has no text of its own to go on with: Escape ends the edit as well.
        if (popup) cancelEditor();
        return;
    }
    cancelEditor();
}

void TTreeList::navigateTab(bool backwards) {
    if (!options_.tabThroughCells || !focused_) return;
    if (editing_) closeEditor();
    if (!focused_) return;
    const int n = visibleColumnCount();
    if (n == 0) return;
    auto nextVisible = [](TTreeListNode* x) -> TTreeListNode* {
        if (x->expanded() && x->hasChildren()) return x->firstChild();
        for (; x; x = x->parent())
            if (auto* s = x->nextSibling()) return s;
        return nullptr;
    };
    auto prevVisible = [](TTreeListNode* x) -> TTreeListNode* {
        if (auto* p = x->prevSibling()) {
            while (p->expanded() && p->hasChildren()) p = p->lastChild();
            return p;
        }
        return x->parent();
    };
    TTreeListNode* const startNode = focused_;
    const int startColumn = focusedColumn_;
    TTreeListNode* node = focused_;
    int pos = std::max(0, focusedVisiblePosition());
    // The next cell that can be edited; read-only cells and cells the tree refuses are
    // passed over. Without one, the focus stays where it was.
    for (long guard = static_cast<long>(totalCount_) * n + 1; guard > 0; --guard) {
        pos += backwards ? -1 : 1;
        if (pos >= n) {
            node = nextVisible(node);
            pos = 0;
        } else if (pos < 0) {
            node = prevVisible(node);
            pos = n - 1;
        }
        if (!node) break;
        TTreeListColumn* c = visibleColumn(pos);
        if (!c || c->readOnly_) continue;
        focusCell(node, c->index_);
        if (!options_.editing || !options_.immediateEditor) return;
        if (showEditor()) {
            // Tabbed into, the whole text is selected: typing replaces it.
            if (editor_) editor_->selectAll();
            return;
        }
    }
    if (focused_ != startNode || focusedColumn_ != startColumn) focusCell(startNode, startColumn);
}

}  // namespace platform
