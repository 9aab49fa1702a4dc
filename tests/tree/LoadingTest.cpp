// Loading the items into the trees, the row mappings and the write-back of finished edits
// with the follow-ups of particular item codes, driven through the grid's user actions.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "host/HostError.h"
#include "host/Utils.h"
#include "records/TemplateFile.h"
#include "tests/tree/TreeFixture.h"

namespace treetest {
namespace {

using LoadingTest = TreeTest;

// Rows come out by SEQ, not in the order given: A (1) stands before B (2) though B is listed
// first, and A1 before A2. An item hangs under a parent of its own group, so X, in group 2 under
// the group 1 item a, appears in neither tree.
TEST_F(LoadingTest, LevelsInSequenceOrderWithHiddenAndForeignItemsLeftOut) {
    Load({
        {.Code = "B", .GroupNo = 1, .ID = "b", .SEQ = 2},
        {.Code = "A", .GroupNo = 1, .ID = "a", .SEQ = 1},
        {.Code = "A2", .GroupNo = 1, .ID = "a2", .PARENTID = "a", .SEQ = 2},
        {.Code = "A1", .GroupNo = 1, .ID = "a1", .PARENTID = "a", .SEQ = 1},
        {.Code = "H", .GroupNo = 1, .ID = "h", .SEQ = 0},  // hidden with its child
        {.Code = "HC", .GroupNo = 1, .ID = "hc", .PARENTID = "h", .SEQ = 1},
        {.Code = "X", .GroupNo = 2, .ID = "x", .PARENTID = "a", .SEQ = 3},  // other group
        {.Code = "P", .GroupNo = 2, .ID = "p", .SEQ = 1},
        {.Code = "C", .GroupNo = 3, .ID = "c", .SEQ = 1},
    });
    // SEQ 0 hides H, and HC goes with it although its own SEQ is 1; it does not move up to the top
    // level.
    EXPECT_EQ(Shape(BudgetTree), "A(A1,A2) B");
    EXPECT_EQ(Shape(AttrTree), "P");
    EXPECT_EQ(Shape(CalcTree), "C");
    EXPECT_TRUE(BudgetTree->item(0)->expanded());
    // The row refers to the table's own record, not to a copy. Other tests rely on this when they
    // change an item through NodeRecord.
    EXPECT_EQ(NodeRecord(BudgetTree->item(0)), Find("A"));
}

TEST_F(LoadingTest, RowsShowTheFieldsInTheirColumns) {
    const TItemRow item{.Code = "K",
                        .Content = "内容",
                        .Name = "名称",
                        .SEQ = 3,
                        .Kind = 2,
                        .ExtValue = "x\\y",
                        .Unit = "m",
                        .RECORDID = "Record4",
                        .Flag = 5};
    // The same item goes into groups 1 and 3, so both column layouts are checked against one set
    // of values.
    TItemRow calc = item;
    calc.GroupNo = 3;
    Load({item, calc});
    struct Case {
        TTreeList* tree;
        int recordIdColumn, flagColumn;
    };
    // The calculation tree has an extra column at 11, which moves the record ID from 11 to 12 and
    // the flag from 12 to 13. The columns before it keep their numbers.
    for (const Case& c : {Case{BudgetTree, 11, 12}, Case{CalcTree, 12, 13}}) {
        TTreeListNode* n = c.tree->item(0);
        ASSERT_NE(n, nullptr);
        // The sequence cell holds an integer value, not text, so it is compared as a cell value.
        EXPECT_EQ(n->value(0), platform::TCellValue{int64_t{3}});
        EXPECT_EQ(n->text(1), "名称");
        EXPECT_EQ(n->text(2), "内容");
        EXPECT_EQ(n->text(3), "x\\y");
        EXPECT_EQ(n->text(5), "2");
        EXPECT_EQ(n->text(7), "内容");
        EXPECT_EQ(n->text(8), "m");
        EXPECT_EQ(n->text(9), "K");
        EXPECT_EQ(n->text(c.recordIdColumn), "Record4");
        EXPECT_EQ(n->text(c.flagColumn), "5");
    }
}

// The filing tree picks its items by RECORDID and takes no notice of group or SEQ: F7 is shown
// with group 0 and SEQ 0. N has no RECORDID and xRecord5 does not begin with Record, so both stay
// out.
TEST_F(LoadingTest, FilingTreeInNumericOrderOfTheRecordNumber) {
    Load({
        {.Code = "F12", .GroupNo = 1, .SEQ = 1, .RECORDID = "Record12"},
        {.Code = "F2", .GroupNo = 2, .SEQ = 1, .RECORDID = "Record2"},
        {.Code = "FX", .GroupNo = 0, .SEQ = 0, .RECORDID = "xRecord5"},
        {.Code = "F7", .GroupNo = 0, .SEQ = 0, .RECORDID = "Record7"},
        {.Code = "N", .GroupNo = 1, .SEQ = 2},
    });
    // Compared as text, Record12 would come before Record2; by number the order is 2, 7, 12.
    EXPECT_EQ(Shape(FilingTree), "F2 F7 F12");
    EXPECT_EQ(Shape(FilingTree, 0), "2 7 12");
    // The filing tree's index answers for its codes.
    Find("F7")->Content = "新";
    EXPECT_TRUE(Filing().RefreshNodeByCode("F7"));
    EXPECT_EQ(FilingTree->item(1)->text(7), "新");
}

TEST_F(LoadingTest, FilingIndexGoesWithTheRowsOfAnEmptyTable) {
    Load({{.Code = "F1", .GroupNo = 0, .SEQ = 0, .RECORDID = "Record1"}});
    // Shows that the index knew F1 before the delete, so the last check cannot pass for want of an
    // entry.
    ASSERT_TRUE(Filing().RefreshNodeByCode("F1"));
    Table().DeleteObject(Find("F1"), 0);
    ASSERT_EQ(Table().GetRecordCount(), 0);
    // The reload has to empty the index even though the table has no record left to walk through;
    // an entry kept would lead to a row that is gone.
    Filing().Reload();
    EXPECT_EQ(FilingTree->count(), 0);
    EXPECT_FALSE(Filing().RefreshNodeByCode("F1"));
}

TEST_F(LoadingTest, RefreshByCodeUsesTheFirstRowOfACode) {
    Load({
        {.Code = "D", .Content = "1", .ID = "d1", .SEQ = 1},
        {.Code = "D", .Content = "2", .ID = "d2", .SEQ = 2},
    });
    EXPECT_EQ(Shape(BudgetTree), "D D");
    // Both records change without the tree knowing, and a refresh copies a record to its row. The
    // row texts therefore tell which of the two was found: row 0 takes 一, row 1 keeps the 2 it was
    // loaded with.
    NodeRecord(BudgetTree->item(0))->Content = "一";
    NodeRecord(BudgetTree->item(1))->Content = "二";
    EXPECT_TRUE(Budget().RefreshNodeByCode("D"));
    EXPECT_EQ(BudgetTree->item(0)->text(7), "一");
    EXPECT_EQ(BudgetTree->item(1)->text(7), "2");
    EXPECT_FALSE(Budget().RefreshNodeByCode(" "));
    EXPECT_FALSE(Budget().RefreshNodeByCode("NONE"));
    EXPECT_FALSE(Budget().RefreshNodeByCode(" D"));  // looked up as given
}

TEST_F(LoadingTest, TheFilingTreeTooRefreshesTheFirstRowOfACode) {
    Load({
        {.Code = "F", .Content = "3", .GroupNo = 0, .SEQ = 0, .RECORDID = "Record3"},
        {.Code = "F", .Content = "1", .GroupNo = 0, .SEQ = 0, .RECORDID = "Record1"},
        {.Code = "F", .Content = "2", .GroupNo = 0, .SEQ = 0, .RECORDID = "Record2"},
    });
    // The table holds the items as 3, 1, 2 and the rows stand as 1, 2, 3, so the first by either
    // order is a different row and the checks below can tell them apart.
    ASSERT_EQ(Shape(FilingTree, 0), "1 2 3");
    for (int i = 0; i < 3; ++i) NodeRecord(FilingTree->item(i))->Content = "新";
    EXPECT_TRUE(Filing().RefreshNodeByCode("F"));
    // The first row loaded is the first in the record numbers' order, not in the table's.
    EXPECT_EQ(FilingTree->item(0)->text(7), "新");
    EXPECT_EQ(FilingTree->item(1)->text(7), "2");
    EXPECT_EQ(FilingTree->item(2)->text(7), "3");
}

TEST_F(LoadingTest, TypedContentIsTrimmedStoredAndReported) {
    Load({{.Code = "YSMC", .Content = "旧", .SEQ = 1, .Kind = 1}});
    TypeContent(BudgetTree, BudgetTree->item(0), "  新名称 ");
    // The fields are Content, SEQ, PARENTID, GroupNo, Kind and Flag; of these, the edit changes
    // the content alone.
    EXPECT_EQ(Stored("YSMC"), (std::vector<std::string>{"新名称|1|-1|1|1|0"}));
    EXPECT_EQ(BudgetTree->item(0)->text(7), "新名称");
    EXPECT_EQ(Calls, (CallLog{"OnChanged", "OnInfoChanged(YSMC,旧,新名称)"}));
}

TEST_F(LoadingTest, UntypedEditsOfPlainAndPickItemsWriteNothing) {
    struct Case {
        int kind;
        bool written;
    };
    // The content has blanks around it so that a write can be seen: storing trims " q " to "q". An
    // editor closed untouched leaves kinds 1 and 2 alone, while kinds 0 and 3 are written even so.
    for (const Case c : {Case{1, false}, Case{2, false}, Case{0, true}, Case{3, true}}) {
        SCOPED_TRACE(c.kind);
        // Calls belongs to the fixture and outlives each Load, so a call logged for one kind would
        // otherwise count for the next.
        Calls.clear();
        Load({{.Code = "Q", .Content = " q ", .SEQ = 1, .Kind = c.kind, .ExtValue = "a\\b"}});
        BudgetTree->clickCell(BudgetTree->item(0), InfoColumn::Content);
        ASSERT_TRUE(BudgetTree->editing());
        BudgetTree->closeEditor();
        EXPECT_EQ(Called("OnInfoChanged(Q, q ,q)"), c.written);
        EXPECT_EQ(Find("Q")->Content, c.written ? "q" : " q ");
    }
}

TEST_F(LoadingTest, ChosenRegionClassReachesTheDependentModulesInOrder) {
    Load({
        RegionItem("一类地区\\二类地区\\三类地区"),
        {.Code = "GLCCSBZ", .GroupNo = 2, .SEQ = 1, .ExtValue = "A一类地区\\B二类地区"},
    });
    TTreeListNode* row = BudgetTree->item(0);
    BudgetTree->clickCell(row, InfoColumn::Content);
    // A click on the content cell of a kind 2 item opens the editor of the Pick column; for date
    // items it is the Date column.
    ASSERT_EQ(BudgetTree->editorColumn()->index(), InfoColumn::Pick);
    EXPECT_EQ(BudgetTree->editorColumn()->pickItems,
              (std::vector<std::string>{"一类地区", "二类地区", "三类地区"}));
    // This is the second entry of the choices, which are split at the backslash, so the modules
    // 120 and 122 are given class 2.
    BudgetTree->choosePickEntry("二类地区");
    BudgetTree->pressKey(13);
    EXPECT_EQ(Find("DQLB")->Content, "二类地区");
    // Comparing the whole list fixes the order as well: the recalculation comes last, after the
    // modules have the new class.
    EXPECT_EQ(Calls, (CallLog{"OnChanged", "150.SetRegionText(二类地区)", "120.SetRegionClass(2)",
                              "122.SetRegionClass(2)", "135.PriceItemChanged",
                              "120.RecalculateAll(,true,0)"}));
    EXPECT_EQ(Registry.LastChange, -2);
    // The toll standard of the characteristics follows, on the row only.
    EXPECT_EQ(Row(AttrTree, "GLCCSBZ")->text(7), "B二类地区");
}

TEST_F(LoadingTest, PickListClosedWithoutAChoiceWritesNothing) {
    Load({RegionItem()});
    BudgetTree->clickCell(BudgetTree->item(0), InfoColumn::Content);
    BudgetTree->dropDown();
    // False closes the list without taking an entry, and the Enter (13) after it ends an edit in
    // which nothing was chosen.
    BudgetTree->closeUp(false);
    BudgetTree->pressKey(13);
    BudgetTree->clickCell(BudgetTree->item(0), InfoColumn::Content);
    BudgetTree->choosePickEntry("一类地区");  // the value it has already
    BudgetTree->pressKey(13);
    EXPECT_TRUE(Calls.empty());
}

TEST_F(LoadingTest, FeeItemsNotifyTheCostSummary) {
    Load({{.Code = "WJFBJJYJ", .Content = "1", .SEQ = 1, .Kind = 1}});
    // Typed, but the content ends up as it was.
    BudgetTree->clickCell(BudgetTree->item(0), InfoColumn::Content);
    // The 2 is added to the 1, and key 8, Backspace, takes it off again: 1, 12, 1.
    BudgetTree->typeText("2");
    BudgetTree->pressKey(8);
    BudgetTree->closeEditor();
    // Typing alone makes this an edit, so the handlers are told even with equal old and new texts.
    // RefreshCosts is missing because it needs a content that really differs, as in the change
    // from 1 to 2 below.
    EXPECT_EQ(Calls,
              (CallLog{"150.FeeItemChanged(true)", "OnChanged", "OnInfoChanged(WJFBJJYJ,1,1)"}));
    Calls.clear();
    TypeContent(BudgetTree, BudgetTree->item(0), "2");
    EXPECT_EQ(Calls, (CallLog{"150.FeeItemChanged(true)", "150.RefreshCosts", "OnChanged",
                              "OnInfoChanged(WJFBJJYJ,1,2)"}));
    EXPECT_EQ(Registry.LastChange, -2);
}

TEST_F(LoadingTest, CoefficientItemPassesItsNumber) {
    Load({{.Code = "GLJXBBFYXS", .Content = "1", .SEQ = 1, .Kind = 1}});
    // The module gets the content as a number: 1.5 arrives as 1.500000, and text that is no
    // number, such as abc, arrives as 1.
    TypeContent(BudgetTree, BudgetTree->item(0), "1.5");
    TypeContent(BudgetTree, BudgetTree->item(0), "abc");
    EXPECT_TRUE(Called("140.SetCoefficient(1.500000)"));
    EXPECT_TRUE(Called("140.SetCoefficient(1.000000)"));
}

TEST_F(LoadingTest, DateItemTakesTheConfirmedCalendarDate) {
    Load({{.Code = "BZRQ", .Content = "", .SEQ = 1, .Kind = 4}});
    BudgetTree->clickCell(BudgetTree->item(0), InfoColumn::Content);
    ASSERT_EQ(BudgetTree->editorColumn()->index(), InfoColumn::Date);
    BudgetTree->dropDown();
    Calendar->setDate(std::chrono::year_month_day{std::chrono::year{2009}, std::chrono::August,
                                                  std::chrono::day{1}});
    // The window's confirm button: the panel's click with the calendar, then close the editor.
    auto* panel = dynamic_cast<components::TAsPanel*>(CalendarPanel);
    // Opening the date editor must have hooked up the panel by now, since the handler is called
    // directly below.
    ASSERT_TRUE(panel->OnClick);
    panel->OnClick(Calendar);
    BudgetTree->closeEditor();
    // Month and day are padded to two digits, so August 1 is stored as 08月01日.
    EXPECT_EQ(Stored("BZRQ"), (std::vector<std::string>{"2009年08月01日|1|-1|1|4|0"}));
    // Any other sender is no calendar.
    BudgetTree->clickCell(BudgetTree->item(0), InfoColumn::Content);
    panel->OnClick(panel);
    BudgetTree->closeEditor();
    EXPECT_EQ(Find("BZRQ")->Content, "2009年08月01日");
}

TEST_F(LoadingTest, NewRowsGetRecordsWithParentSequenceGroupAndKind) {
    Load({{.Code = "A", .ID = "a", .SEQ = 1}});
    // The code is typed into this column, and entering it is what gives a new row its record.
    Budget().ShowCodeColumn(true);
    Budget().AddNode(false);
    TTreeListNode* top = BudgetTree->item(1);
    BudgetTree->focusCell(top, InfoColumn::Code);
    BudgetTree->showEditor();
    BudgetTree->setEditText("NEW");
    BudgetTree->pressKey(13);
    TBaseInfo* record = NodeRecord(top);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->ID.empty());
    // SEQ 2 follows A's 1, parent -1 stands for the top level, group 1 is the one the tree is
    // bound to, and the kind starts at 1.
    EXPECT_EQ(Stored("NEW"), (std::vector<std::string>{"|2|-1|1|1|0"}));

    // AddNode(true) puts the new row under the focused one, so the intended parent is focused
    // first.
    BudgetTree->setFocusedNode(top);
    Budget().AddNode(true);
    ASSERT_EQ(top->count(), 1);
    TTreeListNode* child = top->item(0);
    BudgetTree->focusCell(child, InfoColumn::Code);
    BudgetTree->showEditor();
    BudgetTree->setEditText("KID");
    BudgetTree->pressKey(13);
    // The sequence counts within the parent, so a first child gets 1 again, and PARENTID is the ID
    // given to the parent's new record.
    EXPECT_EQ(Stored("KID"), (std::vector<std::string>{"|1|" + record->ID + "|1|1|0"}));
    // Both come back in their places.
    Budget().Reload();
    EXPECT_EQ(Shape(BudgetTree), "A NEW(KID)");
}

// An edit the document refuses to store reaches the caller and starts nothing after the
// save: the item, its row and the document stay as they were, and a new row stays without
// record. Once the document takes them, the same edits are stored.
TEST_F(LoadingTest, ARefusedSaveLeavesTheItemAndItsRowAsStored) {
    Load({RegionItem()});
    sqlite3* other = nullptr;
    // A second connection to the file Load has opened: the refusal comes from the database itself,
    // as it would in real use.
    ASSERT_EQ(sqlite3_open(Dir.File("Unit.db").c_str(), &other), SQLITE_OK);
    const auto run = [other](const char* sql) {
        return sqlite3_exec(other, sql, nullptr, nullptr, nullptr);
    };
    // Each trigger aborts its statement for one value, the content 二类地区 or the code NEW, so other
    // writes to the table still go through.
    ASSERT_EQ(run("CREATE TRIGGER refuse_change BEFORE UPDATE ON BaseInfo "
                  "WHEN NEW.Content = '二类地区' BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                  "CREATE TRIGGER refuse_new BEFORE INSERT ON BaseInfo "
                  "WHEN NEW.Code = 'NEW' BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
              SQLITE_OK);
    TTreeListNode* row = BudgetTree->item(0);
    const auto chooseSecondClass = [&] {
        BudgetTree->clickCell(row, InfoColumn::Content);
        BudgetTree->choosePickEntry("二类地区");
        BudgetTree->pressKey(13);
    };
    EXPECT_THROW(chooseSecondClass(), EHostError);
    // The streamed text is evaluated just when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(Calls.empty()) << Calls.front();
    EXPECT_EQ(Find("DQLB")->Content, "一类地区");
    EXPECT_EQ(row->text(InfoColumn::Content), "一类地区");
    EXPECT_EQ(Stored("DQLB"), (std::vector<std::string>{"一类地区|1|-1|1|2|0"}));
    // A refused edit must not leave an undo step behind, or an undo would take back a change that
    // was not made.
    EXPECT_FALSE(Man->Journal.CanUndo());

    Budget().ShowCodeColumn(true);
    Budget().AddNode(false);
    TTreeListNode* added = BudgetTree->item(1);
    const auto typeCode = [&](const std::string& code) {
        BudgetTree->clickCell(added, InfoColumn::Code);
        BudgetTree->typeText(code);
        BudgetTree->pressKey(13);
    };
    EXPECT_THROW(typeCode("NEW"), EHostError);
    // The row itself stays in the tree without a record, which lets the same code be entered again
    // below.
    EXPECT_EQ(NodeRecord(added), nullptr);
    EXPECT_EQ(Find("NEW"), nullptr);
    EXPECT_TRUE(Stored("NEW").empty());

    // With the triggers gone, the same lambdas run again on the same rows and show that the
    // refusals left nothing half done.
    ASSERT_EQ(run("DROP TRIGGER refuse_change; DROP TRIGGER refuse_new"), SQLITE_OK);
    sqlite3_close(other);
    chooseSecondClass();
    EXPECT_EQ(Stored("DQLB"), (std::vector<std::string>{"二类地区|1|-1|1|2|0"}));
    ASSERT_FALSE(Calls.empty());
    EXPECT_EQ(Calls.front(), "OnChanged");
    BudgetTree->clickCell(added, InfoColumn::Code);
    // typeText adds to what the editor holds. Emptying it first makes the result NEW, whatever the
    // refused entry left there.
    BudgetTree->setEditText("");
    typeCode("NEW");
    EXPECT_EQ(Stored("NEW"), (std::vector<std::string>{"|2|-1|1|1|0"}));
    EXPECT_EQ(NodeRecord(added), Find("NEW"));
}

TEST_F(LoadingTest, AfterClosingEditsChangeTheRowOnly) {
    Load({{.Code = "YSMC", .Content = "旧", .SEQ = 1, .Kind = 1}});
    // From here on the row and its record part: the cell shows 新 while the item keeps 旧, and no
    // handler is called.
    Man->MarkClosed();
    TypeContent(BudgetTree, BudgetTree->item(0), "新");
    EXPECT_EQ(BudgetTree->item(0)->text(7), "新");
    EXPECT_EQ(Find("YSMC")->Content, "旧");
    EXPECT_TRUE(Calls.empty());
}

TEST_F(LoadingTest, ClearedSequenceInTemplateEditingHidesTheItem) {
    Load({{.Code = "A", .ID = "a", .SEQ = 1},
          {.Code = "AC", .ID = "ac", .PARENTID = "a"},
          {.Code = "B", .ID = "b", .SEQ = 2}});
    Budget().SetTemplateMode(true);
    BudgetTree->clickCell(BudgetTree->item(0), InfoColumn::Seq);
    // An empty sequence is read as 0, the value that keeps an item out of its tree.
    BudgetTree->setEditText("");
    BudgetTree->pressKey(13);
    EXPECT_EQ(Find("A")->SEQ, 0);
    // The rows are built again from the records, which leaves out A and, with it, its child AC.
    Budget().Reload();
    EXPECT_EQ(Shape(BudgetTree), "B");
}

TEST_F(LoadingTest, MemoEditInTheFullLayoutIsWhatIsStored) {
    Load({{.Code = "M", .Content = "旧", .SEQ = 1, .Kind = 1}});
    // The Memo and Content columns show the same field. An edit in either must be stored and
    // copied to the other, or one row would show two versions of a text.
    Budget().SetTemplateMode(true);
    TTreeListNode* row = BudgetTree->item(0);
    EXPECT_EQ(row->text(InfoColumn::Memo), "旧");
    BudgetTree->clickCell(row, InfoColumn::Memo);
    BudgetTree->setEditText("新的说明");
    BudgetTree->closeEditor();
    EXPECT_EQ(Find("M")->Content, "新的说明");
    EXPECT_EQ(row->text(InfoColumn::Content), "新的说明");
    // And the other way round.
    BudgetTree->clickCell(row, InfoColumn::Content);
    BudgetTree->setEditText("再改");
    BudgetTree->closeEditor();
    EXPECT_EQ(row->text(InfoColumn::Memo), "再改");
}

TEST_F(LoadingTest, FlagPanelWritesTheTickedBits) {
    Load({{.Code = "F", .SEQ = 1, .Kind = 1, .Flag = 2}});
    Budget().SetTemplateMode(true);
    TTreeListNode* row = BudgetTree->item(0);
    BudgetTree->clickCell(row, InfoColumn::Flag);
    BudgetTree->dropDown();
    ASSERT_EQ(Flags.Opened, 1);
    EXPECT_TRUE(Flags.TB);
    Flags.ZB = true;
    Flags.TB = false;
    Flags.FSBA = true;
    Flags.Click(false);  // cancel
    EXPECT_EQ(Find("F")->Flag, 2);
    EXPECT_EQ(row->text(InfoColumn::Flag), "2");

    BudgetTree->clickCell(row, InfoColumn::Flag);
    // Opening the panel again reads the boxes from the record, still 2, so they have to be set a
    // second time.
    BudgetTree->dropDown();
    Flags.ZB = true;
    Flags.TB = false;
    Flags.FSBA = true;
    Flags.Click(true);
    // ZB counts 1, TB 2 and FSBA 4; with TB taken off, 1 + 4 gives 5.
    EXPECT_EQ(row->text(InfoColumn::Flag), "5");
    EXPECT_EQ(Stored("F"), (std::vector<std::string>{"|1|-1|1|1|5"}));
    EXPECT_EQ(Flags.FlagTree, nullptr);
}

TEST_F(LoadingTest, BuildingSizeReachesTheGroupAndTheIndicator) {
    Load({{.Code = "ZZJ", .Content = "50000", .GroupNo = 3, .SEQ = 1},
          {.Code = "JZMJ", .Content = "", .SEQ = 1, .Kind = 1},
          {.Code = "JZGMDW", .Content = "m2", .SEQ = 2, .Kind = 1},
          {.Code = "JSJJZB", .Content = "", .SEQ = 3, .Kind = 1}});
    TDocRegistry groupRegistry;
    // The group module logs into the same Calls, so its place among the other calls can be
    // checked.
    testsupport::FakeProjectGroupMod group(Calls);
    groupRegistry.Modules = {&group};
    Registry.GroupRegistry = &groupRegistry;
    TypeContent(BudgetTree, Row(BudgetTree, "JZMJ"), "100");
    // The group registry and its module end with this test, while Registry is a fixture member
    // that lasts longer, so the pointer is taken back here.
    Registry.GroupRegistry = nullptr;
    // The 50000 of ZZJ divided by the size 100 gives 500.00, and the unit after the slash is the
    // content of JZGMDW.
    EXPECT_EQ(Find("JSJJZB")->Content, "500.00元/m2");
    EXPECT_EQ(Row(BudgetTree, "JSJJZB")->text(InfoColumn::Content), "500.00元/m2");
    // Three calls and no more: the recomputed JSJJZB is not reported as a changed item of its own.
    ASSERT_EQ(Calls.size(), 3u);
    EXPECT_EQ(Calls[0], "OnChanged");
    // The call is compared by its beginning and its last five characters; the argument between
    // them is left open.
    EXPECT_EQ(Calls[1].rfind("101.SetBuildingSize(2,", 0), 0u) << Calls[1];
    EXPECT_EQ(Calls[1].substr(Calls[1].size() - 5), ",100)");
    EXPECT_EQ(Calls[2], "OnInfoChanged(JZMJ,,100)");
}

TEST_F(LoadingTest, NewProjectTypeBringsItsCharacteristics) {
    const std::string savedAppDir = GetAppDir();
    // The type's template is looked up through Conf/GlobalOption.Ini below the application
    // directory, so that directory is moved to the temporary one and put back at the end.
    SetAppDir(Dir.Path());
    std::filesystem::create_directories(Dir.File("Conf/BaseInfo"));
    {
        // The inner block closes the stream, so the text is in the file before the type is
        // entered.
        std::ofstream ini(Dir.File("Conf/GlobalOption.Ini"));
        ini << "[基本信息模板]\n公路=Conf/BaseInfo/road.Data\n";
    }
    TBaseInfo road;
    road.ID = "road1";
    road.PARENTID = "-1";
    road.SEQ = 1;
    road.Code = "LMLX";
    road.GroupNo = 2;
    TMemoryStream stream;
    WriteTemplateRecords(stream, {&road});
    ASSERT_TRUE(stream.SaveToFile(Dir.File("Conf/BaseInfo/road.Data")));

    Load({{.Code = "GCLX", .Content = "", .SEQ = 1, .Kind = 1}});
    // The entered text is the key in the ini section, and the records of the file it names are
    // added to the table.
    TypeContent(BudgetTree, BudgetTree->item(0), "公路");
    EXPECT_NE(Find("LMLX"), nullptr);
    // The same type again, but for blanks: nothing is applied.
    Table().DeleteObject(Find("LMLX"), 0);
    TypeContent(BudgetTree, BudgetTree->item(0), "公路 ");
    // LMLX was deleted just before, so applying the template a second time would bring it back and
    // show here.
    EXPECT_EQ(Find("LMLX"), nullptr);
    SetAppDir(savedAppDir);
}

TEST_F(LoadingTest, AnItemThatIsItsOwnAncestorIsShownOnce) {
    // A cycle back to the top would need a second item of the top's ID, which the store
    // does not keep; a cycle of its own is left out.
    Load({{.Code = "A", .ID = "a", .SEQ = 1},
          {.Code = "S", .ID = "s", .PARENTID = "s", .SEQ = 1},  // its own parent
          {.Code = "X", .ID = "x", .PARENTID = "a", .SEQ = 1},
          {.Code = "Y", .ID = "y", .PARENTID = "x", .SEQ = 1}});
    // Rows are built downwards from the top-level items. S, its own parent, cannot be reached from
    // there, so it is left out and the building still ends.
    EXPECT_EQ(Shape(BudgetTree), "A(X(Y))");
}

TEST_F(LoadingTest, ManagersGoWithoutLeavingHandlersOnTheWindow) {
    Load({{.Code = "D", .SEQ = 1, .Kind = 4}});
    BudgetTree->clickCell(BudgetTree->item(0), InfoColumn::Content);
    BudgetTree->cancelEditor();
    auto* panel = dynamic_cast<components::TAsPanel*>(CalendarPanel);
    ASSERT_TRUE(panel->OnClick);
    // The form outlives the managers here, so the handlers they set have to be taken back as they
    // go; one left behind would call into a destroyed object.
    Man.reset();
    EXPECT_FALSE(panel->OnClick);
    EXPECT_FALSE(BudgetTree->OnEdited);
    // Typing and drawing on the orphaned tree reach nobody.
    BudgetTree->clickCell(BudgetTree->item(0), InfoColumn::Content);
    BudgetTree->setEditText("x");
    BudgetTree->closeEditor();
    BudgetTree->drawCell(BudgetTree->item(0), InfoColumn::Seq);
}

TEST_F(LoadingTest, WindowFreedBeforeTheManagers) {
    Load({{.Code = "D", .SEQ = 1, .Kind = 4}});
    BudgetTree->clickCell(BudgetTree->item(0), InfoColumn::Content);
    BudgetTree->cancelEditor();
    platform::TObject sender;
    delete CalendarPanel;  // the date editor's panel goes first
    // The managers are still alive and may be called after the panel is gone; with a sender that
    // is no calendar, the item must stay as it was.
    Budget().DateConfirmed(&sender);
    EXPECT_EQ(Find("D")->Content, "");
    // This is the opposite of TearDown's order: the trees go first, and the managers must not
    // touch them while being destroyed. TearDown then resets two empty pointers, which does
    // nothing.
    Form.reset();
    Man.reset();
}

TEST_F(LoadingTest, RegionClassOfAProjectGroupIsReportedAsAChangedItem) {
    Load({RegionItem()});
    Man->GroupMode = true;
    BudgetTree->clickCell(BudgetTree->item(0), InfoColumn::Content);
    BudgetTree->choosePickEntry("二类地区");
    BudgetTree->pressKey(13);
    // In group mode the modules 120 and 122 get no SetRegionClass. OnInfoChanged stands in that
    // place with the old and new class, and the price notice and recalculation follow as usual.
    EXPECT_EQ(Calls, (CallLog{"OnChanged", "150.SetRegionText(二类地区)",
                              "OnInfoChanged(DQLB,一类地区,二类地区)", "135.PriceItemChanged",
                              "120.RecalculateAll(,true,0)"}));
}

TEST_F(LoadingTest, CalendarConfirmsForTheTreeOpenedLast) {
    Load({{.Code = "BD1", .SEQ = 1, .Kind = 4},
          {.Code = "FD1", .GroupNo = 0, .SEQ = 0, .Kind = 5, .RECORDID = "Record1"}});
    BudgetTree->clickCell(BudgetTree->item(0), InfoColumn::Content);
    BudgetTree->cancelEditor();
    FilingTree->clickCell(FilingTree->item(0), InfoColumn::Content);
    ASSERT_EQ(FilingTree->editorColumn()->index(), InfoColumn::Date);
    Calendar->setDate(std::chrono::year_month_day{std::chrono::year{2024}, std::chrono::February,
                                                  std::chrono::day{29}});
    // The budget and filing trees share this panel and its single click handler, which must serve
    // the tree whose date editor was opened last. Otherwise the date would land in BD1.
    dynamic_cast<components::TAsPanel*>(CalendarPanel)->OnClick(Calendar);
    FilingTree->closeEditor();
    EXPECT_EQ(Find("FD1")->Content, "2024年02月29日");
    EXPECT_EQ(Find("BD1")->Content, "");
}

TEST_F(LoadingTest, TheBudgetPageKeepsRowsNothingChangedAndReloadsAfterAChange) {
    const std::vector<TItemRow> items = {
        {.Code = "A", .Content = "a", .ID = "a", .SEQ = 1, .Kind = 1},
        {.Code = "JSJJZB", .Content = "old", .ID = "j", .SEQ = 2, .Kind = 1}};
    struct Case {
        const char* name;
        std::function<void()> between;  // what happens between the load and the page
        bool reloaded;
    };
    // Each action runs twice, once between the load and the first page and once between two
    // showings of the page.
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a store", [this] { Table().SetInfo("A", Table().GetInfo("A") + "b"); }, true},
        {"a new row", [this] { Budget().AddNode(false); }, true},
    };
    for (const Case& c : cases) {
        // Loading afresh for each case keeps an altered text or an added row from reaching the
        // next one.
        Load(items);
        // A cell no load writes so: gone when the rows are made again.
        BudgetTree->item(0)->setText(InfoColumn::Unit, "marker");
        c.between();
        Man->ShowBudgetPage(nullptr);
        EXPECT_EQ(BudgetTree->item(0)->text(InfoColumn::Unit) != "marker", c.reloaded) << c.name;
        // The row added in the last case has no record, so the reload drops it and two rows
        // remain.
        EXPECT_EQ(BudgetTree->totalCount(), 2) << c.name;
        // The rows are compared with the records and not with fixed texts, because the store case
        // turns A's content from a into ab.
        EXPECT_EQ(Shape(BudgetTree, InfoColumn::Content),
                  Find("A")->Content + " " + Find("JSJJZB")->Content)
            << c.name;
        // A later page keeps the rows nothing changed since, and makes them again after a
        // change.
        BudgetTree->item(0)->setText(InfoColumn::Unit, "marker");
        Man->ShowBudgetPage(nullptr);
        EXPECT_EQ(BudgetTree->item(0)->text(InfoColumn::Unit), "marker") << c.name;
        c.between();
        Man->ShowBudgetPage(nullptr);
        EXPECT_EQ(BudgetTree->item(0)->text(InfoColumn::Unit) != "marker", c.reloaded) << c.name;
    }
}

TEST_F(LoadingTest, APageShownAgainKeepsTheRowsNothingChangedAndReloadsAfterAChange) {
    Load({{.Code = "B", .Content = "b", .GroupNo = 2, .ID = "b", .SEQ = 1, .Kind = 1},
          {.Code = "C", .Content = "c", .GroupNo = 3, .ID = "c", .SEQ = 1, .Kind = 1},
          {.Code = "F", .Content = "f", .GroupNo = 1, .ID = "f", .SEQ = 1, .RECORDID = "Record1"}});
    struct Page {
        const char* name;
        std::function<void()> show;
        TTreeList* tree;
        const char* code;
    };
    const Page pages[] = {
        {"attributes", [this] { Man->ShowAttrPage(nullptr); }, AttrTree, "B"},
        {"calculation", [this] { Man->ShowCalcPage(nullptr); }, CalcTree, "C"},
        {"filing", [this] { Man->ShowFilingPage(nullptr); }, FilingTree, "F"},
    };
    for (const Page& page : pages) {
        // The first showing takes in whatever is still pending, such as the store made for the
        // page before. The marker is set after it and so answers for this page's own changes.
        page.show();
        ASSERT_GT(page.tree->count(), 0) << page.name;
        // A cell no load writes so: gone when the rows are made again.
        page.tree->item(0)->setText(InfoColumn::Unit, "marker");
        page.show();
        EXPECT_EQ(page.tree->item(0)->text(InfoColumn::Unit), "marker") << page.name;
        // A store that changes nothing is no change either.
        Table().SetInfo(page.code, Table().GetInfo(page.code));
        page.show();
        EXPECT_EQ(page.tree->item(0)->text(InfoColumn::Unit), "marker") << page.name;
        // One added letter makes the stored text differ, and that has to be enough for the next
        // showing to build the rows again.
        Table().SetInfo(page.code, Table().GetInfo(page.code) + "x");
        page.show();
        EXPECT_NE(page.tree->item(0)->text(InfoColumn::Unit), "marker") << page.name;
        EXPECT_EQ(page.tree->item(0)->text(InfoColumn::Content), Table().GetInfo(page.code))
            << page.name;
    }
}

}  // namespace
}  // namespace treetest
