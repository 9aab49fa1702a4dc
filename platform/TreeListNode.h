#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/CellStore.h"
#include "platform/CellText.h"
#include "platform/TreeListChildren.h"

namespace platform {

class TTreeList;

class PLATFORM_API TTreeListNode {
public:
    TTreeList* treeList() const { return tree_; }
    TTreeListNode* parent() const { return parent_; }
    int level() const;
    // Position among its siblings.
    int index() const { return index_; }

    int count() const { return static_cast<int>(children_.size()); }
    bool hasChildren() const { return !children_.empty(); }
    TTreeListNode* item(int index) const;
    TTreeListNode* firstChild() const { return children_.empty() ? nullptr : children_.front(); }
    TTreeListNode* lastChild() const { return children_.empty() ? nullptr : children_.back(); }
    TTreeListNode* prevSibling() const;
    TTreeListNode* nextSibling() const;

    // Cell values by column index; a column beyond the stored ones reads as nothing.
    TCellValue value(int column) const;
    // The cell in place, without copying its text: valid until the node's cells change.
    TCellView cell(int column) const { return cells_.get(column); }
    std::string text(int column) const { return cellText(cell(column)); }
    void setValue(int column, const TCellValue& v);
    void setText(int column, std::string_view s);
    void setInt(int column, std::int64_t i);
    void setFloat(int column, double d);

    void* data() const { return data_; }
    void setData(void* d) { data_ = d; }

    TTreeListNode* addChild();
    // Inserts a new child before position index (at the end when out of range).
    TTreeListNode* insertChild(int index);
    // Moves this node directly before a sibling (any node of the tree; it takes its parent).
    void moveBefore(TTreeListNode* sibling);

    bool expanded() const { return expanded_; }
    void setExpanded(bool e);
    void expand(bool recurse = false);
    void collapse(bool recurse = false);

    bool focused() const;
    void setFocused(bool f);
    bool selected() const;
    // Expands its parents and scrolls it into view.
    void makeVisible();

private:
    friend class TTreeList;
    friend class TreeListModel;
    explicit TTreeListNode(TTreeList* tree, TTreeListNode* parent) : tree_(tree), parent_(parent) {}
    TTreeList* tree_;
    TTreeListNode* parent_;
    TTreeListChildren children_;
    TCellStore cells_;
    void* data_ = nullptr;
    int index_ = 0;
    bool expanded_ = false;
};

}  // namespace platform
