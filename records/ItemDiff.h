#pragma once
// Two documents' items compared by group and code (a heading without a code by its ID).
#include <cstdint>
#include <string>
#include <vector>

class TIoTable;

struct TItemValue {
    int32_t Group = 0;
    std::string Id, Code, Name, Content, ExtValue;
};

struct TItemDifference {
    enum class TKind { Added, Removed, Changed };
    TKind Kind = TKind::Changed;
    // The item in the first document (removed, changed) and in the second (added, changed).
    TItemValue First, Second;
};

// The items of a table of items, in table order.
std::vector<TItemValue> ItemValues(TIoTable& items);
// What leads from the first items to the second: removed and changed in the first's order,
// then added in the second's. Changed: a name, content or extra value that differs.
std::vector<TItemDifference> DiffItems(const std::vector<TItemValue>& first,
                                       const std::vector<TItemValue>& second);
