#include "platform/TreeList.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/Menus.h"
#include "platform/QtText.h"
#include "platform/TreeListView.h"

namespace platform {

namespace {

void appendUtf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

Qt::Alignment qtAlign(TAlignment a) {
    switch (a) {
        case TAlignment::Center:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case TAlignment::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

std::string numberText(double d) {
    if (std::isnan(d) || std::isinf(d)) return {};
    char buf[64];
    const double a = std::fabs(d);
    // Plain decimals for ordinary magnitudes, as the general float-to-text form gives.
    if (a == 0 || (a >= 1e-5 && a < 1e15)) {
        std::snprintf(buf, sizeof buf, "%.15g", d);
        std::string t = buf;
        if (t.find('e') == std::string::npos) return t;
        std::snprintf(buf, sizeof buf, "%.15f", d);
        t = buf;
        while (!t.empty() && t.back() == '0') t.pop_back();
        if (!t.empty() && t.back() == '.') t.pop_back();
        return t;
    }
    std::snprintf(buf, sizeof buf, "%.15G", d);
    return buf;
}

// What a text cell shows, straight from the node's cells.
QString cellQString(const TTreeListNode* node, int column) {
    const TCellView v = node->cell(column);
    if (const auto* s = std::get_if<std::string_view>(&v))
        return QString::fromUtf8(s->data(), static_cast<qsizetype>(s->size()));
    return qs(cellText(v));
}

}  // namespace

std::string cellText(const TCellValue& v) {
    return std::visit([](const auto& x) { return cellText(TCellView(x)); }, v);
}

std::string cellText(const TCellView& v) {
    if (const auto* s = std::get_if<std::string_view>(&v)) return std::string(*s);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) return numberText(*d);
    return {};
}

// ---- TTreeListColumn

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
    for (const auto& c : tree_->columns_)
        if (c.get() != this && c->visible_ && h->visualIndex(c->index_) < mine) ++pos;
    return pos;
}

void TTreeListColumn::setVisiblePosition(int position) {
    if (!visible_) return;
    QHeaderView* h = tree_->view_->header();
    TTreeListColumn* target =
        tree_->visibleColumn(std::clamp(position, 0, tree_->visibleColumnCount() - 1));
    if (!target || target == this) return;
    h->moveSection(h->visualIndex(index_), h->visualIndex(target->index_));
}

// ---- TTreeListNode

int TTreeListNode::level() const {
    int l = 0;
    for (auto* p = parent_; p; p = p->parent_) ++l;
    return l;
}

TTreeListNode* TTreeListNode::item(int index) const {
    return index >= 0 && index < count() ? children_[static_cast<size_t>(index)] : nullptr;
}

TTreeListNode* TTreeListNode::prevSibling() const {
    const auto& s = parent_ ? parent_->children_ : tree_->roots_;
    return index_ > 0 ? s[static_cast<size_t>(index_ - 1)] : nullptr;
}

TTreeListNode* TTreeListNode::nextSibling() const {
    const auto& s = parent_ ? parent_->children_ : tree_->roots_;
    return index_ + 1 < static_cast<int>(s.size()) ? s[static_cast<size_t>(index_ + 1)] : nullptr;
}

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
    for (auto* p = sibling->parent_; p; p = p->parent_)
        if (p == this) return;  // into its own subtree
    auto* model = tree_->model_;
    const bool live = !tree_->updating();
    TTreeListNode* newParent = sibling->parent_;
    if (newParent == parent_ && (sibling->index_ == index_ + 1)) return;
    if (live) {
        const QModelIndex from = parent_ ? model->indexOf(parent_) : QModelIndex();
        const QModelIndex to = newParent ? model->indexOf(newParent) : QModelIndex();
        if (!model->beginMoveRows(from, index_, index_, to, sibling->index_)) return;
    }
    tree_->detach(this);
    tree_->attach(this, newParent, sibling->index_);
    if (live) {
        model->endMoveRows();
        tree_->syncExpanded(this);
        tree_->syncCurrent();
    } else {
        tree_->structureChanged_ = true;
    }
}

void TTreeListNode::setExpanded(bool e) {
    if (expanded_ == e) return;
    expanded_ = e;
    if (!tree_->updating() && hasChildren() && tree_->viewFollowsExpansion()) {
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
    return focused();
}

void TTreeListNode::setFocused(bool f) {
    if (f)
        tree_->setFocusedNode(this);
    else if (focused())
        tree_->setFocusedNode(nullptr);
}

void TTreeListNode::makeVisible() {
    for (auto* p = parent_; p; p = p->parent_) p->setExpanded(true);
    if (!tree_->updating()) tree_->view_->scrollTo(tree_->model_->indexOf(this));
}

// ---- TTreeList

TTreeList::TTreeList(TWinControl* parent) : TWinControl(parent, newWidget<QWidget>()) {
    bandLabel_ = new QLabel(widget());
    bandLabel_->setAutoFillBackground(true);
    bandLabel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bandLabel_->setIndent(4);
    model_ = new TreeListModel(this);
    view_ = new TreeListView(this, widget());
    view_->setModel(model_);
    auto* delegate = new TreeListDelegate(this);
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
    applyOptions();
    setBounds(0, 0, 250, 150);
}

TTreeList::~TTreeList() {
    if (editing_) endEdit();
    delete dropFrame_;
    dropFrame_ = nullptr;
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
    view_->setUniformRowHeights(!options_.autoRowHeight);
    view_->setAllColumnsShowFocus(false);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setExpandsOnDoubleClick(false);
    bandLabel_->setText(qs(band_.caption));
    bandLabel_->setAlignment(qtAlign(band_.alignment));
    if (!options_.autoWidth) {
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
    model_->endInsertColumns();
    columnChanged(columns_.back().get());
    return columns_.back().get();
}

TTreeListColumn* TTreeList::column(int index) const {
    return index >= 0 && index < columnCount() ? columns_[static_cast<size_t>(index)].get()
                                               : nullptr;
}

int TTreeList::visibleColumnCount() const {
    return static_cast<int>(
        std::count_if(columns_.begin(), columns_.end(), [](const auto& c) { return c->visible_; }));
}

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
    if (!options_.autoWidth) h->resizeSection(c->index_, c->width_);
    syncing_ = s;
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
    return view_->maximumViewportSize().width() -
           (bar->isVisibleTo(view_) ? bar->sizeHint().width() : 0);
}

void TTreeList::autoSizeColumns() {
    if (!options_.autoWidth || !view_) return;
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
    const long long whole0 = total > 0 ? total : static_cast<long long>(shown.size());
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
        const int next = first + static_cast<int>((space * sum * 2 + whole) / (whole * 2));
        const int w = std::max(0, next - edge);
        edge = next;
        if (h->sectionSize(shown[i]->index_) != w) {
            h->resizeSection(shown[i]->index_, w);
            changed = true;
        }
    }
    syncing_ = s;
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
    for (int v = h->visualIndex(logical) + 1; v < h->count(); ++v) {
        auto* c = column(h->logicalIndex(v));
        if (!c || !c->visible_) continue;
        const int current = h->sectionSize(c->index_);
        h->resizeSection(c->index_, std::max(h->minimumSectionSize(), current - (size - oldSize)));
        break;
    }
    syncing_ = s;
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

TTreeListNode* TTreeList::newNode(TTreeListNode* parent, int index) {
    auto* node = new TTreeListNode(this, parent);
    const int size = parent ? parent->count() : count();
    if (index < 0 || index > size) index = size;
    const bool live = !updating();
    if (live)
        model_->beginInsertRows(parent ? model_->indexOf(parent) : QModelIndex(), index, index);
    attach(node, parent, index);
    ++totalCount_;
    if (live) {
        model_->endInsertRows();
        if (parent && parent->count() == 1 && parent->expanded_) syncExpanded(parent);
    } else {
        structureChanged_ = true;
    }
    return node;
}

void TTreeListChildren::insertAt(size_t i, TTreeListNode* node) {
    if (!list_) list_ = std::make_unique<std::vector<TTreeListNode*>>();
    list_->insert(list_->begin() + static_cast<ptrdiff_t>(i), node);
}

void TTreeListChildren::eraseAt(size_t i) {
    list_->erase(list_->begin() + static_cast<ptrdiff_t>(i));
    if (list_->empty()) list_.reset();
}

void TTreeList::attach(TTreeListNode* node, TTreeListNode* parent, int index) {
    auto& s = parent ? parent->children_ : roots_;
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insertAt(static_cast<size_t>(index), node);
    node->parent_ = parent;
    for (size_t i = static_cast<size_t>(index); i < s.size(); ++i)
        s[i]->index_ = static_cast<int>(i);
}

void TTreeList::detach(TTreeListNode* node) {
    auto& s = node->parent_ ? node->parent_->children_ : roots_;
    s.eraseAt(static_cast<size_t>(node->index_));
    for (size_t i = static_cast<size_t>(node->index_); i < s.size(); ++i)
        s[i]->index_ = static_cast<int>(i);
}

void TTreeList::destroyNode(TTreeListNode* node) {
    for (auto* c : node->children_) destroyNode(c);
    delete node;
}

void TTreeList::deleteNode(TTreeListNode* node) {
    if (!node || node->tree_ != this) return;
    auto inSubtree = [node](const TTreeListNode* n) {
        for (; n; n = n->parent_)
            if (n == node) return true;
        return false;
    };
    if (editing_ && inSubtree(editNode_)) cancelEditor();
    if (OnDeletion) {
        std::function<void(TTreeListNode*)> notify = [&](TTreeListNode* n) {
            for (auto* c : n->children_) notify(c);
            OnDeletion(*this, n);
        };
        notify(node);
    }
    TTreeListNode* newFocus = nullptr;
    const bool focusGoes = inSubtree(focused_);
    if (focusGoes) {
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

void TTreeList::beginUpdate() {
    if (updateDepth_++ == 0) {
        model_->beginResetModel();
        structureChanged_ = false;
    }
}

void TTreeList::endUpdate() {
    if (updateDepth_ == 0) return;
    if (--updateDepth_ > 0) return;
    model_->endResetModel();
    // The view forgot its expanded rows with the reset: give them back.
    viewBehind_ = true;
    if (view_->isVisible()) catchUpExpansion();
    if (options_.autoWidth)
        autoSizeColumns();
    else
        fitTreeColumn();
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
    if (!c || roots_.empty()) return 0;
    const QFontMetrics fm(view_->font());
    const int indent = view_->indentation();
    const int decorated = view_->rootIsDecorated() ? 1 : 0;
    // Measuring a text shapes it; a column's texts repeat (sequence numbers, names), so
    // each one is measured once. The first texts met are remembered, not all: the walk runs
    // when every row is loaded, where a hundred thousand distinct texts would add megabytes.
    constexpr qsizetype kRemembered = 1024;
    QHash<QString, int> advances;
    int need = 0;
    const auto walk = [&](const auto& self, const TTreeListNode* n, int level) -> void {
        const QString text = cellQString(n, c->index_);
        if (!text.isEmpty()) {
            int advance = 0;
            if (auto found = advances.constFind(text); found != advances.constEnd()) {
                advance = *found;
            } else {
                advance = fm.horizontalAdvance(text);
                if (advances.size() < kRemembered) advances.insert(text, advance);
            }
            need = std::max(need, indent * (level + decorated) + advance + 8);
        }
        for (const auto* child : n->children_) self(self, child, level + 1);
    };
    for (const auto* n : roots_) walk(walk, n, 0);
    return need;
}

void TTreeList::fitTreeColumn() {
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
        n->expanded_ = true;
        for (auto* c : n->children_) walk(c);
    };
    for (auto* n : roots_) walk(n);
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

bool TTreeList::viewFollowsExpansion() {
    if (view_->isVisible()) {
        catchUpExpansion();
        return true;
    }
    viewBehind_ = true;
    return false;
}

void TTreeList::catchUpExpansion() {
    if (!viewBehind_ || updating()) return;
    viewBehind_ = false;
    bool all = true;
    std::vector<TTreeListNode*> open;
    std::function<void(TTreeListNode*)> walk = [&](TTreeListNode* n) {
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
    if (all && !open.empty()) {
        view_->expandAll();
    } else {
        // What the view had open before it fell behind may be closed since.
        view_->collapseAll();
        for (auto* n : open) view_->setExpanded(model_->indexOf(n), true);
    }
    syncing_ = s;
}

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
    if (!updating() && column < columnCount()) {
        const QModelIndex i = model_->indexOf(node, column);
        emit model_->dataChanged(i, i);
    }
}

// ---- focus

void TTreeList::setFocusedNode(TTreeListNode* node) {
    if (node == focused_) return;
    if (editing_) closeEditor();
    TTreeListNode* previous = focused_;
    focused_ = node;
    syncCurrent();
    if (OnFocusedNodeChanged) OnFocusedNodeChanged(*this, previous, node);
}

void TTreeList::setFocusedColumn(int index) {
    if (index < -1 || index >= columnCount() || index == focusedColumn_) return;
    if (editing_) closeEditor();
    TTreeListColumn* previous = column(focusedColumn_);
    focusedColumn_ = index;
    syncCurrent();
    if (OnFocusedColumnChanged) OnFocusedColumnChanged(*this, previous, column(index));
}

void TTreeList::focusCell(TTreeListNode* node, int col) {
    if (editing_ && (node != editNode_ || col != editColumn_)) closeEditor();
    setFocusedNode(node);
    setFocusedColumn(col);
}

int TTreeList::focusedVisiblePosition() const {
    auto* c = column(focusedColumn_);
    return c ? c->visiblePosition() : -1;
}

void TTreeList::syncCurrent() {
    if (updating()) return;
    const bool s = syncing_;
    syncing_ = true;
    const QModelIndex i =
        focused_ ? model_->indexOf(focused_, std::max(0, focusedColumn_)) : QModelIndex();
    view_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    view_->viewport()->update();
    syncing_ = s;
}

void TTreeList::viewCurrentChanged(TTreeListNode* node, int col) {
    if (syncing_) return;
    focusCell(node, col);
}

// ---- editing

TTreeListColumn* TTreeList::editingColumn() const {
    return editing_ ? column(editColumn_) : nullptr;
}
TTreeListColumn* TTreeList::editorColumn() const {
    return editing_ ? column(editorColumn_) : nullptr;
}

bool TTreeList::showEditor() {
    if (editing_) return true;
    if (!options_.editing || !focused_) return false;
    TTreeListColumn* c = column(focusedColumn_);
    if (!c || c->readOnly_ || !c->visible_) return false;
    TTreeListNode* node = focused_;
    bool allow = true;
    if (OnEditing) OnEditing(*this, node, allow);
    // The handler may have moved the focus; then the edit is off.
    if (!allow || focused_ != node || column(focusedColumn_) != c) return false;
    int editor = c->index_;
    if (c->kind_ == TColumnKind::Wrapper && c->OnGetEditColumn) {
        const int e = c->OnGetEditColumn(*c, focused_);
        if (column(e)) editor = e;
    }
    editing_ = true;
    editNode_ = focused_;
    editColumn_ = c->index_;
    editorColumn_ = editor;
    editText_ = editNode_->text(editColumn_);
    editStartText_ = editText_;
    TTreeListColumn* ec = column(editorColumn_);
    const bool textReadOnly = (ec->kind_ == TColumnKind::Popup && !ec->textEditable) ||
                              (ec->kind_ == TColumnKind::PickList && ec->listOnly);
    editor_ = new CellEditor(this, ec->kind_, textReadOnly, view_->viewport());
    editor_->setText(qs(editText_));
    placeEditor();
    editor_->show();
    editor_->textWidget()->setFocus();
    return true;
}

void TTreeList::placeEditor() {
    if (!editor_ || !editNode_) return;
    QRect r = view_->visualRect(model_->indexOf(editNode_, editColumn_));
    if (!r.isValid()) {
        editor_->hide();
        return;
    }
    if (column(editorColumn_)->kind_ == TColumnKind::Memo) {
        // The whole text shows: the editor grows over the rows below, as far as the view goes.
        const int room = std::max(r.height(), view_->viewport()->height() - r.top());
        const int need = editor_->textHeight(r.width());
        r.setHeight(std::clamp(need, r.height(), room));
        // A scroll bar only when the view has no room for the whole text.
        editor_->setScrollBarShown(need > room);
    }
    editor_->setGeometry(r);
    editor_->show();
    editor_->raise();
}

void TTreeList::setEditText(const std::string& text) {
    if (!editing_ || text == editText_) return;
    editText_ = text;
    if (editor_) editor_->setText(qs(text));
    if (OnEditChange) OnEditChange(*this);
}

void TTreeList::endEdit() {
    if (droppedDown_) hideDropDown();
    editing_ = false;
    freeTyping_ = false;
    editNode_ = nullptr;
    editColumn_ = editorColumn_ = -1;
    if (editor_) {
        CellEditor* e = editor_;
        editor_ = nullptr;
        e->hide();
        e->deleteLater();
    }
    view_->setFocus();
}

void TTreeList::closeEditor() {
    if (!editing_) return;
    if (droppedDown_) closeUp(true);
    if (!editing_) return;
    TTreeListNode* node = editNode_;
    const int col = editColumn_;
    std::string text = editText_;
    if (text != node->text(col)) {
        TTreeListColumn* ec = column(editorColumn_);
        bool accept = true;
        if (ec->OnValidate) ec->OnValidate(*ec, text, accept);
        if (!editing_) return;
        if (!accept) {
            cancelEditor();
            return;
        }
        node->setText(col, text);
    }
    endEdit();
    if (OnEdited) OnEdited(*this, node);
}

void TTreeList::cancelEditor() {
    if (!editing_) return;
    if (droppedDown_) closeUp(false);
    endEdit();
}

void TTreeList::dropDown() {
    if (!editing_ || droppedDown_) return;
    TTreeListColumn* ec = column(editorColumn_);
    if (ec->kind_ != TColumnKind::PickList && ec->kind_ != TColumnKind::Popup) return;
    droppedDown_ = true;
    if (ec->kind_ == TColumnKind::Popup && ec->OnPopup) ec->OnPopup(ec);
    if (droppedDown_) showDropDown();
}

void TTreeList::showDropDown() {
    TTreeListColumn* ec = column(editorColumn_);
    if (!dropFrame_) dropFrame_ = new DropDownFrame(this);
    QListWidget* list = dropFrame_->list();
    QSize size;
    if (ec->kind_ == TColumnKind::PickList) {
        list->clear();
        for (const auto& e : ec->pickItems) list->addItem(qs(e));
        const auto it = std::find(ec->pickItems.begin(), ec->pickItems.end(), editText_);
        // On the cell's value, else on the first entry.
        list->setCurrentRow(it != ec->pickItems.end() ? static_cast<int>(it - ec->pickItems.begin())
                                                      : (list->count() > 0 ? 0 : -1));
        list->show();
        const int count = static_cast<int>(ec->pickItems.size());
        const int rows = std::max(1, std::min(ec->dropDownRows, count));
        // As wide as the cell at least, and wide enough for the longest entry.
        const QFontMetrics fm(list->font());
        int widest = 0;
        for (const auto& e : ec->pickItems) widest = std::max(widest, fm.horizontalAdvance(qs(e)));
        const int bar = count > rows ? list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
        const int cellWidth = view_->visualRect(model_->indexOf(editNode_, editColumn_)).width();
        size = QSize(std::max({cellWidth, widest + 16 + bar, 80}), rows * options_.rowHeight + 4);
        list->setGeometry(0, 0, size.width(), size.height());
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSizeHint(QSize(widest, options_.rowHeight));
    } else if (ec->popupControl) {
        list->hide();
        QWidget* w = ec->popupControl->widget();
        popupHome_ = ec->popupControl->parent();
        w->setParent(dropFrame_);
        w->move(0, 0);
        w->show();
        size = w->size();
    }
    const QRect cell = view_->visualRect(model_->indexOf(editNode_, editColumn_));
    const QPoint at = view_->viewport()->mapToGlobal(cell.bottomLeft() + QPoint(0, 1));
    dropFrame_->setGeometry(QRect(at, size));
    dropFrame_->show();
    // The keys go to the drop-down while it is open.
    if (ec->kind_ == TColumnKind::PickList) {
        list->setFocus(Qt::PopupFocusReason);
    } else if (ec->popupControl) {
        dropFrame_->watch(ec->popupControl->widget());
    }
}

void TTreeList::hideDropDown() {
    droppedDown_ = false;
    if (!dropFrame_) return;
    TTreeListColumn* ec = column(editorColumn_);
    if (ec && ec->kind_ == TColumnKind::Popup && ec->popupControl &&
        ec->popupControl->widget()->parentWidget() == dropFrame_) {
        QWidget* w = ec->popupControl->widget();
        w->hide();
        w->setParent(popupHome_ ? popupHome_->widget() : nullptr);
        const TRect& b = ec->popupControl->boundsRect();
        w->setGeometry(b.Left, b.Top, b.width(), b.height());
        w->setVisible(ec->popupControl->visible());
    }
    popupHome_ = nullptr;
    dropFrame_->hide();
    if (editor_) editor_->textWidget()->setFocus(Qt::PopupFocusReason);
}

void TTreeList::closeUp(bool accept) {
    if (!droppedDown_) return;
    TTreeListColumn* ec = column(editorColumn_);
    std::string value = editText_;
    bool a = ec->kind_ == TColumnKind::PickList ? true : accept;
    if (ec->OnCloseUp) ec->OnCloseUp(*ec, value, a);
    hideDropDown();
    if (editing_ && a && value != editText_) setEditText(value);
}

void TTreeList::choosePickEntry(int index) {
    if (!editing_) return;
    TTreeListColumn* ec = column(editorColumn_);
    if (ec->kind_ != TColumnKind::PickList || index < 0 ||
        index >= static_cast<int>(ec->pickItems.size()))
        return;
    // As a person does it: open the list, go to the top, down to the entry, Return.
    if (!droppedDown_) pressKey(TKey::F4);
    if (!droppedDown_) return;
    pressKey(TKey::Home);
    for (int i = 0; i < index; ++i) pressKey(TKey::Down);
    pressKey(TKey::Return);
}

void TTreeList::takePickEntry(int index) {
    if (!editing_ || !droppedDown_) return;
    TTreeListColumn* ec = column(editorColumn_);
    if (index < 0 || index >= static_cast<int>(ec->pickItems.size())) {
        closeUp(false);
        return;
    }
    std::string value = ec->pickItems[static_cast<size_t>(index)];
    bool accept = true;
    if (ec->OnCloseUp) ec->OnCloseUp(*ec, value, accept);
    hideDropDown();
    if (editing_ && accept) setEditText(value);
}

void TTreeList::choosePickEntry(const std::string& entry) {
    if (!editing_) return;
    const auto& items = column(editorColumn_)->pickItems;
    const auto it = std::find(items.begin(), items.end(), entry);
    if (it != items.end()) choosePickEntry(static_cast<int>(it - items.begin()));
}

void TTreeList::clickEditorButton() {
    if (!editing_) return;
    TTreeListColumn* ec = column(editorColumn_);
    if (ec->kind_ == TColumnKind::Button && ec->OnButtonClick) ec->OnButtonClick(ec);
}

// ---- keys and clicks

QWidget* TTreeList::keyboardWidget() const {
    if (dropFrame_ && dropFrame_->isVisible())
        return dropFrame_->focusWidget() ? dropFrame_->focusWidget() : dropFrame_;
    if (editor_) return editor_->textWidget();
    return view_;
}

namespace {

// The tree holds the keyboard, as after a click into it.
QWidget* focusedTarget(QWidget* w) {
    if (w && !w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
    return w;
}

}  // namespace

void TTreeList::pressKey(char32_t key) {
    switch (key) {
        case 13:
            pressKey(TKey::Return);
            return;
        case 27:
            pressKey(TKey::Escape);
            return;
        case 9:
            pressKey(TKey::Tab);
            return;
        case 8:
            pressKey(TKey::Backspace);
            return;
        default:
            typeCharacterOn(focusedTarget(keyboardWidget()), key);
    }
}

void TTreeList::pressKey(TKey key, TShiftState shift) {
    pressKeyOn(focusedTarget(keyboardWidget()), key, shift);
}

void TTreeList::typeText(const std::string& text) {
    // Each key goes where the keyboard is by then: the first one may open the editor.
    for (char32_t c : qs(text).toUcs4()) typeCharacterOn(focusedTarget(keyboardWidget()), c);
}

void TTreeList::clickCell(TTreeListNode* node, int col) {
    if (!node || node->tree_ != this || !column(col)) return;
    if (editing_ && node == editNode_ && col == editColumn_) return;
    const QModelIndex index = model_->indexOf(node, col);
    node->makeVisible();
    view_->scrollTo(index);
    view_->doItemsLayout();
    const QRect r = view_->visualRect(index);
    QWidget* viewport = view_->viewport();
    if (!view_->isVisible() || r.isEmpty() || !viewport->rect().contains(r.center())) {
        cellClicked(node, col);  // not on screen: as a program focuses a cell
        return;
    }
    // A grown editor lying over the cell is left first, as a person clicks beside it.
    if (editor_ && editor_->geometry().contains(r.center())) closeEditor();
    clickWidget(viewport, r.center().x(), r.center().y());
}

void TTreeList::cellClicked(TTreeListNode* node, int col) {
    if (!node || !column(col)) return;
    if (editing_ && node == editNode_ && col == editColumn_) return;
    focusCell(node, col);
    if (options_.immediateEditor && options_.editing) showEditor();
}

void TTreeList::keyOnCell(char32_t key) {
    char32_t k = key;
    if (OnKeyPress) OnKeyPress(*this, k);
    if (k == 0) return;
    if (k == 9) {
        navigateTab(false);
        return;
    }
    if (k == 13) {
        if (!editing_) showEditor();
        return;
    }
    if (k < 32 || k == 127) return;
    if (editing_ || !showEditor()) return;
    TTreeListColumn* ec = column(editorColumn_);
    if (ec->kind_ == TColumnKind::PickList) {
        pickTyped(k);
        return;
    }
    if (ec->kind_ == TColumnKind::Popup && !ec->textEditable) return;
    // Typing on a cell replaces its text, as in a spreadsheet; the caret follows the text.
    std::string t;
    appendUtf8(t, k);
    setEditText(t);
}

bool TTreeList::pickTyped(char32_t c) {
    TTreeListColumn* ec = column(editorColumn_);
    if (freeTyping_) return false;
    const QString typed = QString::fromUcs4(&c, 1);
    int match = -1;
    for (size_t i = 0; i < ec->pickItems.size() && match < 0; ++i)
        if (qs(ec->pickItems[i]).startsWith(typed, Qt::CaseInsensitive))
            match = static_cast<int>(i);
    if (match < 0 && !ec->listOnly) {
        // Text outside the list: it is typed as it stands.
        freeTyping_ = true;
        if (!droppedDown_ && editText_ == editStartText_) {
            std::string t;
            appendUtf8(t, c);
            setEditText(t);
            return true;
        }
        return false;
    }
    dropDown();
    if (droppedDown_ && match >= 0 && dropFrame_) dropFrame_->list()->setCurrentRow(match);
    return true;
}

void TTreeList::editorReturn() {
    closeEditor();
    if (editing_) return;
    // The tree's own Enter handling follows (moving on from a sequence or name cell).
    char32_t k = 13;
    if (OnKeyPress) OnKeyPress(*this, k);
}

void TTreeList::editorEscape() {
    if (droppedDown_) {
        const bool popup = column(editorColumn_)->kind_ == TColumnKind::Popup;
        closeUp(false);
        // A panel has no text of its own to go on with: Escape ends the edit as well.
        if (popup) cancelEditor();
        return;
    }
    cancelEditor();
}

void TTreeList::navigateTab(bool backwards) {
    if (!options_.tabThroughCells || !focused_) return;
    if (editing_) closeEditor();
    if (!focused_) return;
    const int n = visibleColumnCount();
    if (n == 0) return;
    auto nextVisible = [](TTreeListNode* x) -> TTreeListNode* {
        if (x->expanded() && x->hasChildren()) return x->firstChild();
        for (; x; x = x->parent())
            if (auto* s = x->nextSibling()) return s;
        return nullptr;
    };
    auto prevVisible = [](TTreeListNode* x) -> TTreeListNode* {
        if (auto* p = x->prevSibling()) {
            while (p->expanded() && p->hasChildren()) p = p->lastChild();
            return p;
        }
        return x->parent();
    };
    TTreeListNode* const startNode = focused_;
    const int startColumn = focusedColumn_;
    TTreeListNode* node = focused_;
    int pos = std::max(0, focusedVisiblePosition());
    // The next cell that can be edited; read-only cells and cells the tree refuses are
    // passed over. Without one, the focus stays where it was.
    for (long guard = static_cast<long>(totalCount_) * n + 1; guard > 0; --guard) {
        pos += backwards ? -1 : 1;
        if (pos >= n) {
            node = nextVisible(node);
            pos = 0;
        } else if (pos < 0) {
            node = prevVisible(node);
            pos = n - 1;
        }
        if (!node) break;
        TTreeListColumn* c = visibleColumn(pos);
        if (!c || c->readOnly_) continue;
        focusCell(node, c->index_);
        if (!options_.editing || !options_.immediateEditor) return;
        if (showEditor()) {
            // Tabbed into, the whole text is selected: typing replaces it.
            if (editor_) editor_->selectAll();
            return;
        }
    }
    if (focused_ != startNode || focusedColumn_ != startColumn) focusCell(startNode, startColumn);
}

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

// ---- model

QModelIndex TreeListModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= tree_->columnCount()) return {};
    const auto& s = parent.isValid() ? nodeOf(parent)->children_ : tree_->roots_;
    if (row >= static_cast<int>(s.size())) return {};
    return createIndex(row, column, s[static_cast<size_t>(row)]);
}

QModelIndex TreeListModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    TTreeListNode* p = nodeOf(child)->parent_;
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
    return createIndex(node->index_, column, const_cast<TTreeListNode*>(node));
}

// ---- delegate

void TreeListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    auto* node = TreeListModel::nodeOf(index);
    const TCustomDrawCell d = tree_->drawCell(node, index.column());
    const QRect r = option.rect;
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
            text.replace(u'\n', u' ');
            text.remove(u'\r');
            p->drawText(tr, static_cast<int>(qtAlign(d.alignment)),
                        option.fontMetrics.elidedText(text, Qt::ElideRight, tr.width()));
        }
    }
    if (tree_->options_.showGrid) {
        p->setPen(QColor(192, 192, 192));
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
    if (index.column() == treeColumn)
        width -= view->indentation() * (node->level() + (view->rootIsDecorated() ? 1 : 0));
    const QString text = cellQString(node, index.column());
    const QRect b = option.fontMetrics.boundingRect(QRect(0, 0, std::max(1, width - 6), 100000),
                                                    Qt::TextWordWrap, text);
    return QSize(c->width(), std::max(rh, b.height() + 4));
}

// ---- view

TreeListView::TreeListView(TTreeList* tree, QWidget* parent) : QTreeView(parent), tree_(tree) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void TreeListView::keyPressEvent(QKeyEvent* e) {
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        tree_->navigateTab(e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier));
        return;
    }
    if (e->key() == Qt::Key_F2) {
        tree_->showEditor();
        return;
    }
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (mods & Qt::AltModifier))) {
        if (tree_->showEditor()) tree_->dropDown();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        tree_->keyOnCell(13);
        return;
    }
    const QString text = e->text();
    if (!mods && !text.isEmpty()) {
        for (char32_t c : text.toUcs4()) tree_->keyOnCell(c);
        return;
    }
    QTreeView::keyPressEvent(e);
}

void TreeListView::mousePressEvent(QMouseEvent* e) {
    const QModelIndex i = indexAt(e->position().toPoint());
    QTreeView::mousePressEvent(e);
    if (e->button() == Qt::LeftButton && i.isValid()) {
        // A click on the expand mark only toggles the node.
        const QRect r = visualRect(i);
        if (i.column() == header()->logicalIndexAt(r.left()) && e->position().x() < r.left())
            return;
        tree_->cellClicked(TreeListModel::nodeOf(i), i.column());
    }
}

void TreeListView::mouseDoubleClickEvent(QMouseEvent* e) {
    const QModelIndex i = indexAt(e->position().toPoint());
    if (i.isValid()) {
        tree_->focusCell(TreeListModel::nodeOf(i), i.column());
        tree_->showEditor();
    }
}

void TreeListView::contextMenuEvent(QContextMenuEvent* e) {
    const QModelIndex i = indexAt(e->pos());
    if (i.isValid()) tree_->focusCell(TreeListModel::nodeOf(i), i.column());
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
    tree_->autoSizeColumns();
    tree_->placeEditor();
}

void TreeListView::showEvent(QShowEvent* e) {
    tree_->catchUpExpansion();
    QTreeView::showEvent(e);
}

void TreeListView::doItemsLayout() {
    // A picture of a view never shown lays it out first: it shows the open nodes too.
    tree_->catchUpExpansion();
    QTreeView::doItemsLayout();
}

void TreeListView::relayoutRows() {
    // Row heights follow the column widths only when they are measured per row.
    if (tree_->options_.autoRowHeight) scheduleDelayedItemsLayout();
}

// ---- editor

CellEditor::CellEditor(TTreeList* tree, TColumnKind kind, bool textReadOnly, QWidget* parent)
    : QWidget(parent), tree_(tree), kind_(kind) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    if (kind == TColumnKind::Memo) {
        memo_ = new QPlainTextEdit(this);
        // A framed box over the rows below, opaque, so no row shows through it.
        memo_->setFrameStyle(QFrame::Box | QFrame::Plain);
        memo_->setLineWidth(1);
        memo_->setAutoFillBackground(true);
        QPalette white = memo_->palette();
        white.setColor(QPalette::Base, Qt::white);
        white.setColor(QPalette::Text, Qt::black);
        memo_->setPalette(white);
        memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo_->document()->setDocumentMargin(2);
        memo_->installEventFilter(this);
        QObject::connect(memo_, &QPlainTextEdit::textChanged, [this] {
            tree_->setEditText(us(memo_->toPlainText()));
            tree_->placeEditor();
        });
    } else {
        line_ = new QLineEdit(this);
        line_->setFrame(false);
        line_->setReadOnly(textReadOnly);
        line_->installEventFilter(this);
        QObject::connect(line_, &QLineEdit::textEdited,
                         [this](const QString& t) { tree_->setEditText(us(t)); });
    }
    if (kind == TColumnKind::PickList || kind == TColumnKind::Popup ||
        kind == TColumnKind::Button) {
        button_ = new QToolButton(this);
        button_->setText(kind == TColumnKind::Button ? QStringLiteral("…") : QStringLiteral("▾"));
        button_->setFocusPolicy(Qt::NoFocus);
        QObject::connect(button_, &QToolButton::clicked, [this] {
            if (kind_ == TColumnKind::Button)
                tree_->clickEditorButton();
            else if (tree_->droppedDown())
                tree_->closeUp(kind_ == TColumnKind::PickList);
            else
                tree_->dropDown();
        });
    }
}

void CellEditor::setScrollBarShown(bool shown) {
    if (memo_)
        memo_->setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void CellEditor::selectAll() {
    if (memo_)
        memo_->selectAll();
    else
        line_->selectAll();
}

QWidget* CellEditor::textWidget() const {
    return memo_ ? static_cast<QWidget*>(memo_) : line_;
}

int CellEditor::textHeight(int width) const {
    if (!memo_) return height();
    const QFontMetrics fm(memo_->font());
    const int frame = 2 * memo_->frameWidth();
    const int margin = 2 * static_cast<int>(memo_->document()->documentMargin());
    QString text = memo_->toPlainText();
    if (text.isEmpty() || text.endsWith(u'\n')) text += u' ';
    // Lines as the editor wraps them, each as high as the editor spaces its lines.
    const QRect b = fm.boundingRect(QRect(0, 0, std::max(1, width - frame - margin - 4), 1000000),
                                    Qt::TextWordWrap, text);
    const int lines = std::max(1, (b.height() + fm.height() - 1) / fm.height());
    return lines * fm.lineSpacing() + frame + margin + 6;
}

void CellEditor::setText(const QString& text) {
    if (memo_) {
        if (memo_->toPlainText() == text) return;
        {
            const QSignalBlocker b(memo_);
            memo_->setPlainText(text);
        }
        // Typing goes on after the text, as a person expects.
        memo_->moveCursor(QTextCursor::End);
        tree_->placeEditor();
    } else {
        if (line_->text() == text) return;
        line_->setText(text);
        line_->end(false);
    }
}

void CellEditor::resizeEvent(QResizeEvent*) {
    const int bw = button_ ? std::min(height(), 20) : 0;
    textWidget()->setGeometry(0, 0, width() - bw, height());
    if (button_)
        button_->setGeometry(width() - bw, 0, bw, std::min(height(), tree_->options_.rowHeight));
}

bool CellEditor::eventFilter(QObject* o, QEvent* e) {
    if (o != textWidget() || e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (memo_ && (k->modifiers() & Qt::ShiftModifier)) {
                memo_->insertPlainText(QStringLiteral("\n"));  // a line break in the value
                return true;
            }
            tree_->editorReturn();
            return true;
        case Qt::Key_Escape:
            tree_->editorEscape();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            tree_->navigateTab(k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
            return true;
        case Qt::Key_F4:
            tree_->dropDown();
            return true;
        case Qt::Key_Down:
            if (k->modifiers() & Qt::AltModifier) {
                tree_->dropDown();
                return true;
            }
            return false;
        default:
            break;
    }
    if (kind_ == TColumnKind::PickList && !tree_->droppedDown()) {
        const QString text = k->text();
        const auto mods = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        if (!mods && text.size() >= 1 && text.at(0).isPrint())
            return tree_->pickTyped(text.toUcs4().front());
    }
    return false;
}

// ---- drop-down

DropDownFrame::DropDownFrame(TTreeList* tree) : QFrame(nullptr, Qt::Popup), tree_(tree) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    list_ = new QListWidget(this);
    list_->setFrameStyle(QFrame::NoFrame);
    list_->installEventFilter(this);
    QObject::connect(list_, &QListWidget::itemClicked,
                     [this](QListWidgetItem* i) { tree_->takePickEntry(list_->row(i)); });
}

void DropDownFrame::watch(QWidget* panel) {
    for (const auto& w : watched_)
        if (w) w->removeEventFilter(this);
    watched_.clear();
    QWidget* first = nullptr;
    QList<QWidget*> all = panel->findChildren<QWidget*>();
    all.prepend(panel);
    for (QWidget* w : all) {
        w->installEventFilter(this);
        watched_.append(w);
        if (!first && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this))
            first = w;
    }
    if (first) first->setFocus(Qt::PopupFocusReason);
}

bool DropDownFrame::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (o == list_) return listKey(k);
    if (auto* w = qobject_cast<QWidget*>(o)) return panelKey(w, k);
    return false;
}

bool DropDownFrame::listKey(QKeyEvent* k) {
    switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            tree_->takePickEntry(list_->currentRow());
            return true;
        case Qt::Key_Escape:
            tree_->closeUp(false);
            return true;
        case Qt::Key_F4:
            tree_->closeUp(false);
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            tree_->closeUp(false);
            tree_->navigateTab(k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
            return true;
        default:
            break;
    }
    const QString text = k->text();
    if (text.isEmpty() || !text.at(0).isPrint() ||
        (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;  // moving keys: the list's own
    // A character jumps to the first entry it starts; again, to the next such entry.
    const int n = list_->count();
    const int current = list_->currentRow();
    const bool again =
        current >= 0 && list_->item(current)->text().startsWith(text, Qt::CaseInsensitive);
    for (int step = 0; step < n; ++step) {
        const int i = again ? (current + 1 + step) % n : step;
        if (list_->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
            list_->setCurrentRow(i);
            break;
        }
    }
    return true;
}

bool DropDownFrame::panelKey(QWidget* w, QKeyEvent* k) {
    switch (k->key()) {
        case Qt::Key_Escape:
            tree_->editorEscape();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            if (qobject_cast<QPushButton*>(w)) return false;  // a focused button takes it
            // The panel's default button confirms, as a dialog's does.
            for (const auto& x : watched_)
                if (auto* b = qobject_cast<QPushButton*>(x.data()); b && b->isDefault()) {
                    b->click();
                    return true;
                }
            tree_->closeUp(true);
            tree_->closeEditor();
            return true;
        }
        default:
            return false;
    }
}

void DropDownFrame::hideEvent(QHideEvent* e) {
    QFrame::hideEvent(e);
    for (const auto& w : watched_)
        if (w) w->removeEventFilter(this);
    watched_.clear();
    // Closed by a click outside or Escape rather than by the tree: no choice.
    if (tree_->droppedDown_) tree_->closeUp(false);
}

}  // namespace platform
