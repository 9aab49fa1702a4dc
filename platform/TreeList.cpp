/*
 * Keeps a tree of nodes and a list of columns and shows them in a QTreeView through a model. The
 * nodes hold order and expanded state; the model is told of each change as it happens, or reset
 * once around everything between beginUpdate and endUpdate. While the view is hidden, expansion
 * and measuring are put off: viewBehind_ and fitBehind_ note this, and catchUpExpansion and
 * catchUpFit do the work later. syncing_ marks changes the tree itself makes to view or header, so
 * their signals are not taken for the user's.
 */
#include "platform/TreeList.h"

#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>
#include <functional>

#include "platform/CellEditor.h"
#include "platform/DropDownFrame.h"
#include "platform/QtText.h"
#include "platform/TreeListDelegate.h"
#include "platform/TreeListQt.h"
#include "platform/TreeListView.h"

namespace platform {

TTreeList::TTreeList(TWinControl* parent) : TWinControl(parent, newWidget<QWidget>()) {
    bandLabel_ = new QLabel(widget());
    bandLabel_->setAutoFillBackground(true);
    bandLabel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bandLabel_->setIndent(4);
    model_ = new TreeListModel(this);
    view_ = new TreeListView(this, widget());
    view_->setModel(model_);
    auto* delegate = new TreeListDelegate(this);
    // setItemDelegate does not take ownership, so the view is made the parent that deletes the
    // delegate.
    delegate->setParent(view_);
    view_->setItemDelegate(delegate);
    // The model is the receiver: these end with it, early in the destructor.
    QObject::connect(view_, &QTreeView::expanded, model_, [this](const QModelIndex& i) {
        viewExpandedChanged(TreeListModel::nodeOf(i), true);
    });
    QObject::connect(view_, &QTreeView::collapsed, model_, [this](const QModelIndex& i) {
        viewExpandedChanged(TreeListModel::nodeOf(i), false);
    });
    QObject::connect(view_->header(), &QHeaderView::sectionResized, model_,
                     [this](int logical, int oldSize, int size) {
                         // Skips resizes made by the tree itself and sections that have no column
                         // yet. Without automatic widths the dragged size simply becomes the
                         // column's width.
                         if (syncing_ || logical < 0 || logical >= columnCount()) return;
                         if (options_.autoWidth)
                             userResizedAutoColumn(logical, oldSize, size);
                         else
                             columns_[static_cast<size_t>(logical)]->width_ = size;
                         view_->relayoutRows();
                         placeEditor();
                     });
    QObject::connect(view_->header(), &QHeaderView::sectionMoved, model_,
                     [this] { placeEditor(); });
    // Comes after label, model and view are made, because it uses all three.
    applyOptions();
    setBounds(0, 0, 250, 150);
}

TTreeList::~TTreeList() {
    // An open edit is ended while its node, the model and the view still exist.
    if (editing_) endEdit();
    delete dropFrame_;
    dropFrame_ = nullptr;
    // The view lets go of the model before the nodes are deleted, so it cannot ask for the data of
    // a node that is gone.
    view_->setModel(nullptr);
    for (auto* n : roots_) destroyNode(n);
    roots_.clear();
    delete model_;
    model_ = nullptr;
    // The view goes while this is still a tree list: deleting the control's widget hides
    // (or closes) it, and the view would lay itself out for an owner already gone.
    delete view_;
    view_ = nullptr;
}

void TTreeList::applyOptions() {
    QHeaderView* h = view_->header();
    h->setSectionsMovable(options_.columnMoving);
    // Automatic widths are shared out by autoSizeColumns, never by the header's stretch mode,
    // which would make every column equally wide.
    h->setSectionResizeMode(options_.columnSizing ? QHeaderView::Interactive : QHeaderView::Fixed);
    h->setStretchLastSection(false);
    h->setVisible(options_.showHeader);
    syncUniformRows();
    view_->setAllColumnsShowFocus(false);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setExpandsOnDoubleClick(false);
    bandLabel_->setText(qs(band_.caption));
    bandLabel_->setAlignment(qtAlign(band_.alignment));
    if (!options_.autoWidth) {
        // The old value is put back afterwards instead of false, so a guarded step inside another
        // one does not lift the outer guard.
        const bool s = syncing_;
        syncing_ = true;
        for (const auto& c : columns_) h->resizeSection(c->index_, c->width_);
        syncing_ = s;
        fitTreeColumn();
    }
    realign();
    view_->doItemsLayout();
    view_->viewport()->update();
}

void TTreeList::setBandCaption(const std::string& caption) {
    band_.caption = caption;
    bandLabel_->setText(qs(caption));
}

// The band takes one row height from the top: with a height of 150 and rows of 20 the view gets
// 130, starting at 20. The editor is placed last because the column widths decide where its cell
// is.
void TTreeList::realign() {
    const int bh = options_.showBands ? options_.rowHeight : 0;
    bandLabel_->setVisible(options_.showBands);
    bandLabel_->setGeometry(0, 0, width(), bh);
    view_->setGeometry(0, bh, width(), std::max(0, height() - bh));
    autoSizeColumns();
    TWinControl::realign();
    placeEditor();
}

TTreeListColumn* TTreeList::createColumn(TColumnKind kind) {
    const int index = columnCount();
    model_->beginInsertColumns({}, index, index);
    columns_.push_back(std::unique_ptr<TTreeListColumn>(new TTreeListColumn(this, kind, index)));
    // The header has a section for the new column only from here on, so columnChanged, which hides
    // or resizes that section, has to follow.
    model_->endInsertColumns();
    columnChanged(columns_.back().get());
    return columns_.back().get();
}

// The null outside the range matters to the loops over header sections, which test for it.
TTreeListColumn* TTreeList::column(int index) const {
    return index >= 0 && index < columnCount() ? columns_[static_cast<size_t>(index)].get()
                                               : nullptr;
}

int TTreeList::visibleColumnCount() const {
    return static_cast<int>(
        std::count_if(columns_.begin(), columns_.end(), [](const auto& c) { return c->visible_; }));
}

// Counts in the order on screen, which differs from the column indexes once a header has been
// moved. With the header order 2, 0, 1 and column 0 hidden, position 1 is column 1.
TTreeListColumn* TTreeList::visibleColumn(int position) const {
    const QHeaderView* h = view_->header();
    int pos = 0;
    for (int v = 0; v < h->count(); ++v) {
        auto* c = column(h->logicalIndex(v));
        if (!c || !c->visible_) continue;
        if (pos++ == position) return c;
    }
    return nullptr;
}

void TTreeList::columnChanged(TTreeListColumn* c) {
    const bool s = syncing_;
    syncing_ = true;
    QHeaderView* h = view_->header();
    h->setSectionHidden(c->index_, !c->visible_);
    syncUniformRows();
    if (!options_.autoWidth) h->resizeSection(c->index_, c->width_);
    syncing_ = s;
    // The plain resize above may leave the first shown column too narrow for its texts, so the fit
    // comes after it.
    if (!options_.autoWidth) fitTreeColumn();
    autoSizeColumns();
    emit model_->headerDataChanged(Qt::Horizontal, c->index_, c->index_);
    view_->viewport()->update();
    placeEditor();
}

int TTreeList::autoWidthSpace() const {
    // A hidden view has not laid out its viewport yet; its own size is already right.
    if (view_->isVisible()) return view_->viewport()->width();
    const QScrollBar* bar = view_->verticalScrollBar();
    // The maximum viewport size allows for no scroll bars, so the width of a vertical one that
    // would show with the view is taken off.
    return view_->maximumViewportSize().width() -
           (bar->isVisibleTo(view_) ? bar->sizeHint().width() : 0);
}

void TTreeList::autoSizeColumns() {
    if (!options_.autoWidth || !view_) return;
    // Rows loaded out of sight are measured once the view is shown or laid out, not at each
    // realignment meanwhile (a window's layout, its teardown).
    if (fitBehind_ && !view_->isVisible()) return;
    QHeaderView* h = view_->header();
    std::vector<TTreeListColumn*> shown;
    long long total = 0;
    for (int v = 0; v < h->count(); ++v) {
        auto* c = column(h->logicalIndex(v));
        if (!c || !c->visible_) continue;
        shown.push_back(c);
        total += c->width_;
    }
    if (shown.empty()) return;
    long long space = std::max(0, autoWidthSpace());
    // The tree column keeps room for its texts at their depth; the others share the rest.
    const int need = treeColumnNeed();
    int first = 0;
    // When all shown widths are 0, each column weighs 1 and the sum is their number, which also
    // avoids a division by zero.
    const long long whole0 = total > 0 ? total : static_cast<long long>(shown.size());
    // The tree column is fixed at its need only if its share is smaller and space remains for the
    // others. With a space of 300, widths 50, 100, 150 and a need of 80, its share is 50, so it
    // gets 80; the other two share 220 and get 88 and 132.
    if (shown.size() > 1 && need > 0 &&
        space * (total > 0 ? shown[0]->width_ : 1) / whole0 < need && space > need) {
        first = need;
        space -= need;
        total -= shown[0]->width_;
    }
    // Each column gets its share of the space in proportion to its own width; the edges are
    // rounded, not the widths, so the columns fill the space exactly.
    const bool s = syncing_;
    syncing_ = true;
    bool changed = false;
    long long sum = 0;
    int edge = first;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (first > 0 && i == 0) {
            if (h->sectionSize(shown[0]->index_) != first) {
                h->resizeSection(shown[0]->index_, first);
                changed = true;
            }
            continue;
        }
        sum += total > 0 ? shown[i]->width_ : 1;
        const long long whole = total > 0 ? total : static_cast<long long>(shown.size());
        // Adding whole before dividing by twice whole rounds the edge to the nearest pixel. Three
        // equal columns in a space of 100 get the edges 33, 67 and 100, so the widths 33, 34 and
        // 33.
        const int next = first + static_cast<int>((space * sum * 2 + whole) / (whole * 2));
        const int w = std::max(0, next - edge);
        edge = next;
        if (h->sectionSize(shown[i]->index_) != w) {
            h->resizeSection(shown[i]->index_, w);
            changed = true;
        }
    }
    syncing_ = s;
    // The resizes ran under syncing_, where the header's handler returns early, so rows and editor
    // are brought up to date here, once for all columns.
    if (changed) {
        view_->relayoutRows();
        placeEditor();
    }
}

void TTreeList::userResizedAutoColumn(int logical, int oldSize, int size) {
    // Dragging a column edge takes the difference from the next column; the widths the user
    // leaves become the proportions kept from then on.
    QHeaderView* h = view_->header();
    const bool s = syncing_;
    syncing_ = true;
    // Looks for the next shown column in screen order. If there is none, only autoSizeColumns at
    // the end makes the columns fit again.
    for (int v = h->visualIndex(logical) + 1; v < h->count(); ++v) {
        auto* c = column(h->logicalIndex(v));
        if (!c || !c->visible_) continue;
        const int current = h->sectionSize(c->index_);
        // Growing a column from 100 to 130 shrinks a neighbour of 80 to 50, or to the header's
        // minimum if that is larger.
        h->resizeSection(c->index_, std::max(h->minimumSectionSize(), current - (size - oldSize)));
        break;
    }
    syncing_ = s;
    // Hidden columns keep their stored width, which counts again as their proportion when they are
    // shown.
    for (const auto& c : columns_)
        if (c->visible_) c->width_ = h->sectionSize(c->index_);
    autoSizeColumns();
}

TTreeListNode* TTreeList::item(int index) const {
    return index >= 0 && index < count() ? roots_[static_cast<size_t>(index)] : nullptr;
}

TTreeListNode* TTreeList::add() {
    return newNode(nullptr, count());
}
TTreeListNode* TTreeList::insert(int index) {
    return newNode(nullptr, index);
}

// An index below 0 or past the end appends. The new node belongs to the tree, and the pointer is
// good until the node is deleted.
TTreeListNode* TTreeList::newNode(TTreeListNode* parent, int index) {
    auto* node = new TTreeListNode(this, parent);
    const int size = parent ? parent->count() : count();
    if (index < 0 || index > size) index = size;
    // Between beginUpdate and endUpdate the model is inside a reset, where no row signals may be
    // sent; endUpdate makes the view read everything again.
    const bool live = !updating();
    if (live)
        model_->beginInsertRows(parent ? model_->indexOf(parent) : QModelIndex(), index, index);
    attach(node, parent, index);
    ++totalCount_;
    if (live) {
        model_->endInsertRows();
        // syncExpanded passes over nodes without children, so a node marked expanded while empty
        // is opened in the view when its first child arrives.
        if (parent && parent->count() == 1 && parent->expanded_) syncExpanded(parent);
    } else {
        structureChanged_ = true;
    }
    return node;
}

void TTreeList::attach(TTreeListNode* node, TTreeListNode* parent, int index) {
    auto& s = parent ? parent->children_ : roots_;
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insertAt(static_cast<size_t>(index), node);
    node->parent_ = parent;
    // Renumbers the siblings from the insertion point on, keeping index_ equal to the position in
    // the list. detach relies on this to find the node, and deleteNode passes it to the model as
    // the row.
    for (size_t i = static_cast<size_t>(index); i < s.size(); ++i)
        s[i]->index_ = static_cast<int>(i);
}

void TTreeList::detach(TTreeListNode* node) {
    auto& s = node->parent_ ? node->parent_->children_ : roots_;
    s.eraseAt(static_cast<size_t>(node->index_));
    for (size_t i = static_cast<size_t>(node->index_); i < s.size(); ++i)
        s[i]->index_ = static_cast<int>(i);
}

// Frees the node and all below it, and nothing more: the parent's list, totalCount_, focus and
// model are left to the caller.
void TTreeList::destroyNode(TTreeListNode* node) {
    for (auto* c : node->children_) destroyNode(c);
    delete node;
}

void TTreeList::deleteNode(TTreeListNode* node) {
    if (!node || node->tree_ != this) return;
    // Climbs from the given node to the root instead of searching the subtree; null counts as
    // outside.
    auto inSubtree = [node](const TTreeListNode* n) {
        for (; n; n = n->parent_)
            if (n == node) return true;
        return false;
    };
    // The editor refers to a node about to be freed, so it is cancelled before anything else
    // happens.
    if (editing_ && inSubtree(editNode_)) cancelEditor();
    if (OnDeletion) {
        // Reports children before their parent, while the whole subtree is still linked and its
        // values can be read.
        std::function<void(TTreeListNode*)> notify = [&](TTreeListNode* n) {
            for (auto* c : n->children_) notify(c);
            OnDeletion(*this, n);
        };
        notify(node);
    }
    TTreeListNode* newFocus = nullptr;
    const bool focusGoes = inSubtree(focused_);
    if (focusGoes) {
        // The focus goes to the next sibling, else the previous one, else the parent. It is chosen
        // while the node still has its place among them.
        newFocus = node->nextSibling();
        if (!newFocus) newFocus = node->prevSibling();
        if (!newFocus) newFocus = node->parent_;
    }
    const bool live = !updating();
    if (live)
        model_->beginRemoveRows(node->parent_ ? model_->indexOf(node->parent_) : QModelIndex(),
                                node->index_, node->index_);
    detach(node);
    std::function<int(TTreeListNode*)> countAll = [&](TTreeListNode* n) {
        int c = 1;
        for (auto* ch : n->children_) c += countAll(ch);
        return c;
    };
    totalCount_ -= countAll(node);
    // Cleared before the node is freed, so nothing that runs while the model finishes the removal
    // meets a dead pointer. The new focus is set once the rows are consistent again.
    if (focusGoes) focused_ = nullptr;
    destroyNode(node);
    if (live)
        model_->endRemoveRows();
    else
        structureChanged_ = true;
    if (focusGoes) {
        focused_ = newFocus;
        syncCurrent();
        if (OnFocusedNodeChanged)
            OnFocusedNodeChanged(*this, nullptr, newFocus);  // the previous one is gone
    }
}

// Drops all nodes in a single model reset instead of row by row. OnDeletion is not raised for
// them.
void TTreeList::clearNodes() {
    if (editing_) cancelEditor();
    const bool live = !updating();
    if (live) model_->beginResetModel();
    for (auto* n : roots_) destroyNode(n);
    roots_.clear();
    totalCount_ = 0;
    const bool hadFocus = focused_ != nullptr;
    focused_ = nullptr;
    if (live)
        model_->endResetModel();
    else
        structureChanged_ = true;
    if (hadFocus && OnFocusedNodeChanged) OnFocusedNodeChanged(*this, nullptr, nullptr);
}

// Calls may be nested; only the outermost one starts the reset, and every call needs its endUpdate
// before the view shows the tree again.
void TTreeList::beginUpdate() {
    if (updateDepth_++ == 0) {
        model_->beginResetModel();
        structureChanged_ = false;
    }
}

void TTreeList::endUpdate() {
    // An endUpdate without a beginUpdate is ignored, so the depth never goes below 0.
    if (updateDepth_ == 0) return;
    if (--updateDepth_ > 0) return;
    model_->endResetModel();
    // The view forgot its expanded rows with the reset: give them back.
    viewBehind_ = true;
    fitBehind_ = true;
    // A visible view catches up at once, a hidden one keeps both flags set. Expansion goes first,
    // since more open rows can bring in the vertical scroll bar and narrow the space for the
    // columns.
    if (view_->isVisible()) {
        catchUpExpansion();
        catchUpFit();
    }
    // The reset also cleared the view's current index, while focused_ still names the node.
    syncCurrent();
    placeEditor();
}

int TTreeList::treeColumnNeed() const {
    // What the view draws in its first column: the indentation of each level, the expand
    // mark and the text.
    const QHeaderView* h = view_->header();
    TTreeListColumn* c = nullptr;
    for (int v = 0; v < h->count() && !c; ++v)
        if (auto* x = column(h->logicalIndex(v)); x && x->visible_) c = x;
    // The callers take 0 as nothing to make room for and then leave the tree column to its own
    // width.
    if (!c || roots_.empty()) return 0;
    const QFontMetrics fm(view_->font());
    const int indent = view_->indentation();
    const int decorated = view_->rootIsDecorated() ? 1 : 0;
    // Measuring a text shapes it; a column's texts repeat (sequence numbers, names), so
    // each one is measured once. The first texts met are remembered, not all: the walk runs
    // when every row is loaded, where a hundred thousand distinct texts would add megabytes.
    constexpr qsizetype kRemembered = 1024;
    // The column fits the rows its first screens show, in the order they show: a tree of a
    // million rows is not measured whole each time it is shown.
    constexpr int kMeasuredRows = 2000;
    int measured = 0;
    QHash<QString, int> advances;
    int need = 0;
    const auto walk = [&](const auto& self, const TTreeListNode* n, int level) -> void {
        if (++measured > kMeasuredRows) return;
        const QString text = cellQString(n, c->index_);
        if (!text.isEmpty()) {
            int advance = 0;
            if (auto found = advances.constFind(text); found != advances.constEnd()) {
                advance = *found;
            } else {
                advance = fm.horizontalAdvance(text);
                if (advances.size() < kRemembered) advances.insert(text, advance);
            }
            // A text 50 pixels wide at level 2, with an indentation of 20 and decorated roots,
            // needs 20 * 3 + 50 + 8 = 118.
            need = std::max(need, indent * (level + decorated) + advance + 8);
        }
        // Children count even below a collapsed node, so expanding or collapsing does not change
        // the need.
        for (const auto* child : n->children_) {
            if (measured >= kMeasuredRows) return;
            self(self, child, level + 1);
        }
    };
    for (const auto* n : roots_) {
        if (measured >= kMeasuredRows) break;
        walk(walk, n, 0);
    }
    return need;
}

// Widens the first shown column to the need of its texts, never below its own width. A width of
// 100 and a need of 130 give a section of 130, while width_ stays 100 because the resize runs
// under syncing_.
void TTreeList::fitTreeColumn() {
    if (fitBehind_ && !view_->isVisible()) return;
    const int need = treeColumnNeed();
    if (need <= 0) return;
    QHeaderView* h = view_->header();
    for (int v = 0; v < h->count(); ++v) {
        auto* c = column(h->logicalIndex(v));
        if (!c || !c->visible_) continue;
        const int w = std::max(c->width_, need);
        if (h->sectionSize(c->index_) != w) {
            const bool s = syncing_;
            syncing_ = true;
            h->resizeSection(c->index_, w);
            syncing_ = s;
        }
        return;
    }
}

void TTreeList::fullExpand() {
    std::function<void(TTreeListNode*)> walk = [&](TTreeListNode* n) {
        // Nodes without children are marked too, so one that gets its first child later is opened
        // by newNode.
        n->expanded_ = true;
        for (auto* c : n->children_) walk(c);
    };
    for (auto* n : roots_) walk(n);
    // The nodes are marked by now, so a catch-up started by viewFollowsExpansion already copies
    // the new states. A hidden view is left alone, and during an update endUpdate sees to it.
    if (!updating() && viewFollowsExpansion()) {
        syncing_ = true;
        view_->expandAll();
        syncing_ = false;
    }
}

void TTreeList::fullCollapse() {
    std::function<void(TTreeListNode*)> walk = [&](TTreeListNode* n) {
        n->expanded_ = false;
        for (auto* c : n->children_) walk(c);
    };
    for (auto* n : roots_) walk(n);
    if (!updating() && viewFollowsExpansion()) {
        syncing_ = true;
        view_->collapseAll();
        syncing_ = false;
    }
}

// Gives each node with children, from this one down, its own kept state in the view, so a closed
// node below an opened one stays closed.
void TTreeList::syncExpanded(TTreeListNode* node) {
    if (updating() || !viewFollowsExpansion()) return;
    const bool s = syncing_;
    syncing_ = true;
    std::function<void(TTreeListNode*)> walk = [&](TTreeListNode* n) {
        if (n->hasChildren()) view_->setExpanded(model_->indexOf(n), n->expanded_);
        for (auto* c : n->children_) walk(c);
    };
    walk(node);
    syncing_ = s;
}

// Tells whether the caller should change the view now. A visible view first catches up on what it
// missed; a hidden one is only marked as behind, and catchUpExpansion later copies all states at
// once.
bool TTreeList::viewFollowsExpansion() {
    if (view_->isVisible()) {
        catchUpExpansion();
        return true;
    }
    viewBehind_ = true;
    return false;
}

void TTreeList::syncUniformRows() {
    // Rows are measured one by one only where a shown column wraps its texts; otherwise every
    // row has the set height, and the view lays out a large tree without asking each.
    bool measured = false;
    if (options_.autoRowHeight)
        for (const auto& c : columns_) measured = measured || (c->visible_ && c->multiLine());
    // Uniform and measured are opposites, so equality here means the view is already in the right
    // mode.
    if (view_->uniformRowHeights() == !measured) return;
    view_->setUniformRowHeights(!measured);
}

void TTreeList::catchUpFit() {
    if (!fitBehind_ || updating()) return;
    // Cleared before measuring, because autoSizeColumns and fitTreeColumn return early while the
    // flag is set and the view is hidden.
    fitBehind_ = false;
    // Now measured: the view is seen or drawn.
    if (options_.autoWidth)
        autoSizeColumns();
    else
        fitTreeColumn();
}

void TTreeList::catchUpExpansion() {
    if (!viewBehind_ || updating()) return;
    viewBehind_ = false;
    bool all = true;
    std::vector<TTreeListNode*> open;
    std::function<void(TTreeListNode*)> walk = [&](TTreeListNode* n) {
        // Only nodes with children decide whether everything is open; the flag of a leaf has no
        // effect on the view.
        if (n->hasChildren()) {
            if (n->expanded_)
                open.push_back(n);
            else
                all = false;
        }
        for (auto* c : n->children_) walk(c);
    };
    for (auto* n : roots_) walk(n);
    const bool s = syncing_;
    syncing_ = true;
    // With everything open, one expandAll replaces a call for each node.
    if (all && !open.empty()) {
        view_->expandAll();
    } else {
        // What the view had open before it fell behind may be closed since.
        view_->collapseAll();
        for (auto* n : open) view_->setExpanded(model_->indexOf(n), true);
    }
    syncing_ = s;
}

// Takes over what the user opened or closed in the view. Only the flag changes, as the view
// already shows the new state.
void TTreeList::viewExpandedChanged(TTreeListNode* node, bool expanded) {
    if (syncing_ || !node) return;
    node->expanded_ = expanded;
}

void TTreeList::nodeValueChanged(TTreeListNode* node, int column) {
    if (editing_ && node == editNode_ && column == editColumn_) {
        // Code that sets the edited cell also sets what the editor will take.
        editText_ = node->text(column);
        if (editor_) editor_->setText(qs(editText_));
    }
    // During an update the reset at its end shows the value anyway, and a value beyond the last
    // column has no cell to refresh.
    if (!updating() && column < columnCount()) {
        const QModelIndex i = model_->indexOf(node, column);
        emit model_->dataChanged(i, i);
    }
}

// Fills in the defaults and then lets the handlers change them: first the tree's, then the
// column's own unless the first one set done. Only the focused cell is highlighted, not its whole
// row.
TCustomDrawCell TTreeList::drawCell(TTreeListNode* node, int col) {
    TCustomDrawCell d;
    d.node = node;
    d.column = column(col);
    d.selected = node == focused_ && col == focusedColumn_;
    d.focused = d.selected;
    d.color = d.selected ? clHighlight : clWindow;
    d.textColor = d.selected ? clHighlightText : clWindowText;
    d.alignment = d.column ? d.column->alignment_ : TAlignment::Left;
    d.text = node ? node->text(col) : std::string();
    if (OnCustomDrawCell) OnCustomDrawCell(*this, d);
    if (!d.done && d.column && d.column->OnCustomDrawCell) d.column->OnCustomDrawCell(*d.column, d);
    return d;
}

}  // namespace platform
