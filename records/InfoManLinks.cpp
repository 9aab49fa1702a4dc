/*
 * Carries values between the records manager and the other modules of the host. Modules are looked
 * up through Owner in the module's own scope, the document's registry or the group's registry, and
 * a module that is not found makes the call do nothing. The section and region class are pulled
 * from the project group; region numbers, building sizes and recalculation requests are pushed out
 * to the modules that depend on them.
 */
#include <string>

#include "host/IoModule.h"
#include "host/IoTable.h"
#include "host/Utils.h"
#include "intf/HostModules.h"
#include "intf/IntfBaseInfo.h"
#include "intf/Registry.h"
#include "records/InfoMan.h"
#include "records/InfoText.h"
#include "shared/AppFuncs.h"

namespace {

// Callback for PickCostLines. The context is cast without a check, so it must be the TInfoMan
// pointer that PickCalcItems hands over.
void PickCostLine(void* context, int32_t number, const std::string& code, const std::string& text1,
                  const std::string& text2, const std::string& text3, const std::string& text4) {
    auto* manager = static_cast<TInfoMan*>(context);
    if (manager && manager->CalcTreeMan)
        manager->CalcTreeMan->AddCalcItem(number, code, text1, text2, text3, text4);
}

}  // namespace

TIoModule* TInfoMan::UnitProjectModule() const {
    return Owner ? Owner->UnitProject : nullptr;
}

TIoModule* TInfoMan::ProjectGroupModule() const {
    return Owner ? Owner->ProjectGroup : nullptr;
}

bool TInfoMan::InGroupDocument() const {
    return Owner && Owner->DocRegistry && Owner->DocRegistry->GroupRegistry;
}

// The group's registry is reached through two pointers, which InGroupDocument checks before they
// are followed; outside a group that scope finds nothing.
TIntfMod* TInfoMan::findHostModule(int32_t id, TModuleScope scope) const {
    if (!Owner) return nullptr;
    switch (scope) {
        case TModuleScope::Module:
            return Owner->FindModule(id);
        case TModuleScope::Document:
            return Owner->FindInRegistry(Owner->DocRegistry, id);
        case TModuleScope::ProjectGroup:
            return InGroupDocument() ? Owner->FindInRegistry(Owner->DocRegistry->GroupRegistry, id)
                                     : nullptr;
    }
    return nullptr;
}

void TInfoMan::RefreshBD() {
    auto* groupModule =
        hostModule<TIntfProjectGroupMod>(ModuleId::ProjectGroup, TModuleScope::ProjectGroup);
    if (!groupModule) return;
    std::string content, choices;
    groupModule->GetDocSectionInfo(InfoText::BaseName(Owner->DocRegistry->FilePath), content,
                                   choices);
    // The lines become one backslash-separated pick list: A, B and C give "A\B\C". The test for an
    // empty text keeps a separator from leading the list.
    std::string joined;
    for (const std::string& line : InfoText::SplitLines(choices))
        joined = joined.empty() ? line : joined + "\\" + line;
    WriteContentAndExt("BD", content, joined);
    if (BudgetTreeMan) BudgetTreeMan->RefreshNodeByCode("BD");
}

// Takes over the group's region class. Without a group module, or with an empty value there, the
// document keeps its own.
void TInfoMan::RefreshRegionClass(bool notify) {
    if (GroupMode) return;
    auto* groupInfo = hostModule<TIntfBaseInfo>(ModuleId::BaseInfo, TModuleScope::ProjectGroup);
    if (!groupInfo) return;
    const std::string region = groupInfo->GetGroupValue("DQLB", 1);
    if (region.empty()) return;
    // Read before the new value is stored; afterwards the comparison below would find no
    // difference and the dependent modules would not be told.
    const std::string old = GetGroupValue("DQLB", 1);
    SetGroupValue("DQLB", 1, region);
    if (notify && Trim(old) != Trim(region)) SetRegionNumber(region);
}

// Maps the four class names to 1 to 4, so "三类地区" sends 3. The text has to match exactly; anything
// else sends 0, which the modules still receive.
void TInfoMan::SetRegionNumber(const std::string& regionClass) {
    int32_t number = 0;
    if (regionClass == "一类地区")
        number = 1;
    else if (regionClass == "二类地区")
        number = 2;
    else if (regionClass == "三类地区")
        number = 3;
    else if (regionClass == "四类地区")
        number = 4;
    if (!Owner) return;
    if (auto* bill = hostModule<TIntfBillMod>(ModuleId::BillOfQuantities))
        bill->SetRegionClass(number);
    if (auto* region = hostModule<TIntfRegionMod>(ModuleId::RegionDependent))
        region->SetRegionClass(number);
    NotifyDocumentChanged(-2);
}

void TInfoMan::NotifyCostsChanged() {
    if (auto* costSum = hostModule<TIntfCostSumMod>(ModuleId::CostSummary)) costSum->RefreshCosts();
}

void TInfoMan::NotifyDocumentChanged(int32_t code) {
    if (Owner && Owner->DocRegistry) Owner->DocRegistry->DocumentChanged(code);
}

void TInfoMan::SetRegionText(const std::string& regionClass) {
    if (regionClass.empty()) return;
    if (auto* costSum = hostModule<TIntfCostSumMod>(ModuleId::CostSummary))
        costSum->SetRegionText(regionClass);
}

// Works only while the attribute tree shows group 2 and has its code index, since the row is found
// by code. The first entry of the pick list that contains the region text is taken; when none
// does, the row stays as it is.
void TInfoMan::SelectTollStandard(const std::string& regionClass) {
    if (Trim(regionClass).empty() || !AttrTreeMan || AttrTreeMan->GroupNo() != 2 ||
        !AttrTreeMan->HasCodeIndex())
        return;
    TBaseInfo* record = AttrTreeMan->CodeIndexRecord("GLCCSBZ");
    if (!record || Trim(record->ExtValue).empty()) return;
    for (const std::string& entry : InfoText::SplitPickList(record->ExtValue)) {
        if (entry.find(regionClass) == std::string::npos) continue;
        // The three cells get the same entry.
        AttrTreeMan->SetCodeRowCell("GLCCSBZ", 2, entry);
        AttrTreeMan->SetCodeRowCell("GLCCSBZ", 7, entry);
        AttrTreeMan->SetCodeRowCell("GLCCSBZ", 6, entry);
        return;
    }
}

// Called with any record, but just two codes matter: JZGMDW is sent as kind 1 and JZMJ as kind 2.
// Case and outer blanks are ignored, so " jzmj " gives 2. The unit project's database file name
// tells the group whose size it is.
void TInfoMan::SendBuildingSize(const TBaseInfo* record) {
    if (!record || !Owner || !UnitProjectModule()) return;
    const std::string code = UpperCase(Trim(record->Code));
    const int32_t kind = code == "JZGMDW" ? 1 : code == "JZMJ" ? 2 : 0;
    if (kind == 0) return;
    if (auto* groupModule =
            hostModule<TIntfProjectGroupMod>(ModuleId::ProjectGroup, TModuleScope::ProjectGroup))
        groupModule->SetBuildingSize(kind, InfoText::BaseName(UnitProjectModule()->GetDBFile()),
                                     record->Content);
}

void TInfoMan::NotifyPriceInputs() {
    if (auto* priceSum =
            hostModule<TIntfPriceSumMod>(ModuleId::PriceSummary, TModuleScope::Document))
        priceSum->PriceItemChanged();
    if (auto* bill = hostModule<TIntfBillMod>(ModuleId::BillOfQuantities, TModuleScope::Document))
        bill->RecalculateAll("", true, 0);
}

// The chosen lines come back through PickCostLine, with this manager as context, and are added to
// the calculation tree; without that tree manager they are dropped.
void TInfoMan::PickCalcItems() {
    if (auto* costSum = hostModule<TIntfCostSumMod>(ModuleId::CostSummary))
        costSum->PickCostLines(&PickCostLine, this);
}
