/*
 * Inserts and erases child pointers by position, allocating the vector on first use.
 */
#include "platform/TreeListChildren.h"

namespace platform {

void TTreeListChildren::insertAt(size_t i, TTreeListNode* node) {
    if (!list_) list_ = std::make_unique<std::vector<TTreeListNode*>>();
    list_->insert(list_->begin() + static_cast<ptrdiff_t>(i), node);
}

void TTreeListChildren::eraseAt(size_t i) {
    list_->erase(list_->begin() + static_cast<ptrdiff_t>(i));
    // empty() tests only the pointer, so a drained vector must go.
    if (list_->empty()) list_.reset();
}

}  // namespace platform
