/*
 * Presents the tree's nodes to a Qt view while the tree keeps owning the data. The view walks down
 * with index and rowCount and up with parent; the tree goes from node to index with indexOf and
 * back with nodeOf. Changes to the nodes must be bracketed by the matching begin and end calls, or
 * the view's stored indexes go stale.
 */
#pragma once

// The tree grid's nodes as a Qt item model; internal to platform/.
#include <QAbstractItemModel>

#include "platform/TreeList.h"

namespace platform {

class PLATFORM_API TreeListModel : public QAbstractItemModel {
public:
    explicit TreeListModel(TTreeList* tree) : tree_(tree) {}
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QModelIndex indexOf(const TTreeListNode* node, int column = 0) const;
    // An invalid index gives null. A valid one must come from this model, since the pointer is
    // cast without a check.
    static TTreeListNode* nodeOf(const QModelIndex& index) {
        return static_cast<TTreeListNode*>(index.internalPointer());
    }

    // Exposed so the tree can announce its own changes.
    using QAbstractItemModel::beginInsertColumns;
    using QAbstractItemModel::beginInsertRows;
    using QAbstractItemModel::beginMoveRows;
    using QAbstractItemModel::beginRemoveRows;
    using QAbstractItemModel::beginResetModel;
    using QAbstractItemModel::endInsertColumns;
    using QAbstractItemModel::endInsertRows;
    using QAbstractItemModel::endMoveRows;
    using QAbstractItemModel::endRemoveRows;
    using QAbstractItemModel::endResetModel;

private:
    TTreeList* tree_;
};

}  // namespace platform
