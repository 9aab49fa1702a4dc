/*
 * Turns the grid's Qt events into calls on its TTreeList, which decides what a key, click or menu
 * request does. Mouse positions become a node and a column through indexAt and
 * TreeListModel::nodeOf, while keys go to the tree without a cell and so act on the focused one.
 * Layout, scrolling and resizing run the other way: the tree catches up its expansion and column
 * fit before Qt lays out, and puts its editor back in place after Qt has moved the cells.
 */
#include "platform/TreeListView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace platform {

TreeListView::TreeListView(TTreeList* tree, QWidget* parent) : QTreeView(parent), tree_(tree) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void TreeListView::keyPressEvent(QKeyEvent* e) {
    // Shift is left out on purpose: a shifted letter still counts as typed text further down.
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        // Shift+Tab can arrive as Backtab or as Tab with Shift, so both mean backwards. Tab gets
        // here at all because focusNextPrevChild refuses to move the focus.
        tree_->navigateTab(e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier));
        return;
    }
    if (e->key() == Qt::Key_F2) {
        tree_->showEditor();
        return;
    }
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (mods & Qt::AltModifier))) {
        // The list drops down only when an editor really opened.
        if (tree_->showEditor()) tree_->dropDown();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        tree_->keyOnCell(13);
        return;
    }
    const QString text = e->text();
    if (!mods && !text.isEmpty()) {
        // Code points rather than UTF-16 units: a character beyond U+FFFF arrives as one call, not
        // as two surrogates.
        for (char32_t c : text.toUcs4()) tree_->keyOnCell(c);
        return;
    }
    QTreeView::keyPressEvent(e);
}

void TreeListView::mousePressEvent(QMouseEvent* e) {
    // Looked up before the base class runs, which may toggle the node or scroll and so bring
    // another cell under the same point.
    const QModelIndex i = indexAt(e->position().toPoint());
    QTreeView::mousePressEvent(e);
    if (e->button() == Qt::LeftButton && i.isValid()) {
        // A click on the expand mark only toggles the node.
        const QRect r = visualRect(i);
        // visualRect leaves out the indentation: with the cell starting at x = 40, a press at 25
        // is on the branch area and is no cell click.
        if (i.column() == header()->logicalIndexAt(r.left()) && e->position().x() < r.left())
            return;
        tree_->cellClicked(TreeListModel::nodeOf(i), i.column());
    }
}

void TreeListView::mouseDoubleClickEvent(QMouseEvent* e) {
    const QModelIndex i = indexAt(e->position().toPoint());
    if (i.isValid()) {
        // showEditor takes no cell, so the focus must move first. The base class is not called, so
        // Qt's own double-click expansion does not run.
        tree_->focusCell(TreeListModel::nodeOf(i), i.column());
        tree_->showEditor();
    }
}

void TreeListView::contextMenuEvent(QContextMenuEvent* e) {
    const QModelIndex i = indexAt(e->pos());
    if (i.isValid()) tree_->focusCell(TreeListModel::nodeOf(i), i.column());
    // The event's position belongs to the viewport, but the popup wants the tree widget's
    // coordinates. A request beside the rows still opens the menu and leaves the focus alone.
    const QPoint p = tree_->widget()->mapFromGlobal(e->globalPos());
    tree_->contextPopup(p.x(), p.y());
}

void TreeListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    if (current.isValid())
        tree_->viewCurrentChanged(TreeListModel::nodeOf(current), current.column());
}

void TreeListView::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    tree_->placeEditor();
}

void TreeListView::resizeEvent(QResizeEvent* e) {
    QTreeView::resizeEvent(e);
    // Columns first: their new widths decide where the editor belongs.
    tree_->autoSizeColumns();
    tree_->placeEditor();
}

void TreeListView::showEvent(QShowEvent* e) {
    tree_->catchUpExpansion();
    tree_->catchUpFit();
    QTreeView::showEvent(e);
}

void TreeListView::doItemsLayout() {
    // A picture of a view never shown lays it out first: it shows the open nodes too, in
    // columns fitted to them.
    tree_->catchUpExpansion();
    tree_->catchUpFit();
    QTreeView::doItemsLayout();
}

void TreeListView::relayoutRows() {
    // Row heights follow the column widths only when they are measured per row.
    if (tree_->options_.autoRowHeight) scheduleDelayedItemsLayout();
}

}  // namespace platform
