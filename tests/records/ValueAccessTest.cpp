// Items and value access: reads with the signer fallback, writes with the row refreshes,
// the direct reads and writes, extra values, notifications and page forwarding.
#include "host/BaseInfo.h"
#include "tests/records/RecordsFixture.h"

using namespace recordstest;

namespace {

class ValueAccessTest : public RecordsTest {};

// One row of the fallback table: with the item "BZZT" holding Status, a read of Code must give
// Expected.
struct SignerCase {
    const char* Status;  // content of "BZZT"; nullptr: no such item
    const char* Code;
    const char* Expected;
};

// The compile status chooses which stored signer stands in for "DQBZR" or "DQFHR". Neither of
// those two codes is stored here, so an answer can come only through the fallback: with status
// "投标", "DQFHR" is answered from "TBSHR", giving "投审".
TEST_P(ValueAccessTest, SignerFallbackFollowsTheCompileStatus) {
    Add({.Code = "ZJZXBZR", .Group = 1, .Content = "底编"});
    Add({.Code = "SHR", .Group = 1, .Content = "底审"});
    Add({.Code = "ZBBZR", .Group = 1, .Content = "招编"});
    Add({.Code = "ZJGCS", .Group = 1, .Content = "招审"});
    Add({.Code = "BJY", .Group = 1, .Content = "投编"});
    Add({.Code = "TBSHR", .Group = 1, .Content = "投审"});
    TBaseInfo* status = Add({.Code = "BZZT", .Group = 1});
    // The last five rows must read as empty: no status, a status with a trailing blank, a code in
    // lower case, a code with a leading blank, and a code that is neither stored nor a signer.
    // Status and code are both matched exactly, without trimming or case folding.
    const SignerCase cases[] = {
        {"标底", "DQBZR", "底编"}, {"标底", "DQFHR", "底审"}, {"招标", "DQBZR", "招编"},
        {"招标", "DQFHR", "招审"}, {"投标", "DQBZR", "投编"}, {"投标", "DQFHR", "投审"},
        {"", "DQBZR", ""},         {"投标 ", "DQBZR", ""},    {"招标", "dqbzr", ""},
        {"招标", " DQBZR", ""},    {"招标", "YSMC", ""},
    };
    for (const SignerCase& c : cases) {
        status->Content = c.Status;
        status->Save(2);
        EXPECT_EQ(Man->GetValue(c.Code), c.Expected) << c.Status << " " << c.Code;
    }
    // The group is ignored by the fallback: the signer is found by code alone.
    status->Content = "投标";
    status->Save(2);
    EXPECT_EQ(Man->GetGroupValue("DQFHR", 5), "投审");
}

// The own item wins only while it has content. Once its content is cleared and saved it counts as
// absent, and status "招标" leads to "ZBBZR" again.
TEST_P(ValueAccessTest, StoredItemWinsOverTheFallback) {
    Add({.Code = "BZZT", .Group = 1, .Content = "招标"});
    Add({.Code = "ZBBZR", .Group = 1, .Content = "招编"});
    TBaseInfo* own = Add({.Code = "DQBZR", .Group = 1, .Content = "本人"});
    EXPECT_EQ(Man->GetValue("DQBZR"), "本人");
    own->Content.clear();
    own->Save(2);
    EXPECT_EQ(Man->GetValue("DQBZR"), "招编");
}

TEST_P(ValueAccessTest, WithoutTableReadsAreEmptyAndWritesFail) {
    Add({.Code = "YSMC", .Group = 1, .Content = "名称"});
    // The item was added before the table is taken away, so an empty answer proves that the reads
    // go through Table. The empty call log at the end shows that a write that fails refreshes no
    // tree.
    Man->Table = nullptr;
    EXPECT_EQ(Man->GetValue("YSMC"), "");
    EXPECT_EQ(Man->GetGroupValue("YSMC", 1), "");
    EXPECT_EQ(Man->ReadContent("YSMC", -1), "");
    EXPECT_FALSE(Man->SetValue("YSMC", "x"));
    EXPECT_FALSE(Man->SetGroupValue("YSMC", 1, "x"));
    Man->WriteContent("YSMC", "x", -1);
    EXPECT_TRUE(Calls.empty());
}

TEST_P(ValueAccessTest, SetValueRefreshesTheFourTreesThenTheTitle) {
    Add({.Code = "YSMC", .Group = 1, .Content = "旧"});
    // The listener writes into the same log as the fake trees, so the comparison below also fixes
    // the order between the row refreshes and the title. It records whether the sender is the
    // manager itself.
    Man->BudgetTreeMan->OnChanged = [this](TChangeSender sender) {
        Calls.push_back(sender == TChangeSender(Man.get()) ? "title(man)" : "title(other)");
    };
    EXPECT_TRUE(Man->SetValue("YSMC", "新名称"));
    EXPECT_EQ(Calls, (Log{"budget.RefreshNodeByCode(YSMC)", "attr.RefreshNodeByCode(YSMC)",
                          "calc.RefreshNodeByCode(YSMC)", "filing.RefreshNodeByCode(YSMC)",
                          "title(man)"}));
    EXPECT_EQ(Man->GetValue("YSMC"), "新名称");

    Calls.clear();
    EXPECT_TRUE(Man->SetGroupValue("JZMJ", 2, "12.5"));
    // Four row refreshes and one title call. "JZMJ" did not exist before, so the write also had to
    // create it, and the two reads below show that it went into group 2 and not into group 1.
    EXPECT_EQ(Calls.size(), 5u);
    EXPECT_EQ(Man->ReadContent("JZMJ", 2), "12.5");
    EXPECT_EQ(Man->ReadContent("JZMJ", 1), "");
}

// Group -1 means any group. The item of group 2 is added first on purpose: a lookup that preferred
// the lower group number would answer "二类地区" for -1 and fail here.
TEST_P(ValueAccessTest, ReadContentByCodeAndGroup) {
    Add({.Code = "DQLB", .Group = 2, .Content = "特征"});
    Add({.Code = "DQLB", .Group = 1, .Content = "二类地区"});
    EXPECT_EQ(Man->ReadContent("DQLB", 1), "二类地区");
    EXPECT_EQ(Man->ReadContent("DQLB", 2), "特征");
    EXPECT_EQ(Man->ReadContent("DQLB", -1), "特征");  // the first in table order
    EXPECT_EQ(Man->ReadContent("DQLB", 3), "");
    EXPECT_EQ(Man->ReadContent("dqlb", -1), "");  // codes are exact
}

TEST_P(ValueAccessTest, WriteContentCreatesOnceThenUpdates) {
    Man->WriteContent("XMJL", "张三", 1);
    Man->WriteContent("XMJL", "李四", 1);
    auto items = FindAll(Table(), "XMJL");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->Content, "李四");
    EXPECT_EQ(items[0]->GroupNo, 1);

    // With -1 there is no group to give a new item, so it is created in group 0.
    Man->WriteContent("NOGROUP", "v", -1);
    EXPECT_EQ(FindAll(Table(), "NOGROUP").at(0)->GroupNo, 0);

    // The whole table is counted instead of searching for a code, because an item made from a
    // blank code could be stored under some changed code and be missed.
    const size_t count = Snapshot(Table()).size();
    for (const char* blank : {"", "  ", "\t\r\n"}) Man->WriteContent(blank, "x", -1);
    EXPECT_EQ(Snapshot(Table()).size(), count);
}

// Quotes, SQL text, tabs and non-ASCII letters must stay plain parts of the code, both when it is
// written and when it is looked up. The last read differs only in one ASCII letter's case and must
// find nothing, even next to Chinese characters.
TEST_P(ValueAccessTest, HostileCodesAreStoredAsGiven) {
    for (const std::string code :
         {"O'Brien", "a\"b", "x'; DROP TABLE t; --", "tab\tcode", "混合Case"}) {
        Man->WriteContent(code, "v-" + code, 1);
        EXPECT_EQ(Man->ReadContent(code, 1), "v-" + code) << code;
        EXPECT_EQ(Man->GetValue(code), "v-" + code) << code;
    }
    EXPECT_EQ(Man->ReadContent("混合case", 1), "");
}

TEST_P(ValueAccessTest, WriteContentAndExtAndWriteExtValue) {
    Man->WriteContentAndExt("BD", "第一标段", "第一标段\\第二标段");
    auto bd = FindAll(Table(), "BD");
    ASSERT_EQ(bd.size(), 1u);
    EXPECT_EQ(bd[0]->Content, "第一标段");
    EXPECT_EQ(bd[0]->ExtValue, "第一标段\\第二标段");
    // The second write must change the existing record in place: bd was collected before it, and
    // its pointer is read again below to see the new values.
    Man->WriteContentAndExt("BD", "第二标段", "x\\y");
    EXPECT_EQ(FindAll(Table(), "BD").size(), 1u);
    EXPECT_EQ(bd[0]->Content, "第二标段");
    EXPECT_EQ(bd[0]->ExtValue, "x\\y");

    TBaseInfo* list = Add({.Code = "WJQDK", .Group = 1, .Content = "库A"});
    // Writing the extension value leaves the content of an existing item alone. For a code not
    // stored yet, as with "WJDEK" below, it creates the item.
    Man->WriteExtValue("WJQDK", "库A\\库B");
    EXPECT_EQ(list->ExtValue, "库A\\库B");
    EXPECT_EQ(list->Content, "库A");
    Man->WriteExtValue("WJDEK", "定额A");
    ASSERT_EQ(FindAll(Table(), "WJDEK").size(), 1u);
    EXPECT_EQ(FindAll(Table(), "WJDEK")[0]->ExtValue, "定额A");
}

TEST_P(ValueAccessTest, FindExtraValueCreatesOnlyWhenAsked) {
    EXPECT_EQ(Man->FindExtraValue("CE3B9C97FB9D483E", false, false), nullptr);
    // The last argument allows creation. Later lookups must return this same object, so a caller
    // may keep the pointer, fill in Value and save it.
    TExtraValue* created = Man->FindExtraValue("CE3B9C97FB9D483E", false, true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Key, "CE3B9C97FB9D483E");
    created->Value = "2";
    created->Save(2);
    EXPECT_EQ(Man->FindExtraValue("CE3B9C97FB9D483E", false, false), created);
    // No project group, blank keys, no owner: none.
    EXPECT_EQ(Man->FindExtraValue("CE3B9C97FB9D483E", true, true), nullptr);
    // Creation is allowed in this call and in the ones around it, so null means that the manager
    // refused to create, not merely that the key was not found.
    EXPECT_EQ(Man->FindExtraValue("  ", false, true), nullptr);
    TInfoMan orphan(nullptr);
    EXPECT_EQ(orphan.FindExtraValue("K", false, true), nullptr);
}

TEST_P(ValueAccessTest, NotificationsReachTheirListeners) {
    std::vector<std::string> seen;
    // The sender handed on is the owner module, not the manager that was asked to notify.
    Owner.OnInfoChanged = [&](TIntfMod* sender, const std::string& code,
                              const std::string& previous, const std::string& current) {
        seen.push_back((sender == &Owner ? "owner:" : "other:") + code + ":" + previous + ":" +
                       current);
    };
    Man->NotifyInfoChanged("DQLB", "一类地区", "二类地区");
    EXPECT_EQ(seen, (std::vector<std::string>{"owner:DQLB:一类地区:二类地区"}));
    // Without a listener nothing happens.
    Owner.OnInfoChanged = nullptr;
    Man->NotifyInfoChanged("DQLB", "a", "b");
    Man->NotifyBudgetChanged();
    EXPECT_EQ(seen.size(), 1u);
}

TEST_P(ValueAccessTest, CommandsGoToTheTreeOfTheShownPage) {
    // Pages 0, 2, 3 and 6 forward to the budget, attribute, calculation and filing tree; 1, 4, 5
    // and 7 forward nothing. Eight rounds of three commands therefore leave only twelve entries.
    // The child flag is set for odd pages, so it shows up only at page 3, the calculation tree.
    for (int page = 0; page <= 7; ++page) {
        Man->AddNode(page, page % 2 == 1);
        Man->Template(page, true);
        Man->Template(page, false);
    }
    EXPECT_EQ(Calls, (Log{"budget.AddNode", "budget.ApplyTemplate", "budget.SaveTemplate",
                          "attr.AddNode", "attr.ApplyTemplate", "attr.SaveTemplate",
                          "calc.AddNode(child)", "calc.ApplyTemplate", "calc.SaveTemplate",
                          "filing.AddNode", "filing.ApplyTemplate", "filing.SaveTemplate"}));
    Calls.clear();
    Man->DeleteFocused(6);
    Man->MoveUp(2);
    Man->MoveDown(3);
    Man->SetTemplateMode(0, true);
    Man->ShowCodeColumn(6, false);
    // These three name pages without a tree and must leave no entry in the log. ApplyCurrentIndex
    // takes no page and goes to the technical norm manager.
    Man->MoveUp(1);
    Man->MoveDown(4);
    Man->DeleteFocused(5);
    Man->ApplyCurrentIndex("1.05");
    EXPECT_EQ(Calls, (Log{"filing.DeleteFocused", "attr.MoveUp", "calc.MoveDown",
                          "budget.SetTemplateMode(on)", "filing.ShowCodeColumn(off)",
                          "technorm.ApplyIndexToAll(1.05)"}));
}

TEST(InfoManCreation, FactoriesAreCalledInOrderAndMissingOnesLeaveMembersAbsent) {
    Log order;
    InfoManFactories f;
    f.CreateTreeMan = [&](TInfoMan&) -> std::unique_ptr<InfoTreeManIntf> {
        order.push_back("tree");
        return std::make_unique<FakeTreeMan>("t", 0, order);
    };
    f.CreateTechNormMan = [&](TInfoMan&) -> std::unique_ptr<TechNormManIntf> {
        order.push_back("technorm");
        return std::make_unique<FakeTechNormMan>(order);
    };
    {
        TInfoMan man(nullptr, f);
        // One factory makes all four trees, and the technical norm manager is made between the
        // third and the fourth. A change in the order of creation shows up here.
        EXPECT_EQ(order, (Log{"tree", "tree", "tree", "technorm", "tree"}));
    }
    // Without factories the members stay null, so reads and forwarded commands have to check for
    // that: GetValue answers with an empty text and AddNode returns.
    TInfoMan bare(nullptr);
    EXPECT_EQ(bare.BudgetTreeMan, nullptr);
    EXPECT_EQ(bare.TechNormMan, nullptr);
    EXPECT_EQ(bare.GetValue("YSMC"), "");
    bare.AddNode(0, false);  // nothing to forward to
}

RECORDS_ON_BOTH_STORES(ValueAccessTest);

}  // namespace
