/*
 * Keeps the cost amounts of the bill by code in one summary object. Refreshes and change notices
 * recompute at once, while GetPriceSumTree computes only if nothing has yet.
 */
#include "app/modules/PriceSumModule.h"

#include "app/modules/CostBreakdown.h"
#include "app/modules/TableTree.h"
#include "host/IoModule.h"

TPriceSumModule::TPriceSumModule(TCallLog& log, TIoModule* document)
    : Log(log), Document(document) {
    Construct();
}

void TPriceSumModule::recompute() {
    TIoMemNode bill;
    TIoTable* table = Document ? Document->GetIoTable(TTableClass::BQItem) : nullptr;
    if (table) BuildTableTree<TBQItem>(*table, bill);
    // Replaces the whole map inside Summary, so pointers to Summary stay good but references to
    // single amounts do not.
    Summary.Amounts = TCostBreakdown::FromBill(bill).Amounts();
    Computed = true;
}

void TPriceSumModule::RefreshPriceSum(const std::string& text) {
    Log.Add(ModuleId::PriceSummary, "RefreshPriceSum", QuoteArgument(text));
    recompute();
}

TPriceSumTree* TPriceSumModule::GetPriceSumTree() {
    Log.Add(ModuleId::PriceSummary, "GetPriceSumTree");
    if (!Computed) recompute();
    return &Summary;
}

void TPriceSumModule::PriceItemChanged() {
    Log.Add(ModuleId::PriceSummary, "PriceItemChanged");
    recompute();
}
