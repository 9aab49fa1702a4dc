#pragma once

// How the tree grid's cells are drawn and measured; internal to platform/.
#include <QStyledItemDelegate>

#include "platform/TreeList.h"

namespace platform {

class TreeListDelegate : public QStyledItemDelegate {
public:
    explicit TreeListDelegate(TTreeList* tree) : tree_(tree) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TTreeList* tree_;
};

}  // namespace platform
