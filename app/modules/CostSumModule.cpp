/*
 * Presents the cost summary of the bill as a calculation tree and hands chosen lines to a
 * callback. Amounts are computed afresh from the table by currentCosts, for the tree in rebuild
 * and for the callback in PickCostLines. The tree is filled only by a refresh, through its
 * OnRefresh hook or RefreshCosts; GetCostData just returns the data that points to it.
 */
#include "app/modules/CostSumModule.h"

#include <map>

#include "app/modules/CostBreakdown.h"
#include "app/modules/TableTree.h"
#include "host/IoModule.h"
#include "shared/AppFuncs.h"

namespace {
const TCostBreakdown::Line* findLine(const std::string& code) {
    for (const TCostBreakdown::Line& line : TCostBreakdown::Lines())
        if (code == line.Code) return &line;
    return nullptr;
}
}  // namespace

TCostSumModule::TCostSumModule(TCallLog& log, TIoModule* document) : Log(log), Document(document) {
    Construct();
    Data.CalcTree = &Tree;
    // Data and this hook hold addresses inside the module, so the object must stay where it was
    // constructed.
    Tree.OnRefresh = [this](TCalcTree&) { rebuild(); };
}

TCostBreakdown TCostSumModule::currentCosts() const {
    TIoMemNode bill;
    TIoTable* table = Document ? Document->GetIoTable(TTableClass::BQItem) : nullptr;
    if (table) BuildTableTree<TBQItem>(*table, bill);
    return TCostBreakdown::FromBill(bill);
}

void TCostSumModule::rebuild() {
    const TCostBreakdown costs = currentCosts();
    // The nodes go before the items they point at.
    Tree.Clear();
    Lines.clear();
    std::map<std::string, TIoMemNode*> nodes;
    for (const TCostBreakdown::Line& line : TCostBreakdown::Lines()) {
        // Each item is allocated on its own, so the pointers in the nodes survive the vector
        // growing.
        Lines.push_back(std::make_unique<TCalcItem>(line.Code, costs.Amount(line.Code)));
        // Relies on Lines() naming parents first. "ZZJ" has parent "", which is never a key, so it
        // goes to the top; "QDF" then finds "ZZJ" and becomes its child.
        auto parent = nodes.find(line.Parent);
        TIoMemNode* node = parent == nodes.end() ? Tree.Add(Lines.back().get())
                                                 : parent->second->AddChild(Lines.back().get());
        nodes[line.Code] = node;
    }
}

bool TCostSumModule::SetRegionText(const std::string& regionText) {
    Log.Add(ModuleId::CostSummary, "SetRegionText", QuoteArgument(regionText));
    RegionText = regionText;
    return true;
}

TCostData* TCostSumModule::GetCostData(int32_t flags) {
    Log.Add(ModuleId::CostSummary, "GetCostData", std::to_string(flags));
    return &Data;
}

void TCostSumModule::PickCostLines(TPickCostLineProc callback, void* context) {
    Log.Add(ModuleId::CostSummary, "PickCostLines");
    if (!callback) return;
    const TCostBreakdown costs = currentCosts();
    int32_t number = 0;
    for (const std::string& code : Picks) {
        const TCostBreakdown::Line* line = findLine(code);
        // An unknown code is skipped before the number advances: picks SJ, XX, GF arrive as 1 SJ
        // and 2 GF.
        if (!line) continue;
        callback(context, ++number, line->Code, line->Name, "元", FloatToStr(costs.Amount(code)),
                 line->Parent);
    }
}

void TCostSumModule::FeeItemChanged(bool changed) {
    Log.Add(ModuleId::CostSummary, "FeeItemChanged", changed ? "true" : "false");
}

void TCostSumModule::RefreshCosts() {
    Log.Add(ModuleId::CostSummary, "RefreshCosts");
    rebuild();
}
