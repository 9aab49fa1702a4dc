/*
 * Checks what one StoreEdit of a budget item sets off. Fake modules and callbacks write into the
 * one list Calls, so the tests can compare which calls were made and in what order. The first test
 * runs codes and values through a table of expected calls; the second makes saves fail, by
 * database triggers or a deleted row, and checks that nothing is left behind; the third covers an
 * item whose value belongs to the project group.
 */
#include "host/HostError.h"
#include "tests/records/RecordsFixture.h"

using namespace recordstest;

namespace {

using testsupport::FakeCoefficientMod;
using testsupport::FakePriceSumMod;

class ItemReactionsTest : public RecordsTest {};

// What one finished edit of a budget item starts in the host modules, by its code: exact
// codes are case-sensitive and untrimmed, the fee items refresh the costs only when their
// content changed outside a project group.
TEST_P(ItemReactionsTest, EditedItemsStartTheReactionsOfTheirCode) {
    FakeCostSumMod costSum(Calls);
    FakeCoefficientMod coefficient(Calls);
    FakePriceSumMod priceSum(Calls);
    FakeBillMod bill(Calls);
    Registry.Modules = {&costSum, &priceSum, &bill};
    Man->Module150 = &costSum;
    Man->Module140 = &coefficient;
    // A sender other than the budget tree's manager is logged under another text, so it fails the
    // comparison.
    Man->BudgetTreeMan->OnChanged = [this](TChangeSender sender) {
        Calls.push_back(sender == TChangeSender(Man->BudgetTreeMan.get()) ? "OnChanged"
                                                                          : "OnChanged(other)");
    };
    Owner.OnInfoChanged = [this](TIntfMod*, const std::string& code, const std::string& previous,
                                 const std::string& current) {
        Calls.push_back("info(" + code + "," + previous + "," + current + ")");
    };
    const Log prices = {"135.PriceItemChanged", "120.RecalculateAll(,true,0)"};
    Add({.Code = "JSJJZB", .Group = 1});
    const std::string indicator = "budget.RefreshNodeByCode(JSJJZB)";
    struct Case {
        std::string Code;
        bool GroupMode;
        std::string Old, New;
        Log Expected;
        int LastChange;
    };
    // Near misses fix the rules. WJCSJJYJ from 2 to 2 still calls FeeItemChanged but not
    // RefreshCosts, as the content is equal. GLJXBBFYXS with abc, which is no number, gives the
    // coefficient 1. DQLB makes an info call in group mode alone, and there LastChange stays 0. A
    // trailing space keeps JLJDGL25 from changing prices, while jzmj with spaces around it still
    // refreshes the indicator; ZZJX shows that the start of a code is not enough.
    const Case cases[] = {
        {"WJFBJJYJ",
         false,
         "1",
         "2",
         {"150.FeeItemChanged(true)", "150.RefreshCosts", "OnChanged", "info(WJFBJJYJ,1,2)"},
         -2},
        {"WJCSJJYJ",
         false,
         "2",
         "2",
         {"150.FeeItemChanged(true)", "OnChanged", "info(WJCSJJYJ,2,2)"},
         0},
        {"WJCSJJYJ",
         true,
         "1",
         "2",
         {"150.FeeItemChanged(true)", "OnChanged", "info(WJCSJJYJ,1,2)"},
         0},
        {" wjfbjjyj", false, "1", "2", {"OnChanged", "info( wjfbjjyj,1,2)"}, 0},
        {"GLJXBBFYXS",
         false,
         "1",
         "1.5",
         {"140.SetCoefficient(1.500000)", "OnChanged", "info(GLJXBBFYXS,1,1.5)"},
         0},
        {"GLJXBBFYXS",
         false,
         "1",
         "abc",
         {"140.SetCoefficient(1.000000)", "OnChanged", "info(GLJXBBFYXS,1,abc)"},
         0},
        {"DQLB",
         false,
         "一类地区",
         "二类地区",
         {"OnChanged", "150.SetRegionText(二类地区)", "120.SetRegionClass(2)", prices[0],
          prices[1]},
         -2},
        {"DQLB",
         true,
         "一类地区",
         "二类地区",
         {"OnChanged", "150.SetRegionText(二类地区)", "info(DQLB,一类地区,二类地区)", prices[0],
          prices[1]},
         0},
        {"dqlb", false, "一类地区", "二类地区", {"OnChanged", "info(dqlb,一类地区,二类地区)"}, 0},
        {"JLJDGL25", false, "a", "b", {"OnChanged", "info(JLJDGL25,a,b)", prices[0], prices[1]}, 0},
        {"JLJDGL25 ", false, "a", "b", {"OnChanged", "info(JLJDGL25 ,a,b)"}, 0},
        // The indicator item follows the building size and the total, compared folded.
        {" jzmj ", false, "a", "b", {"OnChanged", "info( jzmj ,a,b)", indicator}, 0},
        {"zzj", false, "a", "b", {"OnChanged", "info(zzj,a,b)", indicator}, 0},
        {"ZZJX", false, "a", "b", {"OnChanged", "info(ZZJX,a,b)"}, 0},
    };
    for (const Case& c : cases) {
        Calls.clear();
        // Reset, so that a value of -2 can come from this case's edit alone.
        Registry.LastChange = 0;
        Man->GroupMode = c.GroupMode;
        // The record enters the table with the new content already, and the old value is put into
        // the copy alone; StoreEdit works from the two and needs no earlier save of the old one.
        TBaseInfo* record = Add({.Code = c.Code, .Group = 1, .Content = c.New});
        TBaseInfo before;
        before.Assign(*record);
        before.Content = c.Old;
        ASSERT_TRUE(Man->StoreEdit(*Man->BudgetTreeMan, *record, &before)) << c.Code;
        EXPECT_EQ(Calls, c.Expected) << c.Code << (c.GroupMode ? " in a project group" : "");
        EXPECT_EQ(Registry.LastChange, c.LastChange) << c.Code;
        // Codes recur among the cases, so the record goes before the next one with the same code
        // is added.
        Table().DeleteObject(record, 0);
    }
    Registry.Modules.clear();
}

// A save the document refuses, or finds the row gone for, runs no reaction after it, leaves
// the record and the document as they were and leaves no step to undo; a record made for
// the edit leaves the table.
TEST_P(ItemReactionsTest, AFailedSaveRunsNoReactionAfterItAndLeavesTheRecordAsItWas) {
    FakeCostSumMod costSum(Calls);
    Registry.Modules = {&costSum};
    Man->Module150 = &costSum;
    Man->BudgetTreeMan->OnChanged = [this](TChangeSender) { Calls.push_back("OnChanged"); };
    Owner.OnInfoChanged = [this](TIntfMod*, const std::string& code, const std::string&,
                                 const std::string&) { Calls.push_back("info(" + code + ")"); };
    Add({.Code = "WJFBJJYJ", .Group = 1, .Content = "1", .Id = "fee"});
    // The store refuses the content "refused", as a trigger of the document does.
    Docs.RunSql(DocumentName,
                OnServer()
                    ? "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                      "IF NEW.Content = 'refused' THEN RAISE EXCEPTION 'refused'; END IF; "
                      "RETURN NEW; END $$;"
                      "CREATE TRIGGER refuse BEFORE INSERT OR UPDATE ON BaseInfo "
                      "FOR EACH ROW EXECUTE FUNCTION refuse()"
                    : "CREATE TRIGGER refuse_insert BEFORE INSERT ON BaseInfo "
                      "WHEN NEW.Content = 'refused' BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                      "CREATE TRIGGER refuse_update BEFORE UPDATE ON BaseInfo "
                      "WHEN NEW.Content = 'refused' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    struct Case {
        const char* What;
        bool NewRecord;
        std::string Content;
        bool RowGone;  // another program removed the row: the save finds nothing to change
    };
    // The missing row comes last: its case deletes the fee row from the document, and the first
    // case needs that row there for the trigger to refuse its update.
    const Case cases[] = {
        {"a change the store refuses", false, "refused", false},
        {"a new record the store refuses", true, "refused", false},
        {"a change of a row another program removed", false, "2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Calls.clear();
        if (c.RowGone) Docs.RunSql(DocumentName, "DELETE FROM BaseInfo WHERE ID = 'fee'");
        // Taken after the row is deleted and before NewObject, so the expected state lacks that
        // row in the store, still has it in memory and excludes the new record.
        const auto table = FullSnapshot(Table());
        const auto stored =
            Docs.ReadRows(DocumentName, "SELECT ID, Content FROM BaseInfo ORDER BY ID");
        TBaseInfo* record = c.NewRecord ? dynamic_cast<TBaseInfo*>(Table().NewObject(""))
                                        : FindAll(Table(), "WJFBJJYJ").front();
        TBaseInfo before;
        before.Assign(*record);
        if (c.NewRecord) {
            record->ID = "new";
            record->Code = "WJFBJJYJ";
            record->GroupNo = 1;
            record->SEQ = 2;
        }
        record->Content = c.Content;
        // A new record has no earlier state, so StoreEdit gets null.
        const TBaseInfo* was = c.NewRecord ? nullptr : &before;
        // The two failures are reported differently: a missing row by false, a refusal of the
        // store by EHostError.
        if (c.RowGone)
            EXPECT_FALSE(Man->StoreEdit(*Man->BudgetTreeMan, *record, was));
        else
            EXPECT_THROW(Man->StoreEdit(*Man->BudgetTreeMan, *record, was), EHostError);

        // FeeItemChanged runs before the save, so a failed change has already sent it; the new
        // record has the same code but sends nothing.
        EXPECT_EQ(Calls, c.NewRecord ? Log{} : Log{"150.FeeItemChanged(true)"})
            << "only the reactions before the save";
        EXPECT_EQ(FullSnapshot(Table()), table);
        // The refused new record is out of the table, but its object still exists and can be
        // asked.
        EXPECT_EQ(c.NewRecord, record->Detached());
        EXPECT_EQ(Docs.ReadRows(DocumentName, "SELECT ID, Content FROM BaseInfo ORDER BY ID"),
                  stored);
        EXPECT_FALSE(Man->Journal.CanUndo());
    }
    Registry.Modules.clear();
}

// The region class of a unit project in a project group is the group's: not edited here.
TEST_P(ItemReactionsTest, RegionClassFollowsTheProjectGroupOfAUnitProject) {
    EXPECT_FALSE(Man->ItemFollowsGroup("DQLB")) << "no project group";
    TDocRegistry groupRegistry;
    Registry.GroupRegistry = &groupRegistry;
    // Here the code is compared without regard to case or outer spaces, unlike the edit reactions,
    // where dqlb does not act as DQLB.
    for (const char* code : {"DQLB", " dqlb "}) EXPECT_TRUE(Man->ItemFollowsGroup(code)) << code;
    EXPECT_FALSE(Man->ItemFollowsGroup("GCLX"));
    // With GroupMode set the document is the group itself, so the answer is false although the
    // group registry is still set.
    Man->GroupMode = true;
    EXPECT_FALSE(Man->ItemFollowsGroup("DQLB")) << "the group itself";
    // Cleared because it points at a local of this test.
    Registry.GroupRegistry = nullptr;
}

RECORDS_ON_BOTH_STORES(ItemReactionsTest);

}  // namespace
