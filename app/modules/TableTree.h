#pragma once
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "host/IoTable.h"
#include "host/MemTree.h"

// Hangs the records of a table (bill-of-quantities items or projects) below root as a
// tree by PARENTID, siblings ordered by SEQ and then by table order. A record whose
// parent is "-1", empty or not in the table is a top-level node, so no record is lost;
// the nodes point at the table's own record objects.
template <typename Record>
void BuildTableTree(TIoTable& table, TIoMemNode& root) {
    root.Clear();
    if (!table.IsOpen() && !table.Open()) return;
    std::vector<Record*> records;
    for (table.MoveFirst(); !table.Eof(); table.MoveNext()) {
        if (auto* record = dynamic_cast<Record*>(table.GetCurObject())) records.push_back(record);
    }
    std::map<std::string, bool> known;
    for (const Record* record : records) known[record->ID] = true;
    std::map<std::string, std::vector<Record*>> children;
    for (Record* record : records) {
        const bool top = record->PARENTID.empty() || record->PARENTID == "-1" ||
                         !known.count(record->PARENTID) || record->PARENTID == record->ID;
        children[top ? std::string() : record->PARENTID].push_back(record);
    }
    for (auto& [parent, list] : children)
        std::stable_sort(list.begin(), list.end(),
                         [](const Record* a, const Record* b) { return a->SEQ < b->SEQ; });
    // Depth first with an explicit stack: a deep bill must not exhaust the call stack.
    std::vector<std::pair<TIoMemNode*, const std::vector<Record*>*>> pending;
    pending.push_back({&root, &children[std::string()]});
    while (!pending.empty()) {
        auto [node, list] = pending.back();
        pending.pop_back();
        for (Record* record : *list) {
            TIoMemNode* child = node->AddChild(record);
            auto found = children.find(record->ID);
            if (found != children.end() && !record->ID.empty())
                pending.push_back({child, &found->second});
        }
    }
}
