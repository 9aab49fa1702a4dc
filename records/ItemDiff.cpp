/*
 * Copies a table's items into plain values and compares two such lists through maps from key to
 * first item. The maps point into the caller's vectors, which must stay unchanged during a
 * comparison. The differences hold copies and may outlive both lists.
 */
#include "records/ItemDiff.h"

#include <map>

#include "host/BaseInfo.h"
#include "host/IoTable.h"

namespace {

using TKey = std::pair<int32_t, std::string>;

// Group 2 with no code and ID 7 gives {2, "#7"}, kept apart from code 7.
TKey keyOf(const TItemValue& item) {
    return {item.Group, item.Code.empty() ? "#" + item.Id : item.Code};
}

}  // namespace

std::vector<TItemValue> ItemValues(TIoTable& items) {
    std::vector<TItemValue> values;
    // A table that cannot be opened gives an empty list, just as an empty table does.
    if (!items.IsOpen() && !items.Open()) return values;
    for (items.MoveFirst(); !items.Eof(); items.MoveNext())
        if (auto* item = dynamic_cast<TBaseInfo*>(items.GetCurObject()))
            values.push_back(
                {item->GroupNo, item->ID, item->Code, item->Name, item->Content, item->ExtValue});
    return values;
}

std::vector<TItemDifference> DiffItems(const std::vector<TItemValue>& first,
                                       const std::vector<TItemValue>& second) {
    // The first of several items of one key stands for them.
    std::map<TKey, const TItemValue*> firstKeys, secondKeys;
    for (const TItemValue& item : first) firstKeys.emplace(keyOf(item), &item);
    for (const TItemValue& item : second) secondKeys.emplace(keyOf(item), &item);
    std::vector<TItemDifference> differences;
    for (const TItemValue& item : first) {
        const TKey key = keyOf(item);
        // Every key is in the map by now, so [] inserts nothing; a later duplicate is skipped.
        if (firstKeys[key] != &item) continue;
        auto other = secondKeys.find(key);
        if (other == secondKeys.end()) {
            differences.push_back({TItemDifference::TKind::Removed, item, {}});
            continue;
        }
        const TItemValue& now = *other->second;
        // A differing ID alone is no change.
        if (item.Name != now.Name || item.Content != now.Content || item.ExtValue != now.ExtValue)
            differences.push_back({TItemDifference::TKind::Changed, item, now});
    }
    for (const TItemValue& item : second) {
        const TKey key = keyOf(item);
        if (secondKeys[key] == &item && !firstKeys.count(key))
            differences.push_back({TItemDifference::TKind::Added, {}, item});
    }
    return differences;
}
