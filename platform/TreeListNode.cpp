/*
 * Lets a node find its neighbours, change its cells, move within the tree and pass focus and
 * expansion on to the tree. Writes go to the node's own cell store, which says whether the tree
 * has to be told. Structure and view changes depend on whether the tree is updating: outside an
 * update the model and view follow at once, during one the node only records its new state.
 */
#include "platform/TreeListNode.h"

#include <algorithm>

#include "platform/TreeList.h"
#include "platform/TreeListView.h"

namespace platform {

int TTreeListNode::level() const {
    int l = 0;
    for (auto* p = parent_; p; p = p->parent_) ++l;
    return l;
}

TTreeListNode* TTreeListNode::item(int index) const {
    return index >= 0 && index < count() ? children_[static_cast<size_t>(index)] : nullptr;
}

TTreeListNode* TTreeListNode::prevSibling() const {
    // Top nodes have no parent; their siblings are in the tree's root list.
    const auto& s = parent_ ? parent_->children_ : tree_->roots_;
    return index_ > 0 ? s[static_cast<size_t>(index_ - 1)] : nullptr;
}

TTreeListNode* TTreeListNode::nextSibling() const {
    const auto& s = parent_ ? parent_->children_ : tree_->roots_;
    return index_ + 1 < static_cast<int>(s.size()) ? s[static_cast<size_t>(index_ + 1)] : nullptr;
}

// Text is copied here, so the result outlives later changes to the cell, unlike the view from
// cell().
TCellValue TTreeListNode::value(int column) const {
    const TCellView v = cells_.get(column);
    if (const auto* s = std::get_if<std::string_view>(&v)) return std::string(*s);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return {};
}

void TTreeListNode::setValue(int column, const TCellValue& v) {
    if (const auto* s = std::get_if<std::string>(&v))
        setText(column, *s);
    else if (const auto* i = std::get_if<std::int64_t>(&v))
        setInt(column, *i);
    else if (const auto* d = std::get_if<double>(&v))
        setFloat(column, *d);
    else if (cells_.clear(column))
        tree_->nodeValueChanged(this, column);
}

void TTreeListNode::setText(int column, std::string_view s) {
    if (cells_.setText(column, s)) tree_->nodeValueChanged(this, column);
}

void TTreeListNode::setInt(int column, std::int64_t i) {
    if (cells_.setInt(column, i)) tree_->nodeValueChanged(this, column);
}

void TTreeListNode::setFloat(int column, double d) {
    if (cells_.setFloat(column, d)) tree_->nodeValueChanged(this, column);
}

TTreeListNode* TTreeListNode::addChild() {
    return tree_->newNode(this, count());
}
TTreeListNode* TTreeListNode::insertChild(int index) {
    return tree_->newNode(this, index);
}

void TTreeListNode::moveBefore(TTreeListNode* sibling) {
    if (!sibling || sibling == this || sibling->tree_ != tree_) return;
    // A node can't move below itself; that would cut the subtree off in a ring.
    for (auto* p = sibling->parent_; p; p = p->parent_)
        if (p == this) return;  // into its own subtree
    auto* model = tree_->model_;
    const bool live = !tree_->updating();
    TTreeListNode* newParent = sibling->parent_;
    // Already directly before the sibling, so there is nothing to move.
    if (newParent == parent_ && (sibling->index_ == index_ + 1)) return;
    if (live) {
        const QModelIndex from = parent_ ? model->indexOf(parent_) : QModelIndex();
        const QModelIndex to = newParent ? model->indexOf(newParent) : QModelIndex();
        // Qt wants this call before the lists change, with the target row counted as if the node
        // were still in its old place.
        if (!model->beginMoveRows(from, index_, index_, to, sibling->index_)) return;
    }
    tree_->detach(this);
    // The sibling's position is read again because taking the node out may shift it: moving row 1
    // before row 4 of the same parent announces 4 but inserts at 3.
    tree_->attach(this, newParent, sibling->index_);
    if (live) {
        model->endMoveRows();
        tree_->syncExpanded(this);
        tree_->syncCurrent();
    } else {
        // No model calls during an update; the flag records that the structure has changed.
        tree_->structureChanged_ = true;
    }
}

void TTreeListNode::setExpanded(bool e) {
    if (expanded_ == e) return;
    expanded_ = e;
    // The flag above is kept even for a node without children; the view is told only when there is
    // something to unfold.
    if (!tree_->updating() && hasChildren() && tree_->viewFollowsExpansion()) {
        // Marks the change as the tree's own while the view carries it out, then restores the
        // earlier value for nested calls.
        const bool s = tree_->syncing_;
        tree_->syncing_ = true;
        tree_->view_->setExpanded(tree_->model_->indexOf(this), e);
        tree_->syncing_ = s;
    }
}

void TTreeListNode::expand(bool recurse) {
    setExpanded(true);
    if (recurse)
        for (auto* c : children_) c->expand(true);
}

void TTreeListNode::collapse(bool recurse) {
    setExpanded(false);
    if (recurse)
        for (auto* c : children_) c->collapse(true);
}

bool TTreeListNode::focused() const {
    return tree_->focused_ == this;
}
bool TTreeListNode::selected() const {
    // The focused node is the selected one; there is no separate selection.
    return focused();
}

void TTreeListNode::setFocused(bool f) {
    if (f)
        tree_->setFocusedNode(this);
    else if (focused())
        tree_->setFocusedNode(nullptr);
}

void TTreeListNode::makeVisible() {
    // During an update the parents are still marked as expanded, but the scrolling is left out.
    for (auto* p = parent_; p; p = p->parent_) p->setExpanded(true);
    if (!tree_->updating()) tree_->view_->scrollTo(tree_->model_->indexOf(this));
}

}  // namespace platform
