/*
 * Setters store a display property, then tell the tree through columnChanged. Position is not
 * stored: it is read from and written to the header, whose visual order can differ from index_.
 */
#include "platform/TreeListColumn.h"

#include <QHeaderView>
#include <algorithm>

#include "platform/TreeList.h"
#include "platform/TreeListView.h"

namespace platform {

TTreeListColumn::TTreeListColumn(TTreeList* tree, TColumnKind kind, int index)
    : tree_(tree), kind_(kind), index_(index) {
    if (kind == TColumnKind::Memo) multiLine_ = true;
}

void TTreeListColumn::setCaption(const std::string& c) {
    caption_ = c;
    tree_->columnChanged(this);
}

void TTreeListColumn::setWidth(int w) {
    width_ = std::max(0, w);
    tree_->columnChanged(this);
}

void TTreeListColumn::setVisible(bool v) {
    visible_ = v;
    tree_->columnChanged(this);
}

void TTreeListColumn::setAlignment(TAlignment a) {
    alignment_ = a;
    tree_->columnChanged(this);
}

void TTreeListColumn::setMultiLine(bool m) {
    multiLine_ = m;
    tree_->columnChanged(this);
}

int TTreeListColumn::visiblePosition() const {
    if (!visible_) return -1;
    const QHeaderView* h = tree_->view_->header();
    const int mine = h->visualIndex(index_);
    int pos = 0;
    // Hidden columns keep a visual index, so they are skipped: in the order A, hidden B, C, column
    // C gets 1, not 2.
    for (const auto& c : tree_->columns_)
        if (c.get() != this && c->visible_ && h->visualIndex(c->index_) < mine) ++pos;
    return pos;
}

void TTreeListColumn::setVisiblePosition(int position) {
    if (!visible_) return;
    QHeaderView* h = tree_->view_->header();
    // Positions count visible columns but moveSection takes visual indexes, so the column now at
    // that position supplies the destination. With three visible columns, 9 clamps to 2.
    TTreeListColumn* target =
        tree_->visibleColumn(std::clamp(position, 0, tree_->visibleColumnCount() - 1));
    if (!target || target == this) return;
    h->moveSection(h->visualIndex(index_), h->visualIndex(target->index_));
}

}  // namespace platform
