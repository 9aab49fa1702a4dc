// Compile status and the computed cost items.
#include "tests/records/RecordsFixture.h"

using namespace recordstest;

namespace {

// Adds a project group to the common fixture. Tests that need one call UseProjectGroup first; the
// others work on the unit project.
class CostsTest : public RecordsTest {
protected:
    // A project group document with its summary in the project-group module.
    void UseProjectGroup() {
        Group = TIoModule::OpenDocument(Docs.Name("Group"), true);
        Owner.UnitProject = nullptr;
        Owner.ProjectGroup = Group.get();
        // The manager works on the table it is given, so it has to be switched to the group's
        // along with the owner's pointers.
        Man->Table = Group->BaseInfoTable();
        Man->Table->Open();
        Man->GroupMode = true;
        GroupModule = std::make_unique<FakeProjectGroupMod>(Calls);
        // The root node points at Summary, so a test can change the amounts there after this
        // setup.
        GroupModule->Root = std::make_unique<TIoMemNode>(&Summary);
        Registry.Modules.push_back(GroupModule.get());
    }
    void TearDown() override {
        // The registry holds plain pointers, and GroupModule is destroyed with this class before
        // the base fixture. Emptying the list here leaves none of them dangling.
        RecordsTest::TearDown();
        Registry.Modules.clear();
    }
    std::string V(const std::string& code) { return Man->GetValue(code); }

    std::unique_ptr<TIoModule> Group;
    TProject Summary;  // the project group's summary record, data of the root node
    std::unique_ptr<FakeProjectGroupMod> GroupModule;
};

// Only the exact words give a code; " 招标" with a leading blank gives none.
TEST_P(CostsTest, StatusCode) {
    TBaseInfo* status = Add({.Code = "BZZT", .Group = 1});
    const struct {
        const char* Status;
        const char* Code;
    } cases[] = {{"招标", "1"}, {"投标", "2"}, {"标底", ""}, {"", ""}, {" 招标", ""}};
    for (const auto& c : cases) {
        status->Content = c.Status;
        status->Save(2);
        EXPECT_EQ(Man->GetStatusCode(), c.Code) << c.Status;
    }
}

// In group mode the status item in the table is passed over: the code stays empty until the extra
// value is set.
TEST_P(CostsTest, GroupStatusComesFromTheProjectGroupsExtraValue) {
    UseProjectGroup();
    Add({.Code = "BZZT", .Group = 1, .Content = "投标"});  // not used in a project group
    EXPECT_EQ(Man->GetStatusCode(), "");
    Man->FindExtraValue("CE3B9C97FB9D483E", true, false)->Value = "1";
    EXPECT_EQ(Man->GetStatusCode(), "1");
    EXPECT_EQ(Man->GetGroupStatus(), "1");
}

// ZZJ is in yuan and the totals in units of ten thousand: 1234567.89 gives 123.456789, and text
// that is no number gives 0. OrgTotal takes the new amount in each row, while Total keeps its
// value under "招标". In the rows other than "投标", ControlPrice follows when the earlier OrgTotal
// differs from the resulting Total: 100 against 90 changes it to 200, 100 against 100 leaves 7.
TEST_P(CostsTest, StatusRuleTable) {
    const struct {
        const char* Status;  // "BZZT"
        const char* OrgTotal;
        const char* Total;
        const char* ControlPrice;
        const char* ZZJ;
        // expected
        const char* NewOrgTotal;
        const char* NewTotal;
        const char* NewControlPrice;
    } cases[] = {
        {"投标", "", "", "", "1234567.89", "123.456789", "123.456789", ""},
        {"招标", "100", "100", "7", "2000000", "200", "100", "7"},
        {"招标", "100", "90", "7", "2000000", "200", "90", "200"},
        {"标底", "100", "", "7", "2000000", "200", "200", "200"},
        {"标底", "200", "", "7", "2000000", "200", "200", "7"},
        {"", "100", "5", "", "abc", "0", "0", "0"},
    };
    for (const auto& c : cases) {
        Table().DeleteWhere("1 = 1");
        Add({.Code = "BZZT", .Group = 1, .Content = c.Status});
        Add({.Code = "OrgTotal", .Group = 1, .Content = c.OrgTotal});
        Add({.Code = "Total", .Group = 1, .Content = c.Total});
        Add({.Code = "ControlPrice", .Group = 1, .Content = c.ControlPrice});
        Add({.Code = "ZZJ", .Group = 3, .Content = c.ZZJ});
        Man->UpdateTotals();
        EXPECT_EQ(V("OrgTotal"), c.NewOrgTotal) << c.Status << " " << c.ZZJ;
        EXPECT_EQ(V("Total"), c.NewTotal) << c.Status << " " << c.ZZJ;
        EXPECT_EQ(V("ControlPrice"), c.NewControlPrice) << c.Status << " " << c.ZZJ;
    }
}

// 50000 yuan become 5. Status "3" leaves Total unwritten, while "0" and an empty status write it
// like OrgTotal.
TEST_P(CostsTest, UnknownGroupStatusWritesOnlyTheComputedTotal) {
    UseProjectGroup();
    Summary.TotalCost = 50000;
    for (const char* code : {"3", "0", ""}) {
        Table().DeleteWhere("1 = 1");
        Man->FindExtraValue("CE3B9C97FB9D483E", true, true)->Value = code;
        // False asks for the totals alone, so ZZJ stays empty.
        Man->UpdateGroupCosts(false);
        EXPECT_EQ(V("OrgTotal"), "5") << code;
        EXPECT_EQ(V("Total"), std::string(code) == "3" ? "" : "5") << code;
        EXPECT_EQ(V("ZZJ"), "") << code;  // no composition asked for
    }
}

TEST_P(CostsTest, GroupCostCompositionIsWrittenInYuan) {
    UseProjectGroup();
    TProject& p = Summary;
    // The amounts all differ, so two fields swapped on the way to their items would show.
    p.TotalCost = 1234.56;
    p.BillItemsCost = 1000;
    p.MeasuresCost = 200;
    p.SafetyMeasuresFee = 50.5;
    p.MainMaterialCost = 10;
    p.EquipmentCost = 2.25;
    p.LabourCost = 1;
    p.MaterialCost = 2;
    p.MachineryCost = 3;
    p.ManagementFee = 4;
    p.Profit = 5;
    p.StatutoryFees = 6;
    p.Tax = 7;
    p.OtherItemsCost = 8;
    Man->UpdateGroupCosts(true);
    // Two values are derived: QTCSF is the measures less the safety fee, 200 - 50.5 = 149.5, and
    // ZCSB is main material plus equipment, 10 + 2.25 = 12.25. The safety fee goes to two groups,
    // 3 and 0.
    const struct {
        const char* Code;
        int32_t Group;
        const char* Value;
    } cases[] = {
        {"ZZJ", 3, "1234.56"}, {"ZZJDX", 3, "壹仟贰佰叁拾肆元伍角陆分"},
        {"QDF", 3, "1000"},    {"QSF", 3, "200"},
        {"QTCSF", 3, "149.5"}, {"ZCSB", 3, "12.25"},
        {"RGF", 3, "1"},       {"CLF", 3, "2"},
        {"JXF", 3, "3"},       {"GLF", 3, "4"},
        {"LR", 3, "5"},        {"GF", 3, "6"},
        {"SJ", 3, "7"},        {"KZXMAQFHWMSGCSF", 3, "50.5"},
        {"QTF", 3, "8"},       {"KZXMAQFHWMSGCSF", 0, "50.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(Man->ReadContent(c.Code, c.Group), c.Value) << c.Code;
    // The total alone is divided: 1234.56 / 10000 = 0.123456.
    EXPECT_EQ(V("OrgTotal"), "0.123456");
}

// Takes away one precondition after another: group mode, the root node's data, the root node, and
// the module. Each call must return without writing a record.
TEST_P(CostsTest, GroupCostsNeedGroupModeAndTheSummary) {
    Man->UpdateGroupCosts(true);  // a unit project
    EXPECT_EQ(Table().GetRecordCount(), 0);
    UseProjectGroup();
    GroupModule->Root->Data = nullptr;
    Man->UpdateGroupCosts(true);
    GroupModule->Root.reset();
    Man->UpdateGroupCosts(true);
    Registry.Modules.clear();
    Man->UpdateGroupCosts(true);
    EXPECT_EQ(Table().GetRecordCount(), 0);
}

// Cost divided by size, with two decimals and the unit from JZGMDW: 1000000 / 3 gives 333333.33.
// The text is empty when either value is blank, or the size is zero, or the cost is no number; a
// negative cost is still divided.
TEST_P(CostsTest, UnitCostText) {
    Add({.Code = "JZGMDW", .Group = 2, .Content = "m2"});
    TBaseInfo* cost = Add({.Code = "ZZJ", .Group = 3});
    TBaseInfo* size = Add({.Code = "JZMJ", .Group = 2});
    const struct {
        const char* Cost;
        const char* Size;
        const char* Text;
    } cases[] = {
        {"1000000", "3", "333333.33元/m2"},
        {"1000000", "", ""},
        {"1000000", "0", ""},
        {"", "3", ""},
        {"abc", "3", ""},
        {"10", "4", "2.50元/m2"},
        {"-10", "3", "-3.33元/m2"},
    };
    for (const auto& c : cases) {
        cost->Content = c.Cost;
        cost->Save(2);
        size->Content = c.Size;
        size->Save(2);
        EXPECT_EQ(Man->GetUnitCostText(), c.Text) << c.Cost << "/" << c.Size;
    }
}

// 1000000 / 3 goes to JSJJZB and 1000000 / 10000 = 100 to GCJSJ, but only into records that exist.
// The JSJJZB record in group 2 shows that the code alone does not select the target.
TEST_P(CostsTest, IndicatorAndTenThousandItemsAreUpdatedOnlyWhenPresent) {
    Add({.Code = "ZZJ", .Group = 3, .Content = "1000000"});
    Add({.Code = "JZMJ", .Group = 2, .Content = "3"});
    Add({.Code = "JZGMDW", .Group = 2, .Content = "km"});
    Man->UpdateIndicatorItem();
    Man->UpdateTenThousandTotal();
    EXPECT_TRUE(FindAll(Table(), "JSJJZB").empty());  // never created
    EXPECT_TRUE(FindAll(Table(), "GCJSJ").empty());
    EXPECT_TRUE(Calls.empty());

    Add({.Code = "JSJJZB", .Group = 2, .Content = "other group"});
    Add({.Code = "JSJJZB", .Group = 1});
    Add({.Code = "GCJSJ", .Group = 1});
    Man->UpdateIndicatorItem();
    Man->UpdateTenThousandTotal();
    EXPECT_EQ(Man->ReadContent("JSJJZB", 1), "333333.33元/km");
    EXPECT_EQ(Man->ReadContent("JSJJZB", 2), "other group");
    EXPECT_EQ(Man->ReadContent("GCJSJ", 1), "100");
    // One refresh of the budget tree for each item written; the calls above, which found no item,
    // caused none.
    EXPECT_EQ(Calls, (Log{"budget.RefreshNodeByCode(JSJJZB)", "budget.RefreshNodeByCode(GCJSJ)"}));

    // Without the budget tree nothing is computed.
    Man->BudgetTreeMan.reset();
    // With this amount GCJSJ would become 2, so the 100 below shows that nothing was computed.
    FindAll(Table(), "ZZJ")[0]->Content = "20000";
    Man->UpdateTenThousandTotal();
    Man->UpdateTotals();
    EXPECT_EQ(Man->ReadContent("GCJSJ", 1), "100");
    EXPECT_TRUE(FindAll(Table(), "OrgTotal").empty());
}

// The first refresh has no price summary yet and fetches it; the second has one and only refreshes
// it. The calculation contents come after that in both, as they may read amounts from the summary.
TEST_P(CostsTest, RefreshCalcInfoFetchesThePriceSummaryOnceThenRefreshesIt) {
    FakePriceSumMod priceSum(Calls);
    priceSum.Tree.Amounts = {{"RGF", 12.5}};
    Registry.Modules.push_back(&priceSum);
    EXPECT_EQ(Man->GetPriceAmount("RGF"), 0);  // no summary yet
    Man->RefreshCalcInfo();
    Man->RefreshCalcInfo();
    EXPECT_EQ(Calls, (Log{"135.GetPriceSumTree", "calc.RefreshCalcContents",
                          "135.RefreshPriceSum()", "calc.RefreshCalcContents"}));
    EXPECT_EQ(Man->GetPriceAmount("RGF"), 12.5);
    EXPECT_EQ(Man->GetPriceAmount("NONE"), 0);

    Calls.clear();
    // Without the calculation tree the price summary is not refreshed either.
    Man->CalcTreeMan.reset();
    Man->RefreshCalcInfo();
    EXPECT_TRUE(Calls.empty());
}

// Two top items with three children between them make five entries, so parents and children are
// both collected.
TEST_P(CostsTest, FillCalcAmountsWalksEveryLevel) {
    FakeCostSumMod costSum(Calls);
    TCalcItem a("A", 1.5), a1("A1", 2), a2("A2", 0), b("B", 1e20), b1("B1", -3);
    TIoMemNode* na = costSum.Tree.Add(&a);
    na->AddChild(&a1);
    na->AddChild(&a2);
    costSum.Tree.Add(&b)->AddChild(&b1);

    TStrStrHashMap map;
    EXPECT_FALSE(Man->FillCalcAmounts(&map));  // no cost-summary module
    EXPECT_FALSE(Man->FillCalcAmounts(nullptr));
    Registry.Modules.push_back(&costSum);
    // The map is emptied before it is filled: the count of 5 leaves no room for this entry.
    map.PutValue("stale", "x");
    ASSERT_TRUE(Man->FillCalcAmounts(&map));
    // The cost data is fetched first and its node list refreshed before the walk.
    EXPECT_EQ(Calls, (Log{"150.GetCostData(0)", "150.RefreshNodeList"}));
    EXPECT_EQ(map.Count(), 5);
    EXPECT_EQ(map.GetValue("A"), "1.5");
    EXPECT_EQ(map.GetValue("A1"), "2");
    EXPECT_EQ(map.GetValue("A2"), "0");
    EXPECT_EQ(map.GetValue("B"), "1E20");
    EXPECT_EQ(map.GetValue("B1"), "-3");
    EXPECT_EQ(map.GetValue("stale"), "");

    // An error while reading gives false.
    costSum.Tree.OnRefresh = [](TCalcTree&) { throw std::runtime_error("cost tree broken"); };
    EXPECT_FALSE(Man->FillCalcAmounts(&map));
    // An int is no std::exception, so only a handler that catches everything turns this into
    // false.
    costSum.Tree.OnRefresh = [](TCalcTree&) { throw 42; };  // whatever the host raises
    EXPECT_FALSE(Man->FillCalcAmounts(&map));
    // The module is a local object and must leave the registry before it is destroyed.
    Registry.Modules.clear();
}

RECORDS_ON_BOTH_STORES(CostsTest);

}  // namespace
