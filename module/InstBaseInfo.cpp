#include "module/InstBaseInfo.h"

#include <utility>

#include "description/RichEditFrm.h"
#include "indicators/TechNormMan.h"
#include "intf/HostModules.h"
#include "records/InfoMan.h"
#include "tree/InfoTreeMan.h"
#include "window/BaseInfoFrm.h"
#include "window/CostChart.h"

namespace {
const std::string BudgetNoCode = "YSBH";
const std::string BudgetNameCode = "YSMC";
}  // namespace

TInstBaseInfo::TInstBaseInfo() {
    // Framework globals, id, order file and window, now that virtual calls reach this class.
    Construct();
    InfoMan = std::make_unique<TInfoMan>(this, managerFactories());
    if (TBaseInfoForm* form = window()) {
        // The window takes the manager when it is first shown.
        form->ModuleInfoMan = [](TIntfMod* module) -> TInfoMan* {
            auto* self = dynamic_cast<TInstBaseInfo*>(module);
            return self ? self->InfoMan.get() : nullptr;
        };
        installReportKeys();
    }
    Module150 = nullptr;
    Module140 = nullptr;
}

TInstBaseInfo::~TInstBaseInfo() {
    // The manager goes first, so that an OnDestroy handler gets the base results while
    // the window still exists.
    releaseInfoMan();
    Destruct();
}

void TInstBaseInfo::releaseInfoMan() {
    // The window keeps the manager it took at its first show; once the manager is gone the
    // window must not reach it (OnDestroy handlers and the window's own teardown still run).
    if (TBaseInfoForm* form = window()) form->InfoMan = nullptr;
    InfoMan.reset();
}

TBaseInfoForm* TInstBaseInfo::window() const {
    return dynamic_cast<TBaseInfoForm*>(Form);
}

InfoManFactories TInstBaseInfo::managerFactories() {
    InfoManFactories factories;
    factories.CreateTreeMan = &CreateInfoTreeMan;
    factories.CreateTechNormMan = [](TInfoMan&) -> std::unique_ptr<TechNormManIntf> {
        return std::make_unique<TTechNormMan>();
    };
    factories.CreateDescriptionForm = [this]() -> std::unique_ptr<DescriptionFormIntf> {
        auto form = TRichEditForm::Create();
        // Saving the description is one step of the undo history.
        if (auto* rich = dynamic_cast<TRichEditForm*>(form.get()); rich && rich->btnSave) {
            auto save = rich->btnSave->OnClick;
            rich->btnSave->OnClick = [this, save](platform::TObject* sender) {
                if (!InfoMan) {
                    if (save) save(sender);
                    return;
                }
                auto step = InfoMan->EditStep("保存编制说明");
                if (save) save(sender);
            };
        }
        return form;
    };
    AddWindowCalls(factories, window());
    return factories;
}

TFormClass TInstBaseInfo::GetFormClass() {
    return &CreateBaseInfoForm;
}

bool TInstBaseInfo::InitModule() {
    // Only while missing, so that a module the host registers later is still found.
    if (!Module150) {
        Module150 = dynamic_cast<TIntfCostSumMod*>(FindModule(ModuleId::CostSummary));
        if (InfoMan) InfoMan->Module150 = Module150;
    }
    if (!Module140) {
        Module140 = dynamic_cast<TIntfCoefficientMod*>(FindModule(ModuleId::Coefficient));
        if (InfoMan) InfoMan->Module140 = Module140;
    }
    bindTrees();
    return true;
}

void TInstBaseInfo::bindTrees() {
    // The bindings need both the window's tree lists and the manager's tree managers;
    // without either there is nothing to bind.
    TBaseInfoForm* form = window();
    if (!InfoMan) return;
    if (!form) {
        // Without a window (a command's session) the managers still serve their groups.
        for (auto [manager, group] :
             {std::pair{InfoMan->BudgetTreeMan.get(), 1}, std::pair{InfoMan->AttrTreeMan.get(), 2},
              std::pair{InfoMan->CalcTreeMan.get(), 3}, std::pair{InfoMan->FilingTreeMan.get(), 8}})
            if (auto* man = dynamic_cast<TInfoTreeMan*>(manager)) man->SetGroupNo(group);
        return;
    }
    // Per tree manager: BindTree, then OnChanged, then GroupNo.
    BindInfoTree(InfoMan->BudgetTreeMan.get(), form->tlBudgetInfo, 1,
                 [form](TChangeSender) { form->RefreshTitle(nullptr); });
    BindInfoTree(InfoMan->AttrTreeMan.get(), form->tlAttrInfo, 2, nullptr);
    BindInfoTree(InfoMan->CalcTreeMan.get(), form->tlCalcInfo, 3, nullptr);
    if (auto* techNorm = dynamic_cast<TTechNormMan*>(InfoMan->TechNormMan.get()))
        techNorm->BindTree(form->tlTechNorm);
    BindInfoTree(InfoMan->FilingTreeMan.get(), form->tlOnlineFiling, 8, nullptr);
}

bool TInstBaseInfo::OpenModule() {
    if (!InfoMan) return false;
    return InfoMan->LoadInfo();
}

bool TInstBaseInfo::SaveModule() {
    // The result stays false either way: the host saves the document itself.
    if (InfoMan) InfoMan->PrepareSave();
    return false;
}

bool TInstBaseInfo::CloseModule() {
    if (InfoMan) InfoMan->MarkClosed();
    return true;
}

bool TInstBaseInfo::Reserved6() {
    TIntfBaseInfo::Reserved6();
    return true;
}

bool TInstBaseInfo::RefreshView() {
    if (!InfoMan) return false;
    TBaseInfoForm* form = window();
    if (!form) return true;  // no page is shown
    const int page = form->pgcInfo->activePageIndex();
    InfoMan->RefreshPage(page);
    InfoMan->RefreshGroupPage(page);
    if (page == InfoPage::TechNorm) form->edtMeterCost->setText(InfoMan->GetUnitCostText());
    RefreshCostChart(*form);
    return true;
}

std::string TInstBaseInfo::GetBudgetNo() {
    return GetValue(BudgetNoCode);
}

std::string TInstBaseInfo::GetBudgetName() {
    return GetValue(BudgetNameCode);
}

void TInstBaseInfo::SetBudgetNo(const std::string& text) {
    TIntfBaseInfo::SetBudgetNo(text);
    SetValue(BudgetNoCode, text);
}

void TInstBaseInfo::SetBudgetName(const std::string& text) {
    TIntfBaseInfo::SetBudgetName(text);
    SetValue(BudgetNameCode, text);
}

std::string TInstBaseInfo::GetValue(const std::string& code) {
    std::string value = TIntfBaseInfo::GetValue(code);
    if (InfoMan) value = InfoMan->GetValue(code);
    return value;
}

bool TInstBaseInfo::SetValue(const std::string& code, const std::string& value) {
    if (!InfoMan) return false;
    return InfoMan->SetValue(code, value);
}

std::string TInstBaseInfo::GetGroupValue(const std::string& code, int32_t group) {
    std::string value = TIntfBaseInfo::GetGroupValue(code, group);
    if (InfoMan) value = InfoMan->GetGroupValue(code, group);
    return value;
}

bool TInstBaseInfo::SetGroupValue(const std::string& code, int32_t group,
                                  const std::string& value) {
    if (!InfoMan) return false;
    return InfoMan->SetGroupValue(code, group, value);
}

void TInstBaseInfo::RefreshBD() {
    if (InfoMan) InfoMan->RefreshBD();
}

void TInstBaseInfo::RefreshCalcInfo() {
    if (InfoMan) InfoMan->RefreshCalcInfo();
    if (TBaseInfoForm* form = window()) RefreshCostChart(*form);
}

void TInstBaseInfo::RefreshRegionClass() {
    if (InfoMan) InfoMan->RefreshRegionClass(true);
}

bool TInstBaseInfo::CheckRequired(std::string& message, int32_t flagMask, bool showWindow) {
    if (!InfoMan) return false;
    return InfoMan->CheckRequired(message, flagMask, showWindow);
}
