#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/Api.h"

namespace platform {

class TTreeListNode;

// The children of a node (or the top-level nodes) in order: only a pointer while there are
// none, which is what most rows of a tree have.
class PLATFORM_API TTreeListChildren {
public:
    size_t size() const { return list_ ? list_->size() : 0; }
    bool empty() const { return !list_; }
    TTreeListNode* operator[](size_t i) const { return (*list_)[i]; }
    TTreeListNode* front() const { return list_->front(); }
    TTreeListNode* back() const { return list_->back(); }
    TTreeListNode* const* begin() const { return list_ ? list_->data() : nullptr; }
    TTreeListNode* const* end() const { return list_ ? list_->data() + list_->size() : nullptr; }
    void insertAt(size_t i, TTreeListNode* node);
    void eraseAt(size_t i);
    void clear() { list_.reset(); }

private:
    std::unique_ptr<std::vector<TTreeListNode*>> list_;  // never empty
};

}  // namespace platform
