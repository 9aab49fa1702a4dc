/*
 * Sets up and tears down the managers behind the window's pages and passes page commands on to
 * them. A command finds the tree of its page and does nothing when there is none. Commands that
 * change the document run inside an undo step held by a local object, so the step closes when the
 * command returns or throws.
 */
#include "records/InfoMan.h"
#include "host/ChangeLog.h"
#include "host/IoTable.h"

TInfoMan::TInfoMan(TIntfBaseInfo* owner, InfoManFactories factories)
    : Owner(owner), Factories(std::move(factories)) {
    if (Factories.CreateTreeMan) {
        // The member is called because the parameter has been moved from. Each manager receives
        // this object while it is still under construction, with Table still null.
        BudgetTreeMan = Factories.CreateTreeMan(*this);
        AttrTreeMan = Factories.CreateTreeMan(*this);
        CalcTreeMan = Factories.CreateTreeMan(*this);
    }
    if (Factories.CreateTechNormMan) TechNormMan = Factories.CreateTechNormMan(*this);
    if (Factories.CreateTreeMan) FilingTreeMan = Factories.CreateTreeMan(*this);
}

TInfoMan::~TInfoMan() {
    // Template records first, then the managers in the order the module relies on.
    TemplateList.clear();
    // Explicit resets fix the order and run while the other members still exist; implicit
    // destruction would go in reverse order of declaration.
    BudgetTreeMan.reset();
    AttrTreeMan.reset();
    CalcTreeMan.reset();
    TechNormMan.reset();
    DescriptionForm.reset();
    FilingTreeMan.reset();
}

// Pages without a tree, such as Description and TechNorm, give null, as does a page whose manager
// was not created.
InfoTreeManIntf* TInfoMan::TreeManOfPage(int page) {
    switch (page) {
        case InfoPage::Budget:
            return BudgetTreeMan.get();
        case InfoPage::Attributes:
            return AttrTreeMan.get();
        case InfoPage::Calculation:
            return CalcTreeMan.get();
        case InfoPage::Filing:
            return FilingTreeMan.get();
        default:
            return nullptr;
    }
}

void TInfoMan::AddNode(int page, bool asChild) {
    // Opened before the tree is looked up; if there is no tree, nothing changes and the step
    // leaves no trace in the history.
    auto step = EditStep("添加");
    if (InfoTreeManIntf* tree = TreeManOfPage(page)) tree->AddNode(asChild);
}

void TInfoMan::DeleteFocused(int page) {
    auto step = EditStep("删除");
    if (InfoTreeManIntf* tree = TreeManOfPage(page)) tree->DeleteFocused();
}

void TInfoMan::MoveUp(int page) {
    auto step = EditStep("上移");
    if (InfoTreeManIntf* tree = TreeManOfPage(page)) tree->MoveUp();
}

void TInfoMan::MoveDown(int page) {
    auto step = EditStep("下移");
    if (InfoTreeManIntf* tree = TreeManOfPage(page)) tree->MoveDown();
}

void TInfoMan::Template(int page, bool apply) {
    InfoTreeManIntf* tree = TreeManOfPage(page);
    if (!tree) return;
    if (apply) {
        // Only applying a template is an undo step; saving one opens none.
        auto step = EditStep("应用模板");
        tree->ApplyTemplate();
    } else {
        tree->SaveTemplate();
    }
}

void TInfoMan::SetTemplateMode(int page, bool on) {
    if (InfoTreeManIntf* tree = TreeManOfPage(page)) tree->SetTemplateMode(on);
}

void TInfoMan::ShowCodeColumn(int page, bool visible) {
    if (InfoTreeManIntf* tree = TreeManOfPage(page)) tree->ShowCodeColumn(visible);
}

void TInfoMan::ApplyCurrentIndex(const std::string& index) {
    if (!TechNormMan) return;
    // Declared before the step, so it is destroyed after it: the step still closes under this
    // origin.
    TChangeOriginScope origin(Table ? Table->Module() : nullptr, ChangeOrigin::ApplyAll);
    auto step = EditStep("应用全部", IndicatorTables());
    TechNormMan->ApplyIndexToAll(index);
}

void TInfoMan::BeginFlagEdit(platform::TTreeList* treeList) {
    if (Factories.BeginFlagEdit) Factories.BeginFlagEdit(treeList);
}

void TInfoMan::EndFlagEdit(platform::TTreeList* treeList, bool& accept) {
    auto step = EditStep("标记");
    if (Factories.EndFlagEdit) Factories.EndFlagEdit(treeList, accept);
}
