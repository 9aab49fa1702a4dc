#pragma once

// Qt side of the tree grid; internal to platform/.
#include <QAbstractItemModel>
#include <QFrame>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "platform/TreeList.h"

class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QListWidget;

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

class TreeListDelegate : public QStyledItemDelegate {
public:
    explicit TreeListDelegate(TTreeList* tree) : tree_(tree) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TTreeList* tree_;
};

class PLATFORM_API TreeListView : public QTreeView {
public:
    explicit TreeListView(TTreeList* tree, QWidget* parent);
    // Row heights are measured again at the next layout (column widths changed).
    void relayoutRows();
    void doItemsLayout() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    TTreeList* tree_;
};

// The editor laid over the edited cell: a line or a multi-line text, with a drop-down or an
// ellipsis button for the columns that have one.
class CellEditor : public QWidget {
public:
    CellEditor(TTreeList* tree, TColumnKind kind, bool textReadOnly, QWidget* parent);
    void setText(const QString& text);
    QWidget* textWidget() const;
    void selectAll();
    void setScrollBarShown(bool shown);
    // Height the whole text needs at this width (multi-line editor).
    int textHeight(int width) const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TTreeList* tree_;
    TColumnKind kind_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QToolButton* button_ = nullptr;
};

// The pick list or the popup panel below the edited cell.
class DropDownFrame : public QFrame {
public:
    explicit DropDownFrame(TTreeList* tree);
    QListWidget* list() const { return list_; }
    // Takes the keys of a dropped-down panel: the focus goes to its first control.
    void watch(QWidget* panel);

protected:
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool listKey(QKeyEvent* k);
    bool panelKey(QWidget* w, QKeyEvent* k);
    TTreeList* tree_;
    QListWidget* list_;
    QList<QPointer<QWidget>> watched_;
};

}  // namespace platform
