/*
 * Answers the view's questions about rows, columns, texts and hints straight from the tree's
 * nodes, with no copy of its own. An index carries a node pointer, and the node's parent and its
 * position among its siblings give the way back up. The tree has to keep those positions right,
 * because parent and indexOf trust them.
 */
#include "platform/TreeListModel.h"

#include "platform/QtText.h"
#include "platform/TreeListQt.h"

namespace platform {

QModelIndex TreeListModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= tree_->columnCount()) return {};
    // An invalid parent stands for the invisible root, whose children are the tree's top nodes.
    const auto& s = parent.isValid() ? nodeOf(parent)->children_ : tree_->roots_;
    if (row >= static_cast<int>(s.size())) return {};
    return createIndex(row, column, s[static_cast<size_t>(row)]);
}

QModelIndex TreeListModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    TTreeListNode* p = nodeOf(child)->parent_;
    // Parents are given in column 0, matching rowCount, which reports children for that column
    // only.
    return p ? createIndex(p->index_, 0, p) : QModelIndex();
}

int TreeListModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(tree_->roots_.size());
    if (parent.column() > 0) return 0;
    return static_cast<int>(nodeOf(parent)->children_.size());
}

int TreeListModel::columnCount(const QModelIndex&) const {
    return tree_->columnCount();
}

QVariant TreeListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return cellQString(nodeOf(index), index.column());
    // An empty hint falls through to an empty QVariant, so no tooltip appears.
    if (role == Qt::ToolTipRole && tree_->OnCellHint) {
        TTreeListNode* node = nodeOf(index);
        const std::string hint = node ? tree_->OnCellHint(*node, index.column()) : std::string();
        if (!hint.empty()) return qs(hint);
    }
    return {};
}

QVariant TreeListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    auto* c = tree_->column(section);
    return c ? QVariant(qs(c->caption())) : QVariant();
}

Qt::ItemFlags TreeListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QModelIndex TreeListModel::indexOf(const TTreeListNode* node, int column) const {
    if (!node) return {};
    // The position comes from the node, so this needs no search, but the node must be attached
    // with a current index_.
    return createIndex(node->index_, column, const_cast<TTreeListNode*>(node));
}

}  // namespace platform
