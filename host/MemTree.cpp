/*
 * Appends tree nodes and looks up amounts by exact code.
 */
#include "host/MemTree.h"

TIoMemNode* TIoMemNode::AddChild(TIoObject* data) {
    Children.push_back(std::make_unique<TIoMemNode>(data, this));
    // The node has its own heap allocation, so this pointer survives growth of Children.
    return Children.back().get();
}

bool TPriceSumTree::FindCode(const std::string& code, double& amount) const {
    auto found = Amounts.find(code);
    if (found == Amounts.end()) return false;
    amount = found->second;
    return true;
}
