#pragma once

// Qt side of the tree grid; internal to platform/. Its model comes along: who reaches the
// view finds cells through it.
#include <QTreeView>

#include "platform/TreeList.h"
#include "platform/TreeListModel.h"

namespace platform {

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

}  // namespace platform
