/*
 * Tests the basic information module together with its window, its records manager and the modules
 * it looks for. The fixture connects the module to three registries but gives it no document;
 * tests that need one build it in a temporary directory, hand it over with SetUnitProject and then
 * call InitModule and OpenModule in that order. Such a document is local to the test while the
 * module belongs to the fixture, so these tests release the module themselves before they end.
 */
#include <gtest/gtest.h>

#include <memory>

#include "host/IoModule.h"
#include "intf/HostModules.h"
#include "intf/IntfForm.h"
#include "intf/Registry.h"
#include "module/InstBaseInfo.h"
#include "platform/Framework.h"
#include "tests/intf/TestModules.h"
#include "tests/support/DocumentBuilder.h"
#include "tests/support/TempDir.h"
#include "window/BaseInfoFrm.h"

namespace {

// Stands in for the module that InitModule looks up under id 150. Its operations do nothing; the
// tests need just its class, its id and its address.
class TFakeCostSum : public TIntfCostSumMod {
public:
    TFakeCostSum() { Construct(); }
    bool SetRegionText(const std::string&) override { return true; }
    TCostData* GetCostData(int32_t) override { return nullptr; }
    void PickCostLines(TPickCostLineProc, void*) override {}
    void FeeItemChanged(bool) override {}
    void RefreshCosts() override {}
};

// The same for id 140.
class TFakeCoefficient : public TIntfCoefficientMod {
public:
    TFakeCoefficient() { Construct(); }
    void SetCoefficient(double) override {}
};

class InstBaseInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::TApplication::ensureQtApp();
        module = std::make_unique<TInstBaseInfo>();
        module->AppRegistry = &app;
        module->DocRegistry = &doc;
        // Completes the chain of look-up: first doc, then docApp, which doc refers to, and last
        // app.
        doc.AppRegistry = &docApp;
    }
    // Declared ahead of the module, so the registries still exist when it is destroyed.
    TAppRegistry app, docApp;
    TDocRegistry doc;
    std::unique_ptr<TInstBaseInfo> module;
};

}  // namespace

TEST_F(InstBaseInfoTest, WithoutDocumentEveryOperationGivesItsEmptyResult) {
    EXPECT_EQ(module->ModuleID, 110);
    EXPECT_EQ(module->GetModuleID(), 110);
    ASSERT_NE(module->Form, nullptr) << "the window is made during construction";
    EXPECT_EQ(module->Form->Module, module.get());
    EXPECT_NE(module->InfoMan, nullptr) << "the records manager exists from construction on";
    EXPECT_TRUE(module->HasForm());
    TIntfForm* window = module->Form;
    EXPECT_FALSE(module->CreateForm()) << "a second window is refused";
    EXPECT_EQ(module->Form, window);
    // Without a document InitModule still succeeds and OpenModule fails, so a host has to look at
    // the result of OpenModule to know whether there is data.
    EXPECT_TRUE(module->InitModule());
    EXPECT_FALSE(module->OpenModule()) << "no data module handed over";
    EXPECT_FALSE(module->SaveModule());
    EXPECT_TRUE(module->CloseModule());
    EXPECT_TRUE(module->RefreshView());
    EXPECT_TRUE(module->Reserved6());

    // No document means empty text, zero or false, not an error. Callers cannot tell a missing
    // document from an empty value by these results.
    EXPECT_EQ(module->GetValue("YSBH"), "");
    EXPECT_FALSE(module->SetValue("YSBH", "B-1"));
    EXPECT_EQ(module->GetGroupValue("DQLB", 1), "");
    EXPECT_FALSE(module->SetGroupValue("DQLB", 1, "二类地区"));
    EXPECT_EQ(module->GetFloat("OrgTotal"), 0);
    EXPECT_EQ(module->GetGroupFloat("OrgTotal", 3), 0);
    // These setters return nothing; that the value was dropped shows only when it is read back.
    module->SetBudgetNo("B-1");
    module->SetBudgetName("某某公路");
    EXPECT_EQ(module->GetBudgetNo(), "");
    EXPECT_EQ(module->GetBudgetName(), "");
    module->RefreshBD();
    module->RefreshCalcInfo();
    module->RefreshRegionClass();

    std::string message = "as passed";
    // False here means that there was no table to examine, not that something required is missing.
    EXPECT_FALSE(module->CheckRequired(message, 7, true));
    EXPECT_EQ(message, "as passed");
}

TEST_F(InstBaseInfoTest, ValueOperationsAnswerFromTheDocumentsTable) {
    testsupport::TTempDir dir;
    auto document = testsupport::TDocumentBuilder(dir.File("unit.db"))
                        .Items({{.Code = "YSMC", .Content = "某某公路"},
                                {.Code = "DQLB", .Content = "一类地区", .GroupNo = 1},
                                {.Code = "JZMJ", .Content = "12.5", .GroupNo = 2},
                                {.Code = "ZBBZR", .Content = "张三", .GroupNo = 1},
                                {.Code = "BZZT", .Content = "招标", .GroupNo = 1}})
                        .Open();
    module->SetUnitProject(document.get());
    ASSERT_TRUE(module->InitModule());
    ASSERT_TRUE(module->OpenModule());

    EXPECT_EQ(module->GetBudgetName(), "某某公路");
    // The document has no DQBZR item. The code is answered from the signer that fits the compile
    // status: BZZT is 招标, so the text of ZBBZR is returned.
    EXPECT_EQ(module->GetValue("DQBZR"), "张三") << "the signer of the compile status";
    // JZMJ is stored in group 2 and is found although no group is given.
    EXPECT_EQ(module->GetFloat("JZMJ"), 12.5);
    EXPECT_EQ(module->GetFloat("YSMC"), 0) << "not a number";

    // The document starts without a YSBH item, so this also shows that setting a value works when
    // there is no record for it yet.
    module->SetBudgetNo("B-7");
    EXPECT_EQ(module->GetValue("YSBH"), "B-7");
    // Asks the document's own table, past the module, so a value kept back in the module would be
    // noticed.
    EXPECT_EQ(document->BaseInfoTable()->GetInfo("YSBH"), "B-7") << "stored at once";
    EXPECT_TRUE(module->SetGroupValue("DQLB", 1, "二类地区"));
    EXPECT_EQ(module->GetGroupValue("DQLB", 1), "二类地区");

    std::string message = "as passed";
    EXPECT_TRUE(module->CheckRequired(message, 0, false)) << "a table was examined";
    EXPECT_EQ(message, "as passed") << "nothing required under an empty mask";
    EXPECT_TRUE(module->CloseModule());
    module.reset();  // before the document it points at
}

TEST_F(InstBaseInfoTest, InitModuleBindsTheWindowsTreesAndRefreshViewFollowsThePage) {
    testsupport::TTempDir dir;
    auto document =
        testsupport::TDocumentBuilder(dir.File("unit.db"))
            .Items({{.Code = "YSMC", .Content = "某某公路", .Name = "预算名称"},
                    {.Code = "JZMJ", .Content = "3", .GroupNo = 2, .Name = "建筑面积"},
                    {.Code = "JZGMDW", .Content = "m2", .GroupNo = 2, .Name = "单位"},
                    {.Code = "ZZJ", .Content = "1000000", .GroupNo = 3, .Name = "总造价"}})
            .Open();
    module->SetUnitProject(document.get());
    ASSERT_TRUE(module->InitModule());
    ASSERT_TRUE(module->OpenModule());
    auto* form = dynamic_cast<TBaseInfoForm*>(module->Form);
    ASSERT_NE(form, nullptr);
    // The four items are spread by group: YSMC to the budget tree, JZMJ and JZGMDW to the
    // characteristics, ZZJ to the calculation tree. YSMC names no group and lands in group 1.
    EXPECT_EQ(form->tlBudgetInfo->count(), 1) << "the budget tree shows group 1";
    EXPECT_EQ(form->tlAttrInfo->count(), 2) << "the characteristics tree shows group 2";
    EXPECT_EQ(form->tlCalcInfo->count(), 1);

    form->show();  // the window takes the manager on its first show
    // The title is not set here directly. The new name goes to the record, the tree reports the
    // change and the window then renews its title, which needs the manager taken at show.
    module->SetBudgetName("另一条公路");
    EXPECT_NE(form->LblProName->caption().find("另一条公路"), std::string::npos)
        << "the budget tree's change notification refreshes the title";

    // A second call binds the five trees again.
    for (platform::TTreeList* tree : {form->tlBudgetInfo, form->tlAttrInfo, form->tlCalcInfo,
                                      form->tlTechNorm, form->tlOnlineFiling})
        tree->OnEdited = nullptr;
    // The handlers were cleared above, so finding them set afterwards can only come from this
    // call. It may therefore be repeated on a module that is already open.
    ASSERT_TRUE(module->InitModule());
    for (platform::TTreeList* tree : {form->tlBudgetInfo, form->tlAttrInfo, form->tlCalcInfo,
                                      form->tlTechNorm, form->tlOnlineFiling})
        EXPECT_TRUE(tree->OnEdited) << tree->name();

    // A marker text: it stays as long as RefreshView leaves the field alone, which is expected on
    // page 3 but not on page 4.
    form->edtMeterCost->setText("as it was");
    form->pgcInfo->setActivePageIndex(3);
    EXPECT_TRUE(module->RefreshView());
    EXPECT_EQ(form->edtMeterCost->text(), "as it was") << "only the indicator page sets it";
    form->pgcInfo->setActivePageIndex(4);
    EXPECT_TRUE(module->RefreshView());
    // The cost per unit is the total divided by the size: 1000000 / 3 = 333333.33, rounded to two
    // places, with the unit m2 taken from JZGMDW.
    EXPECT_EQ(form->edtMeterCost->text(), "333333.33元/m2");
    EXPECT_FALSE(module->SaveModule()) << "false also when the preparation ran";
    module.reset();
}

TEST_F(InstBaseInfoTest, TheWindowReachesNoReleasedManager) {
    testsupport::TTempDir dir;
    auto document = testsupport::TDocumentBuilder(dir.File("unit.db"))
                        .Items({{.Code = "YSMC", .Content = "某某公路", .Name = "预算名称"}})
                        .Open();
    module->SetUnitProject(document.get());
    ASSERT_TRUE(module->InitModule());
    ASSERT_TRUE(module->OpenModule());
    auto* form = dynamic_cast<TBaseInfoForm*>(module->Form);
    ASSERT_NE(form, nullptr);
    form->show();
    // The window keeps a plain pointer to the manager, while the module owns it. This makes sure
    // that there is a pointer to clear before the teardown is tested.
    ASSERT_EQ(form->InfoMan, module->InfoMan.get()) << "taken on the first show";

    // Starts as the real manager, so the null expected at the end can only come from the handler
    // having run and read it from the window.
    TInfoMan* seen = module->InfoMan.get();
    module->OnDestroy = [&](TIntfMod*) {
        seen = form->InfoMan;
        // The window outlives the manager for a short time, and its calls have to cope with having
        // none.
        form->RefreshTitle(nullptr);  // a window call while the module goes
    };
    module.reset();
    EXPECT_EQ(seen, nullptr);
}

TEST_F(InstBaseInfoTest, GetInstModObjectsAreFoundAsTheBasicInformationModule) {
    TIntfMod* asModule = module.get();
    EXPECT_NE(dynamic_cast<TIntfBaseInfo*>(asModule), nullptr);
    EXPECT_EQ(asModule->FindModule(110), asModule) << "itself, before any registry";
    // The null entry in front shows that a registry may have gaps.
    doc.Modules = {nullptr, asModule};
    // Two modules of id 110 now exist. FindModule gives the one that is asked, while the search in
    // the registry gives the one entered there.
    TInstBaseInfo unitInstance;
    unitInstance.DocRegistry = &doc;
    EXPECT_EQ(unitInstance.FindModule(110), &unitInstance);
    EXPECT_EQ(unitInstance.FindInRegistry(&doc, 110), asModule);
}

TEST_F(InstBaseInfoTest, InitModuleFindsModulesLaterButKeepsWhatItFound) {
    TFakeCostSum cost1, cost2;
    TFakeCoefficient coef1, coef2;

    // Missing modules are no failure: InitModule gives true and leaves both pointers null, so code
    // that uses them has to allow for null.
    EXPECT_TRUE(module->InitModule());
    EXPECT_EQ(module->Module150, nullptr);
    EXPECT_EQ(module->Module140, nullptr);

    // Registered after the first call: the next call finds them.
    app.Modules = {&cost1};
    // The two lie in different registries, app and docApp, so both later places of the search are
    // covered while doc is still empty.
    docApp.Modules = {&coef1};
    EXPECT_TRUE(module->InitModule());
    EXPECT_EQ(module->Module150, &cost1);
    EXPECT_EQ(module->Module140, &coef1);

    // Once found, a later call looks nothing up again.
    doc.Modules = {&cost2, &coef2};
    // doc is searched first, so a new look-up would return cost2 and coef2. Getting the old ones
    // shows that a pointer once set is kept, even if the registries change.
    EXPECT_TRUE(module->InitModule());
    EXPECT_EQ(module->Module150, &cost1);
    EXPECT_EQ(module->Module140, &coef1);
}

TEST_F(InstBaseInfoTest, InitModuleTakesOnlyModulesOfTheExpectedClass) {
    // Has the right id but derives straight from the module base, not from the cost class. The id
    // alone must not decide, since the result is used through the cost interface.
    TIdMod wrong150(150);
    TFakeCostSum cost;
    doc.Modules = {&wrong150};
    module->InitModule();
    EXPECT_EQ(module->Module150, nullptr) << "an id-150 module of another class counts as missing";
    // The rejected module was not remembered, so the next call searches again and finds the proper
    // one.
    doc.Modules = {&cost};
    module->InitModule();
    EXPECT_EQ(module->Module150, &cost);
}

TEST_F(InstBaseInfoTest, DestroyReleasesTheManagerBeforeNotifying) {
    platform::TScreen* screen = platform::Screen;
    platform::TApplication* application = platform::Application;
    platform::TScreen otherScreen;
    // The module was made in SetUp under the original screen. Changing the global now lets the
    // last checks see the write-back.
    platform::Screen = &otherScreen;

    int calls = 0;
    bool stillBaseInfo = false, managerGone = false;
    // Starts as a text GetValue would not return, so the empty result at the end proves that the
    // call was made.
    std::string value = "unset";
    module->OnDestroy = [&](TIntfMod* sender) {
        ++calls;
        // During a base class destructor an object no longer counts as its derived class, and this
        // cast would give null. The notification therefore has to come from the destructor of
        // TInstBaseInfo, not from that of the base.
        auto* info = dynamic_cast<TIntfBaseInfo*>(sender);
        stillBaseInfo = info != nullptr;
        // The manager is already gone here, so GetValue has to answer with an empty text without
        // reaching for it.
        if (info) value = info->GetValue("YSBH");
        auto* inst = dynamic_cast<TInstBaseInfo*>(sender);
        managerGone = inst && inst->InfoMan == nullptr;
    };
    module.reset();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(stillBaseInfo) << "OnDestroy runs while the module is still a TInstBaseInfo";
    EXPECT_TRUE(managerGone);
    EXPECT_EQ(value, "");
    EXPECT_EQ(platform::Screen, screen);
    EXPECT_EQ(platform::Application, application);
}
