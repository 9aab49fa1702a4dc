/*
 * Recomputes the values behind an information page and brings its rows up to date, either in place
 * or when the page is to be shown. The Refresh methods only recompute and notify, while the Show
 * methods also reload a tree whose rows are stale and hand it the control for its band caption.
 * Each Show method returns early when the manager or table it works on is missing.
 */
#include "host/IoTable.h"
#include "host/MemTree.h"
#include "intf/HostModules.h"
#include "records/InfoMan.h"

// A page other than these three recomputes nothing, yet the unit notification at the end still
// goes out, with an empty previous value whatever the unit was before.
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

void TInfoMan::ShowBudgetPage(platform::TControl* button) {
    if (!BudgetTreeMan) return;
    // Rows current before (the document's load, or nothing changed since the page was last
    // shown) stay so: the updates below refresh the rows they write.
    const bool fresh = BudgetTreeMan->RowsCurrent();
    UpdateIndicatorItem();
    UpdateTenThousandTotal();
    UpdateTotals();
    // Rows that were stale beforehand may differ in more than the three updates wrote, so they
    // need the full reload.
    if (fresh)
        BudgetTreeMan->RowsRefreshed();
    else
        BudgetTreeMan->Reload();
    BudgetTreeMan->SetBandCaption(button);
    NotifyBudgetChanged();
    if (GroupMode) UpdateGroupCosts(true);
}

void TInfoMan::ShowAttrPage(platform::TControl* button) {
    if (!AttrTreeMan) return;
    // A tree nothing changed keeps its rows (and where its reader stood).
    if (!AttrTreeMan->RowsCurrent()) AttrTreeMan->Reload();
    AttrTreeMan->SetBandCaption(button);
}

void TInfoMan::ShowCalcPage(platform::TControl* button) {
    if (!CalcTreeMan) return;
    // Recomputing comes before RowsCurrent is asked, so rows it makes stale are reloaded too.
    if (GroupMode)
        UpdateGroupCosts(true);
    else
        RefreshCalcInfo();
    CalcTreeMan->SetBandCaption(button);
    if (!CalcTreeMan->RowsCurrent()) CalcTreeMan->Reload();
}

void TInfoMan::ShowFilingPage(platform::TControl* button) {
    if (!FilingTreeMan) return;
    FilingTreeMan->SetBandCaption(button);
    if (!FilingTreeMan->RowsCurrent()) FilingTreeMan->Reload();
}

void TInfoMan::ShowCompileDescription(platform::TControl* /*button*/,
                                      platform::TWinControl* sheet) {
    if (!Table) return;
    // The form is created once and kept, but gets the current table at each showing.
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
        if (auto* groupModule =
                hostModule<TIntfProjectGroupMod>(ModuleId::ProjectGroup, TModuleScope::Document))
            root = groupModule->GetProjectTree();
    } else if (auto* bill = hostModule<TIntfBillMod>(ModuleId::BillOfQuantities)) {
        root = bill->GetItemTree();
    }
    // A missing module leaves the root null, and it is still set, so that the rebuild does not run
    // on an earlier source.
    TechNormMan->SetSourceRoot(root);
    TechNormMan->Rebuild();
}
