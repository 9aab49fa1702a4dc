#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

#include "host/IoModule.h"
#include "host/IoTable.h"
#include "host/LoadedLibrary.h"
#include "host/MemTree.h"
#include "host/Utils.h"
#include "intf/HostModules.h"
#include "intf/IntfBaseInfo.h"
#include "intf/Registry.h"
#include "records/DocumentPassword.h"
#include "records/InfoMan.h"
#include "shared/AppFuncs.h"
#include "tollcharge/TollChargeApi.h"

namespace {

// Lines of a text as a string list sees them: CR LF, LF or CR end a line; a break at the
// very end starts no further line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// The file name without folder and extension.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string WithoutExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

// A catalogue of lines "name=value" as a pick list: the names without extension, joined by "\".
std::string CatalogueToPickList(const std::string& lines) {
    std::string result;
    bool first = true;
    for (const std::string& line : SplitLines(lines)) {
        const size_t eq = line.find('=');
        const std::string name =
            WithoutExtension(eq == std::string::npos ? line : line.substr(0, eq));
        if (!first) result += "\\";
        result += name;
        first = false;
    }
    return result;
}

// Pick-list entries: split at "\" and, as the platform's list splitting does, at blanks
// outside double quotes.
std::vector<std::string> SplitPickList(const std::string& text) {
    std::vector<std::string> entries;
    size_t i = 0;
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (i < text.size() && isBlank(text[i])) ++i;
    while (i < text.size()) {
        std::string entry;
        if (text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        entry += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != '\\' && !isBlank(text[i])) entry += text[i++];
        }
        entries.push_back(entry);
        while (i < text.size() && isBlank(text[i])) ++i;
        if (i < text.size() && text[i] == '\\') {
            ++i;
            while (i < text.size() && isBlank(text[i])) ++i;
            if (i == text.size()) entries.emplace_back();
        }
    }
    return entries;
}

// A date in the system's short form (year first, "-", "/" or "." between the parts) as an
// item date; today when the text is no date.
std::string WizardDateText(const std::string& text) {
    const std::string t = Trim(text);
    int parts[3] = {0, 0, 0};
    size_t i = 0;
    for (int p = 0; p < 3; ++p) {
        const size_t start = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i - start < 4) {
            parts[p] = parts[p] * 10 + (t[i] - '0');
            ++i;
        }
        if (i == start) return TodayItemDate();
        if (p < 2) {
            if (i >= t.size() || (t[i] != '-' && t[i] != '/' && t[i] != '.'))
                return TodayItemDate();
            ++i;
        }
    }
    if (i != t.size()) return TodayItemDate();
    const std::chrono::year_month_day date{std::chrono::year{parts[0]},
                                           std::chrono::month{static_cast<unsigned>(parts[1])},
                                           std::chrono::day{static_cast<unsigned>(parts[2])}};
    if (!date.ok() || parts[0] < 1) return TodayItemDate();
    return FormatItemDate(date);
}

std::string ReadAreaCodes() {
    const std::string library = GetExeDir() + "/" + kTollChargeLibraryName;
    // Unloaded whatever happens during the call.
    const TLoadedLibrary toll(library);
    if (!toll) return {};
    std::string codes;
    if (auto proc = toll.Function<GetAreaCodesFn>(kGetAreaCodesFunctionName)) {
        const std::string dataFile = ParsePath("$APPDIR\\Conf\\TollCharge.Data");
        const int32_t needed = proc(nullptr, 0, dataFile.c_str());
        // A pick list of area codes is small; refuse what no sane file holds.
        if (needed > 0 && needed < (16 << 20)) {
            std::vector<char> buffer(static_cast<size_t>(needed) + 1, '\0');
            if (proc(buffer.data(), static_cast<int32_t>(buffer.size()), dataFile.c_str()) >= 0)
                codes.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
        }
    }
    return codes;
}

void PickCostLine(void* context, int32_t number, const std::string& code, const std::string& text1,
                  const std::string& text2, const std::string& text3, const std::string& text4) {
    auto* manager = static_cast<TInfoMan*>(context);
    if (manager && manager->CalcTreeMan)
        manager->CalcTreeMan->AddCalcItem(number, code, text1, text2, text3, text4);
}

}  // namespace

bool TInfoMan::LoadInfo() {
    Table = nullptr;
    bool unit = false;
    if (TIoModule* module = UnitProjectModule()) {
        Table = dynamic_cast<TBaseInfoTable*>(module->GetIoTable(TTableClass::BaseInfo));
        GroupMode = false;
        unit = true;
    } else if (TIoModule* module = ProjectGroupModule()) {
        Table = dynamic_cast<TBaseInfoTable*>(module->GetIoTable(TTableClass::BaseInfo));
        GroupMode = true;
    }
    if (!Table || !Table->Open()) return false;

    std::string projectType = Table->GetInfo("GCLX");
    if (Trim(projectType).empty()) projectType = Trim(ReadWizardText(17));
    const std::string path = FindTypeTemplate(projectType);
    if (!path.empty())
        LoadTemplateFile(path);
    else
        LoadTemplateFile(ParsePath(GroupMode ? "$AppDir\\Conf\\BaseInfo\\GroupInfo.Data"
                                             : "$AppDir\\Conf\\BaseInfo\\Info.Data"));
    ApplyTemplateList(true, 0);

    InitNewDocument(unit);
    if (unit) FillPickLists();
    FillTollAreaCodes();
    for (InfoTreeManIntf* tree :
         {BudgetTreeMan.get(), AttrTreeMan.get(), CalcTreeMan.get(), FilingTreeMan.get()}) {
        if (tree) tree->LoadFromOwner();
    }
    NotifyBudgetChanged();
    return true;
}

std::string TInfoMan::ReadWizardText(int query) {
    if (query < 1 || query > 20 || !Owner) return {};
    auto* wizard =
        dynamic_cast<TIntfNewProjectWizardMod*>(Owner->FindModule(ModuleId::NewProjectWizard));
    if (!wizard) return {};
    std::string text;
    switch (query) {
        case 1:
            wizard->Query1(text);
            break;
        case 2:
            wizard->Query2(text);
            break;
        case 3:
            wizard->Query3(text);
            break;
        case 4:
            wizard->Query4(text);
            break;
        case 5:
            wizard->Query5(text);
            break;
        case 6:
            wizard->Query6(text);
            break;
        case 7:
            wizard->Query7(text);
            break;
        case 8:
            wizard->Query8(text);
            break;
        case 9:
            wizard->Query9(text);
            break;
        case 10:
            wizard->Query10(text);
            break;
        case 11:
            wizard->Query11(text);
            break;
        case 12:
            text = std::to_string(wizard->Query12());
            break;
        case 13:
            wizard->Query13(text);
            break;
        case 14:
            wizard->Query14(text);
            break;
        case 15:
            wizard->Query15(text);
            break;
        case 16:
            wizard->Query16(text);
            break;
        case 17:
            wizard->Query17(text);
            break;
        case 18:
            wizard->Query18(text);
            break;
        case 19:
            wizard->Query19(text);
            break;
        case 20:
            wizard->Query20(text);
            break;
    }
    return text;
}

bool TInfoMan::InitNewDocument(bool unitProject) {
    if (!Table) return false;
    const bool existing = Owner && Owner->DocRegistry && Owner->DocRegistry->IsExistingDocument();
    BuildTitle(!existing);
    if (existing) return false;

    WriteContent("YSMC", ReadWizardText(1), -1);
    WriteContent("YSBH", ReadWizardText(2), -1);
    const std::string password = ReadWizardText(11);
    // The password itself is never stored in the document, only its salted hash.
    if (!Trim(password).empty()) {
        const std::string hash = HashDocumentPassword(password);
        if (!hash.empty()) WriteContent("PWD", hash, -1);
    }
    WriteContent("GCLX", ReadWizardText(17), -1);
    WriteContent("WJCJSJ", WizardDateText(ReadWizardText(10)), 1);
    RefreshBD();
    if (!unitProject) return true;

    WriteContent("WJQDK", ReadWizardText(3), -1);
    WriteContent("WJDEK", ReadWizardText(4), -1);
    WriteContent("WJQDKID", ReadWizardText(18), 1);
    WriteContent("WJDEKID", ReadWizardText(19), 1);

    const std::string basis = ReadWizardText(9);
    WriteContent("WJJJYJZY", basis, -1);
    // The first category of this list found in the text wins.
    for (const char* category :
         {"估算", "概算", "预算", "结算", "招标控制价", "工程量清单", "工程量清单报价"}) {
        if (basis.find(category) != std::string::npos) {
            WriteContent("YSLB", category, -1);
            break;
        }
    }

    const std::string templates = ReadWizardText(5);
    if (!Trim(templates).empty()) {
        const size_t at = templates.find('@');
        if (at != std::string::npos) {
            WriteContent("WJBZMB", templates.substr(0, at), -1);
            WriteContent("WJBZMB2", templates.substr(at + 1), -1);
            WriteContent("BZXMMB", templates.substr(0, at), -1);
        } else {
            WriteContent("WJBZMB", templates, -1);
            WriteContent("BZXMMB", "", -1);
        }
    }

    WriteContent("WJCSJJYJ", ReadWizardText(8), -1);
    WriteContent("WJFBJJYJ", ReadWizardText(7), -1);
    WriteContent("BZZT", ReadWizardText(13), -1);
    WriteContent("DQLB", ReadWizardText(14), 1);

    if (ReadContent("GUID", -1).empty()) {
        std::string guid;
        if (Owner && Owner->DocRegistry && Owner->DocRegistry->GroupRegistry && UnitProjectModule())
            guid = BaseName(UnitProjectModule()->GetDBFile());
        if (guid.empty()) guid = GenLiteGUID();
        WriteContent("GUID", guid, -1);
    }
    return true;
}

void TInfoMan::FillPickLists() {
    if (!Table || !Owner) return;
    auto* wizard = dynamic_cast<TIntfWizardMod*>(Owner->FindModule(ModuleId::Wizard));
    if (!wizard) return;
    std::string lines;
    wizard->GetBillLibraries(lines);
    WriteExtValue("WJQDK", CatalogueToPickList(lines));
    lines.clear();
    wizard->GetQuotaLibraries(lines);
    WriteExtValue("WJDEK", CatalogueToPickList(lines));
    lines.clear();
    wizard->GetDescriptionTemplates(lines);
    WriteExtValue("WJBZMB", CatalogueToPickList(lines));
}

void TInfoMan::FillTollAreaCodes() {
    if (ReadWizardText(15) != "公路") return;
    // Without the library the pick list is emptied.
    WriteExtValue("GLCCSBZ", ReadAreaCodes());
}

void TInfoMan::RefreshBD() {
    if (!Owner || !Owner->DocRegistry || !Owner->DocRegistry->GroupRegistry) return;
    auto* groupModule = dynamic_cast<TIntfProjectGroupMod*>(
        Owner->FindInRegistry(Owner->DocRegistry->GroupRegistry, ModuleId::ProjectGroup));
    if (!groupModule) return;
    std::string content, choices;
    groupModule->GetDocSectionInfo(BaseName(Owner->DocRegistry->FilePath), content, choices);
    std::string joined;
    for (const std::string& line : SplitLines(choices))
        joined = joined.empty() ? line : joined + "\\" + line;
    WriteContentAndExt("BD", content, joined);
    if (BudgetTreeMan) BudgetTreeMan->RefreshNodeByCode("BD");
}

bool TInfoMan::PrepareSave() {
    if (CalcTreeMan) {
        CalcTreeMan->Reload();
        if (GroupMode)
            UpdateGroupCosts(true);
        else
            RefreshCalcInfo();
    }
    if (!DBFileName.empty() && FileExists(DBFileName)) WriteContent("WJXGSJ", TodayItemDate(), -1);
    return false;
}

void TInfoMan::MarkClosed() {
    for (InfoTreeManIntf* tree :
         {BudgetTreeMan.get(), AttrTreeMan.get(), CalcTreeMan.get(), FilingTreeMan.get()}) {
        if (tree) tree->SetClosed(true);
    }
}

void TInfoMan::RefreshPage(int page) {
    if (page == InfoPage::Budget) {
        RefreshCalcInfo();
        UpdateIndicatorItem();
        UpdateTenThousandTotal();
        UpdateTotals();
        if (BudgetTreeMan) NotifyBudgetChanged();
        RefreshBD();
        RefreshRegionClass(true);
    } else if (page == InfoPage::Calculation) {
        RefreshCalcInfo();
    } else if (page == InfoPage::TechNorm) {
        RefreshTechNorm();
    }
    // A listener learns the unit of the building size.
    if (Table) NotifyInfoChanged("JZGMDW", "", Table->GetInfo("JZGMDW"));
}

void TInfoMan::RefreshGroupPage(int page) {
    if (GroupMode) {
        if (page == InfoPage::Budget) UpdateGroupCosts(false);
        if (page == InfoPage::Calculation) UpdateGroupCosts(true);
    }
    if (page == InfoPage::Budget) {
        UpdateIndicatorItem();
        UpdateTenThousandTotal();
        UpdateTotals();
    }
}

void TInfoMan::ShowBudgetPage(void* button) {
    if (!BudgetTreeMan) return;
    UpdateIndicatorItem();
    UpdateTenThousandTotal();
    UpdateTotals();
    BudgetTreeMan->Reload();
    BudgetTreeMan->SetBandCaption(button);
    NotifyBudgetChanged();
    if (GroupMode) UpdateGroupCosts(true);
}

void TInfoMan::ShowAttrPage(void* button) {
    if (!AttrTreeMan) return;
    AttrTreeMan->Reload();
    AttrTreeMan->SetBandCaption(button);
}

void TInfoMan::ShowCalcPage(void* button) {
    if (!CalcTreeMan) return;
    if (GroupMode)
        UpdateGroupCosts(true);
    else
        RefreshCalcInfo();
    CalcTreeMan->SetBandCaption(button);
    CalcTreeMan->Reload();
}

void TInfoMan::ShowFilingPage(void* button) {
    if (!FilingTreeMan) return;
    FilingTreeMan->SetBandCaption(button);
    FilingTreeMan->Reload();
}

void TInfoMan::ShowCompileDescription(void* /*button*/, void* sheet) {
    if (!Table) return;
    if (!DescriptionForm && Factories.CreateDescriptionForm)
        DescriptionForm = Factories.CreateDescriptionForm();
    if (!DescriptionForm) return;
    DescriptionForm->SetInfoTable(Table);
    DescriptionForm->ShowInSheet(sheet);
    DescriptionForm->OpenDescription();
}

void TInfoMan::RefreshTechNorm() {
    if (!TechNormMan) return;
    TIoMemNode* root = nullptr;
    if (GroupMode) {
        if (Owner && Owner->DocRegistry) {
            if (auto* groupModule = dynamic_cast<TIntfProjectGroupMod*>(
                    Owner->FindInRegistry(Owner->DocRegistry, ModuleId::ProjectGroup)))
                root = groupModule->GetProjectTree();
        }
    } else if (Owner) {
        if (auto* bill = dynamic_cast<TIntfBillMod*>(Owner->FindModule(ModuleId::BillOfQuantities)))
            root = bill->GetItemTree();
    }
    TechNormMan->SetSourceRoot(root);
    TechNormMan->Rebuild();
}

void TInfoMan::RefreshRegionClass(bool notify) {
    if (GroupMode || !Owner || !Owner->DocRegistry || !Owner->DocRegistry->GroupRegistry) return;
    auto* groupInfo = dynamic_cast<TIntfBaseInfo*>(
        Owner->FindInRegistry(Owner->DocRegistry->GroupRegistry, ModuleId::BaseInfo));
    if (!groupInfo) return;
    const std::string region = groupInfo->GetGroupValue("DQLB", 1);
    if (region.empty()) return;
    const std::string old = GetGroupValue("DQLB", 1);
    SetGroupValue("DQLB", 1, region);
    if (notify && Trim(old) != Trim(region)) SetRegionNumber(region);
}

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
    if (auto* bill = dynamic_cast<TIntfBillMod*>(Owner->FindModule(ModuleId::BillOfQuantities)))
        bill->SetRegionClass(number);
    if (auto* region = dynamic_cast<TIntfRegionMod*>(Owner->FindModule(ModuleId::RegionDependent)))
        region->SetRegionClass(number);
    NotifyDocumentChanged(-2);
}

void TInfoMan::NotifyCostsChanged() {
    if (!Owner) return;
    if (auto* costSum = dynamic_cast<TIntfCostSumMod*>(Owner->FindModule(ModuleId::CostSummary)))
        costSum->RefreshCosts();
}

void TInfoMan::NotifyDocumentChanged(int32_t code) {
    if (Owner && Owner->DocRegistry) Owner->DocRegistry->DocumentChanged(code);
}

void TInfoMan::SetRegionText(const std::string& regionClass) {
    if (regionClass.empty() || !Owner) return;
    if (auto* costSum = dynamic_cast<TIntfCostSumMod*>(Owner->FindModule(ModuleId::CostSummary)))
        costSum->SetRegionText(regionClass);
}

void TInfoMan::SelectTollStandard(const std::string& regionClass) {
    if (Trim(regionClass).empty() || !AttrTreeMan || AttrTreeMan->GroupNo() != 2 ||
        !AttrTreeMan->HasCodeIndex())
        return;
    TBaseInfo* record = AttrTreeMan->CodeIndexRecord("GLCCSBZ");
    if (!record || Trim(record->ExtValue).empty()) return;
    for (const std::string& entry : SplitPickList(record->ExtValue)) {
        if (entry.find(regionClass) == std::string::npos) continue;
        AttrTreeMan->SetCodeRowCell("GLCCSBZ", 2, entry);
        AttrTreeMan->SetCodeRowCell("GLCCSBZ", 7, entry);
        AttrTreeMan->SetCodeRowCell("GLCCSBZ", 6, entry);
        return;
    }
}

void TInfoMan::SendBuildingSize(const TBaseInfo* record) {
    if (!record || !Owner || !UnitProjectModule()) return;
    const std::string code = UpperCase(Trim(record->Code));
    const int32_t kind = code == "JZGMDW" ? 1 : code == "JZMJ" ? 2 : 0;
    if (kind == 0 || !Owner->DocRegistry || !Owner->DocRegistry->GroupRegistry) return;
    auto* groupModule = dynamic_cast<TIntfProjectGroupMod*>(
        Owner->FindInRegistry(Owner->DocRegistry->GroupRegistry, ModuleId::ProjectGroup));
    if (groupModule)
        groupModule->SetBuildingSize(kind, BaseName(UnitProjectModule()->GetDBFile()),
                                     record->Content);
}

void TInfoMan::NotifyPriceInputs() {
    if (!Owner || !Owner->DocRegistry) return;
    if (auto* priceSum = dynamic_cast<TIntfPriceSumMod*>(
            Owner->FindInRegistry(Owner->DocRegistry, ModuleId::PriceSummary)))
        priceSum->PriceItemChanged();
    if (auto* bill = dynamic_cast<TIntfBillMod*>(
            Owner->FindInRegistry(Owner->DocRegistry, ModuleId::BillOfQuantities)))
        bill->RecalculateAll("", true, 0);
}

void TInfoMan::PickCalcItems() {
    if (!Owner) return;
    if (auto* costSum = dynamic_cast<TIntfCostSumMod*>(Owner->FindModule(ModuleId::CostSummary)))
        costSum->PickCostLines(&PickCostLine, this);
}
