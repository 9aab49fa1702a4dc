/*
 * Opens a document's base information and brings it up to date, then serves the moments around
 * saving and closing. LoadInfo picks the table of the unit project or the project group, applies
 * the template that fits the project type, writes the wizard's answers into a new document and at
 * last lets the trees load. Table and GroupMode, set at its start, steer the other methods. Wizard
 * answers come through ReadWizardText, which gives an empty text when the wizard is absent.
 */
#include <string>

#include "host/IoModule.h"
#include "host/IoTable.h"
#include "host/Utils.h"
#include "intf/HostModules.h"
#include "intf/IntfBaseInfo.h"
#include "intf/Registry.h"
#include "records/DocumentPassword.h"
#include "records/InfoMan.h"
#include "records/InfoText.h"
#include "records/TollAreaCodes.h"
#include "shared/AppFuncs.h"

// Returns false when neither module exists, the module's table is not a TBaseInfoTable, or the
// table does not open; nothing is then applied and no tree is loaded.
bool TInfoMan::LoadInfo() {
    // What could be undone belongs to the document as it was before.
    Journal.Reset();
    // Cleared first, so that with neither module present the check below ends the load instead of
    // working on the former document's table.
    Table = nullptr;
    bool unit = false;
    // The unit project goes first: with both modules present the document counts as a unit project
    // and GroupMode is false.
    if (TIoModule* module = UnitProjectModule()) {
        Table = dynamic_cast<TBaseInfoTable*>(module->GetIoTable(TTableClass::BaseInfo));
        GroupMode = false;
        unit = true;
    } else if (TIoModule* module = ProjectGroupModule()) {
        Table = dynamic_cast<TBaseInfoTable*>(module->GetIoTable(TTableClass::BaseInfo));
        GroupMode = true;
    }
    // Reading the table is the first of seven steps: the template, the new document's items
    // and the four trees follow.
    std::unique_ptr<TLongWork> busy =
        Factories.BeginLongWork ? Factories.BeginLongWork("正在打开文档…", 7) : nullptr;
    int done = 0;
    // Counts to the announced seven: one for reading the table, one for the template, one for the
    // new document's items and four for the trees. A tree manager that is absent still counts, so
    // the total is reached either way.
    const auto step = [&] {
        if (busy) busy->Step(++done);
    };
    JustReadChanges.reset();
    // Asked before Open, because afterwards a table opened by this call looks the same as one that
    // was open already. Only for the former is the change count kept; ApplyTemplateList takes an
    // unchanged count as proof that the rows are as just read, and may then skip the write.
    const bool wasOpen = Table && Table->IsOpen();
    if (!Table || !Table->Open()) return false;
    if (!wasOpen) JustReadChanges = Table->ChangeCount();
    step();

    // A stored type wins over the wizard's. A new document has none yet, since InitNewDocument
    // writes GCLX only after the template is chosen, so the same answer 17 is read here in
    // advance.
    std::string projectType = Table->GetInfo("GCLX");
    if (Trim(projectType).empty()) projectType = Trim(ReadWizardText(17));
    const std::string path = FindTypeTemplate(projectType);
    if (!path.empty())
        LoadTemplateFile(path);
    else
        LoadTemplateFile(ParsePath(GroupMode ? "$AppDir\\Conf\\BaseInfo\\GroupInfo.Data"
                                             : "$AppDir\\Conf\\BaseInfo\\Info.Data"));
    // Merges the whole template into the table. Template records whose ID, or code and name, the
    // document already has are skipped, so opening it again adds no duplicates. It has to come
    // before InitNewDocument, whose values are meant to stand over the template's.
    ApplyTemplateList(true, 0);
    step();

    InitNewDocument(unit);
    if (unit) FillPickLists();
    FillTollAreaCodes();
    step();
    for (InfoTreeManIntf* tree :
         {BudgetTreeMan.get(), AttrTreeMan.get(), CalcTreeMan.get(), FilingTreeMan.get()}) {
        if (tree) tree->LoadFromOwner();
        step();
    }
    NotifyBudgetChanged();
    return true;
}

// An unknown query number, a missing wizard and an unanswered question all give an empty text, so
// callers cannot tell them apart. Query 12 yields a number and is turned into text.
std::string TInfoMan::ReadWizardText(int query) {
    if (query < 1 || query > 20) return {};
    auto* wizard = hostModule<TIntfNewProjectWizardMod>(ModuleId::NewProjectWizard);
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

// Returns true only when the wizard's answers were written. An existing document just gets its
// title built, so values edited since its creation are not overwritten; without an owner or
// registry the document counts as new.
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
    WriteContent("WJCJSJ", InfoText::WizardDateText(ReadWizardText(10)), 1);
    RefreshBD();
    // The remaining answers concern unit projects; a group document ends here and gets no GUID
    // from this method.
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
        // The order of the list decides, not the order in the text: a basis naming 预算 first and 概算
        // later gives 概算. Without a match YSLB is left alone.
        if (basis.find(category) != std::string::npos) {
            WriteContent("YSLB", category, -1);
            break;
        }
    }

    const std::string templates = ReadWizardText(5);
    if (!Trim(templates).empty()) {
        // Splits at the first '@': "A@B" stores A in WJBZMB and BZXMMB, and B in WJBZMB2. Without
        // an '@' the whole text goes to WJBZMB and BZXMMB is emptied.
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

    // A GUID already present is kept. Otherwise a unit project inside a group takes its database
    // file's base name, the same name SendBuildingSize uses to identify it to the group; a new id
    // is generated when that gives nothing.
    if (ReadContent("GUID", -1).empty()) {
        std::string guid;
        if (InGroupDocument() && UnitProjectModule())
            guid = InfoText::BaseName(UnitProjectModule()->GetDBFile());
        if (guid.empty()) guid = GenLiteGUID();
        WriteContent("GUID", guid, -1);
    }
    return true;
}

void TInfoMan::FillPickLists() {
    if (!Table) return;
    auto* wizard = hostModule<TIntfWizardMod>(ModuleId::Wizard);
    if (!wizard) return;
    std::string lines;
    wizard->GetBillLibraries(lines);
    WriteExtValue("WJQDK", InfoText::CatalogueToPickList(lines));
    lines.clear();
    wizard->GetQuotaLibraries(lines);
    WriteExtValue("WJDEK", InfoText::CatalogueToPickList(lines));
    lines.clear();
    wizard->GetDescriptionTemplates(lines);
    WriteExtValue("WJBZMB", InfoText::CatalogueToPickList(lines));
}

void TInfoMan::FillTollAreaCodes() {
    if (ReadWizardText(15) != "公路") return;
    // Without the library the pick list is emptied.
    WriteExtValue("GLCCSBZ", ReadTollAreaCodes());
}

bool TInfoMan::PrepareSave() {
    // The group or calculation costs are brought up to date before the save, but only where there
    // is a calculation tree.
    if (CalcTreeMan) {
        CalcTreeMan->Reload();
        if (GroupMode)
            UpdateGroupCosts(true);
        else
            RefreshCalcInfo();
    }
    // A document on a server is there while it is open; a file may not be written yet.
    if (!DBFileName.empty() && (TIoModule::IsServerName(DBFileName) || FileExists(DBFileName)))
        WriteContent("WJXGSJ", TodayItemDate(), -1);
    return false;
}

void TInfoMan::MarkClosed() {
    for (InfoTreeManIntf* tree :
         {BudgetTreeMan.get(), AttrTreeMan.get(), CalcTreeMan.get(), FilingTreeMan.get()}) {
        if (tree) tree->SetClosed(true);
    }
}
