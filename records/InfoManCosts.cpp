/*
 * Computes cost totals and indicators and writes them into the document's items. Totals arrive in
 * yuan and are divided by 10000 before ApplyStatusRule distributes them according to the compile
 * status. A single document takes its total from its own items, a project group from the root of
 * its project tree. The remaining methods refresh the calculation page and read amounts from the
 * cost and price summary modules, giving empty or zero results when these are absent.
 */
#include <cmath>
#include <exception>
#include <functional>
#include <vector>

#include "host/IoTable.h"
#include "host/MemTree.h"
#include "host/ProjectObjects.h"
#include "host/Utils.h"
#include "intf/HostModules.h"
#include "intf/IntfBaseInfo.h"
#include "records/InfoMan.h"
#include "shared/AppFuncs.h"

namespace {

const char* const kGroupStatusKey = "CE3B9C97FB9D483E";

// "ZZJ" (yuan) in ten thousand yuan, as an item text; a text that is no number counts as 0.
std::string TenThousandTotal(TInfoMan& man) {
    // For example, 1234567 yuan becomes 123.4567.
    return FloatToStr(StrToFloatDef(man.GetValue("ZZJ"), 0) / 10000.0);
}

}  // namespace

// A group's status is stored as a code already, while a single document's is a word that is
// translated here. Any other word gives an empty code, which ApplyStatusRule treats like "0".
std::string TInfoMan::GetStatusCode() {
    if (GroupMode) return GetGroupStatus();
    const std::string status = GetValue("BZZT");
    if (status == "招标") return "1";
    if (status == "投标") return "2";
    return {};
}

std::string TInfoMan::GetGroupStatus() {
    // The last argument asks for the record to be created if it is missing, so this read can add
    // one.
    TExtraValue* record = FindExtraValue(kGroupStatusKey, true, true);
    return record ? record->Value : std::string();
}

// Which totals a new computed total goes to, by compile status: a tender fixes the control
// price, a bid the total, a base price both; "OrgTotal" remembers the last computed total.
void TInfoMan::ApplyStatusRule(const std::string& statusCode, const std::string& total) {
    const std::string code = Trim(statusCode);
    if (code == "1") {
        if (GetValue("OrgTotal") != GetValue("Total")) SetValue("ControlPrice", total);
    } else if (code == "2") {
        SetValue("Total", total);
    } else if (code == "0" || code.empty()) {
        SetValue("Total", total);
        // Total already holds the new value here, so this asks whether the computed total has
        // changed since the last run. With OrgTotal 100 and a new total of 120, ControlPrice
        // becomes 120; a second run with 120 leaves ControlPrice alone.
        if (GetValue("OrgTotal") != GetValue("Total")) SetValue("ControlPrice", total);
    }
    // Has to come last, since the comparisons above need the previous total. Any other status code
    // changes only this item.
    SetValue("OrgTotal", total);
}

void TInfoMan::UpdateTotals() {
    if (!BudgetTreeMan || !Table) return;
    const std::string code = GetStatusCode();
    ApplyStatusRule(code, TenThousandTotal(*this));
}

void TInfoMan::UpdateGroupCosts(bool withComposition) {
    if (!GroupMode) return;
    auto* groupModule =
        hostModule<TIntfProjectGroupMod>(ModuleId::ProjectGroup, TModuleScope::Document);
    TIoMemNode* root = groupModule ? groupModule->GetProjectTree() : nullptr;
    // The root node carries the summed project of the whole group; without it no item is touched.
    auto* summary = root ? dynamic_cast<TProject*>(root->Data) : nullptr;
    if (!summary) return;
    const TProject& p = *summary;
    ApplyStatusRule(GetGroupStatus(), FloatToStr(p.TotalCost / 10000.0));
    // The totals are updated in either case; the cost breakdown only on request.
    if (!withComposition) return;

    const int32_t calc = 3;
    SetGroupValue("ZZJ", calc, FloatToStr(p.TotalCost));
    SetGroupValue("ZZJDX", calc, AmountToCapitals(p.TotalCost));
    SetGroupValue("QDF", calc, FloatToStr(p.BillItemsCost));
    SetGroupValue("QSF", calc, FloatToStr(p.MeasuresCost));
    // The measures cost without its safety part: 500 with a safety fee of 120 gives 380.
    SetGroupValue("QTCSF", calc, FloatToStr(p.MeasuresCost - p.SafetyMeasuresFee));
    SetGroupValue("ZCSB", calc, FloatToStr(p.MainMaterialCost + p.EquipmentCost));
    SetGroupValue("RGF", calc, FloatToStr(p.LabourCost));
    SetGroupValue("CLF", calc, FloatToStr(p.MaterialCost));
    SetGroupValue("JXF", calc, FloatToStr(p.MachineryCost));
    SetGroupValue("GLF", calc, FloatToStr(p.ManagementFee));
    SetGroupValue("LR", calc, FloatToStr(p.Profit));
    SetGroupValue("GF", calc, FloatToStr(p.StatutoryFees));
    SetGroupValue("SJ", calc, FloatToStr(p.Tax));
    SetGroupValue("KZXMAQFHWMSGCSF", calc, FloatToStr(p.SafetyMeasuresFee));
    SetGroupValue("QTF", calc, FloatToStr(p.OtherItemsCost));
    // The safety fee is also written to group 0, besides the calculation group above.
    SetGroupValue("KZXMAQFHWMSGCSF", 0, FloatToStr(p.SafetyMeasuresFee));
}

// The content of an existing budget item, shown in its rows; a missing item is not created.
void TInfoMan::WriteBudgetItem(const std::string& code, const std::string& text) {
    if (!TableAttached()) return;
    OpenTable();
    // LocateCode places the table's cursor and CurrentItem reads the record there, so nothing may
    // move the cursor in between.
    if (!LocateCode(code, 1)) return;
    TBaseInfo* item = CurrentItem();
    if (!item) return;
    item->Content = text;
    item->Save(2);
    // BudgetTreeMan is not checked here; callers have to make sure it exists.
    BudgetTreeMan->RefreshNodeByCode(code);
}

void TInfoMan::UpdateIndicatorItem() {
    if (!BudgetTreeMan || !Table) return;
    // An empty unit cost is written as well, which clears a figure that no longer applies.
    WriteBudgetItem("JSJJZB", GetUnitCostText());
}

void TInfoMan::UpdateTenThousandTotal() {
    if (!BudgetTreeMan || !Table) return;
    WriteBudgetItem("GCJSJ", TenThousandTotal(*this));
}

std::string TInfoMan::GetUnitCostText() {
    const double cost = StrToFloatDef(GetValue("ZZJ"), 0);
    const double size = StrToFloatDef(GetValue("JZMJ"), 0);
    // A missing or non-numeric cost or size counts as 0 and gives an empty text, which also avoids
    // a division by zero. A cost of 5000000 over a size of 2500 gives "2000.00元/" followed by the
    // unit.
    if (cost == 0 || size == 0) return {};
    return FormatFloat("0.00", cost / size) + "元/" + GetValue("JZGMDW");
}

void TInfoMan::RefreshCalcInfo() {
    if (!CalcTreeMan) return;
    auto* priceSum = hostModule<TIntfPriceSumMod>(ModuleId::PriceSummary, TModuleScope::Document);
    // The first call only fetches the price tree and keeps it; later calls ask the module to
    // refresh it.
    if (!PriceSumTree) {
        PriceSumTree = priceSum ? priceSum->GetPriceSumTree() : nullptr;
    } else if (priceSum) {
        priceSum->RefreshPriceSum("");
    }
    // The refresh writes the calculation items and their rows only: the trees current before
    // stay so, but for one that shows such items elsewhere.
    std::vector<InfoTreeManIntf*> current;
    // Collected before the refresh, because afterwards it could no longer be told which trees were
    // current. Another tree showing group 3 is left out, so it is not marked as refreshed.
    for (InfoTreeManIntf* tree :
         {BudgetTreeMan.get(), AttrTreeMan.get(), CalcTreeMan.get(), FilingTreeMan.get()})
        if (tree && tree->RowsCurrent() && (tree == CalcTreeMan.get() || !tree->ShowsGroup(3)))
            current.push_back(tree);
    CalcTreeMan->RefreshCalcContents();
    for (InfoTreeManIntf* tree : current) tree->RowsRefreshed();
}

bool TInfoMan::FillCalcAmounts(TStrStrHashMap* map) {
    if (!map) return false;
    auto* costSum = hostModule<TIntfCostSumMod>(ModuleId::CostSummary);
    if (!costSum) return false;
    try {
        // Cleared before anything is read, so a false result can leave the map empty or partly
        // filled.
        map->Clear();
        TCostData* data = costSum->GetCostData(0);
        if (!data || !data->CalcTree) return false;
        data->CalcTree->RefreshNodeList();
        // The std::function gives the lambda a name by which it can call itself. Nodes that carry
        // no calculation item add nothing, but their children are still visited.
        const std::function<void(const TIoMemNode&)> visit = [&](const TIoMemNode& node) {
            if (auto* item = dynamic_cast<const TCalcItem*>(node.Data))
                map->PutValue(item->Code, FloatToStr(item->Amount));
            for (int i = 0; i < node.GetCount(); ++i) visit(*node.GetItem(i));
        };
        for (int i = 0; i < data->CalcTree->GetCount(); ++i) visit(*data->CalcTree->GetItem(i));
        return true;
    } catch (...) {  // any error of the cost-summary module only means "no amounts"
        return false;
    }
}

double TInfoMan::GetPriceAmount(const std::string& costCode) {
    if (!PriceSumTree) return 0;
    // Starts at 0 so that the result is defined even if the lookup does not set it.
    double amount = 0;
    PriceSumTree->FindCode(costCode, amount);
    return amount;
}
