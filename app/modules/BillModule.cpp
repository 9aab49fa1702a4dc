/*
 * Serves the bill-of-quantities table as a tree and writes summed totals back into its items. Each
 * operation logs its call first, then builds a tree from the table; without a document or table
 * that tree is empty.
 */
#include "app/modules/BillModule.h"

#include <vector>

#include "app/modules/CostBreakdown.h"
#include "app/modules/TableTree.h"
#include "host/IoModule.h"

TBillModule::TBillModule(TCallLog& log, TIoModule* document) : Log(log), Document(document) {
    Construct();
}

void TBillModule::rebuild() {
    // Clearing Root ends the life of nodes from an earlier GetItemTree call; only the root's
    // address stays the same.
    Root.Clear();
    TIoTable* table = Document ? Document->GetIoTable(TTableClass::BQItem) : nullptr;
    if (table) BuildTableTree<TBQItem>(*table, Root);
}

void TBillModule::SetRegionClass(int32_t regionClass) {
    Log.Add(ModuleId::BillOfQuantities, "SetRegionClass", std::to_string(regionClass));
    RegionClass = regionClass;
}

TIoMemNode* TBillModule::GetItemTree() {
    Log.Add(ModuleId::BillOfQuantities, "GetItemTree");
    rebuild();
    return &Root;
}

void TBillModule::RecalculateAll(const std::string& text, bool all, int32_t flags) {
    Log.Add(ModuleId::BillOfQuantities, "RecalculateAll",
            QuoteArgument(text) + ", " + (all ? "true" : "false") + ", " + std::to_string(flags));
    // A tree of its own: the nodes GetItemTree handed out stay valid.
    TIoMemNode bill;
    TIoTable* table = Document ? Document->GetIoTable(TTableClass::BQItem) : nullptr;
    if (table) BuildTableTree<TBQItem>(*table, bill);
    std::vector<TIoMemNode*> pending;
    for (int i = 0; i < bill.GetCount(); ++i) pending.push_back(bill.GetItem(i));
    while (!pending.empty()) {
        TIoMemNode* node = pending.back();
        pending.pop_back();
        // Leaves keep their own total, since they are the source of every sum.
        if (node->GetCount() == 0) continue;
        auto* item = dynamic_cast<TBQItem*>(node->Data);
        // NodeTotal adds up leaves only, so parents may be visited in any order: over leaves 10
        // and 5, a group and its own parent both get 15.
        const double total = TCostBreakdown::NodeTotal(*node);
        // Items whose total already matches are not saved again.
        if (item && item->Total != total) {
            item->Total = total;
            item->Save(2);
        }
        for (int i = 0; i < node->GetCount(); ++i) pending.push_back(node->GetItem(i));
    }
}
