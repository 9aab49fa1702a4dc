/*
 * Paints the cells of the tree grid and works out the size each one asks for. Both methods get the
 * node from the model index and the settings from the tree they point to. Painting starts with
 * drawCell, whose result carries colours, text and alignment, or says that the cell is already
 * drawn. Measuring matters for multi-line columns with automatic row height; other cells get the
 * fixed height.
 */
#include "platform/TreeListDelegate.h"

#include <QHeaderView>
#include <QPainter>
#include <algorithm>

#include "platform/QtText.h"
#include "platform/TreeListQt.h"
#include "platform/TreeListView.h"

namespace platform {

void TreeListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    auto* node = TreeListModel::nodeOf(index);
    const TCustomDrawCell d = tree_->drawCell(node, index.column());
    const QRect r = option.rect;
    // A cell reported as done keeps what was drawn; only the grid lines below are still added.
    if (!d.done) {
        p->fillRect(r, toQColor(d.color));
        p->setPen(toQColor(d.textColor));
        p->setFont(option.font);
        const QRect tr = r.adjusted(3, 1, -3, -1);
        QString text = qs(d.text);
        const bool multi = d.column && d.column->multiLine();
        if (multi) {
            p->drawText(tr,
                        static_cast<int>(qtAlign(d.alignment) & ~Qt::AlignVCenter) | Qt::AlignTop |
                            Qt::TextWordWrap,
                        text);
        } else {
            // Line breaks become spaces so the text stays on one line: "a\r\nb" is drawn as "a b".
            text.replace(u'\n', u' ');
            text.remove(u'\r');
            p->drawText(tr, static_cast<int>(qtAlign(d.alignment)),
                        option.fontMetrics.elidedText(text, Qt::ElideRight, tr.width()));
        }
    }
    if (tree_->options_.showGrid) {
        p->setPen(QColor(192, 192, 192));
        // Only the right and bottom edges are drawn, so neighbouring cells don't double their
        // lines.
        p->drawLine(r.topRight(), r.bottomRight());
        p->drawLine(r.bottomLeft(), r.bottomRight());
    }
}

QSize TreeListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const int rh = tree_->options_.rowHeight;
    auto* c = tree_->column(index.column());
    if (!tree_->options_.autoRowHeight || !c || !c->multiLine())
        return QSize(c ? c->width() : 0, rh);
    // Measure against the width the column really has on screen (automatic widths differ
    // from the set ones), less the indentation of the tree column and the text margins.
    const TreeListView* view = tree_->view_;
    int width = view->header()->sectionSize(index.column());
    if (width <= 0) width = c->width();
    const int treeColumn =
        view->treePosition() >= 0 ? view->treePosition() : view->header()->logicalIndex(0);
    auto* node = TreeListModel::nodeOf(index);
    // With an indentation of 20, a node at level 2 under a decorated root loses 20 * (2 + 1) = 60
    // pixels.
    if (index.column() == treeColumn)
        width -= view->indentation() * (node->level() + (view->rootIsDecorated() ? 1 : 0));
    const QString text = cellQString(node, index.column());
    // The 6 pixels are the left and right margins of 3 that paint leaves; the width stays at least
    // 1 in deep, narrow cells.
    const QRect b = option.fontMetrics.boundingRect(QRect(0, 0, std::max(1, width - 6), 100000),
                                                    Qt::TextWordWrap, text);
    return QSize(c->width(), std::max(rh, b.height() + 4));
}

}  // namespace platform
