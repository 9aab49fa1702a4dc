// The calculation tree: contents computed from the price summary and the cost summary, and
// items added from picked cost-summary lines.
#include "tests/tree/TreeFixture.h"

namespace treetest {
namespace {

using CalcTest = TreeTest;

TEST_F(CalcTest, ContentsComeFromThePriceSummaryThenTheCostSummary) {
    // Each item takes another way to its content. "A" and "K" find their own code in the price
    // summary. "X" is recognised by its name and takes the amount of "AQFHWMSG", 12.5, not the 99
    // under its own code. "ZZJDX" writes the amount of "ZZJ" in Chinese numerals. "L" has a price
    // of 0 and so falls through to the cost line, 88.25. "N" is found only in the cost summary,
    // where 0 is a valid result and replaces the old content.
    Load({{.Code = "A", .Content = "旧", .GroupNo = 3, .ID = "a", .SEQ = 1},
          {.Code = "X", .GroupNo = 3, .Name = "安全文明施工费", .SEQ = 2},
          {.Code = "ZZJDX", .GroupNo = 3, .SEQ = 3},
          {.Code = "L", .GroupNo = 3, .SEQ = 4},
          {.Code = "N", .Content = "旧", .GroupNo = 3, .SEQ = 5},
          {.Code = "K", .GroupNo = 3, .PARENTID = "a", .SEQ = 1}});
    PriceSum.Tree.Amounts = {{"A", 1234567.891}, {"AQFHWMSG", 12.5}, {"ZZJ", 1234.56},
                             {"L", 0},           {"K", 1E20},        {"X", 99}};
    CostSum.AddLine("L", 88.25);
    CostSum.AddLine("N", 0);
    Man->RefreshCalcInfo();
    struct Case {
        const char* code;
        std::string content;
    };
    for (const Case& c :
         {Case{"A", "1234567.891"}, Case{"X", "12.5"}, Case{"ZZJDX", "壹仟贰佰叁拾肆元伍角陆分"},
          Case{"L", "88.25"}, Case{"N", "0"}, Case{"K", "1E20"}}) {
        // Number and parent are taken from the record, so "K" is checked under its parent "a" and
        // the others at the root.
        EXPECT_EQ(Stored(c.code),
                  (std::vector<std::string>{c.content + "|" + std::to_string(Find(c.code)->SEQ) +
                                            "|" + Find(c.code)->PARENTID + "|3|0|0"}))
            << c.code;
        EXPECT_EQ(Row(CalcTree, c.code)->text(InfoColumn::Content), c.content);
        EXPECT_EQ(Row(CalcTree, c.code)->text(InfoColumn::Memo), c.content);
    }
    // Without the amount of "ZZJ" the numerals say zero; a code found nowhere is emptied.
    PriceSum.Tree.Amounts.clear();
    CostSum.Lines.clear();
    CostSum.Tree.Clear();
    Man->RefreshCalcInfo();
    EXPECT_EQ(Find("ZZJDX")->Content, "零元整");
    EXPECT_EQ(Find("A")->Content, "");
}

TEST_F(CalcTest, ARefreshThatWritesTheCalculationItemsLeavesTheOtherTreesCurrent) {
    for (const bool filed : {false, true}) {
        SCOPED_TRACE(filed ? "a filed calculation item" : "no calculation item filed");
        // "A" is the calculation item, "B" an attribute and "F" a filed item. A record ID on "A"
        // makes it appear in the filing tree as well, which is the only difference between the two
        // rounds.
        Load({{.Code = "A",
               .Content = "旧",
               .GroupNo = 3,
               .ID = "a",
               .SEQ = 1,
               .RECORDID = filed ? "Record1" : ""},
              {.Code = "B", .Content = "b", .GroupNo = 2, .ID = "b", .SEQ = 1, .Kind = 1},
              {.Code = "F",
               .Content = "f",
               .GroupNo = 1,
               .ID = "f",
               .SEQ = 1,
               .RECORDID = "Record2"}});
        PriceSum.Tree.Amounts = {{"A", 5}};
        // A cell no load writes so: gone when the rows are made again.
        for (TTreeList* tree : {AttrTree, CalcTree, FilingTree})
            tree->item(0)->setText(InfoColumn::Unit, "marker");
        Man->RefreshCalcInfo();
        ASSERT_EQ(Find("A")->Content, "5");
        EXPECT_EQ(Row(CalcTree, "A")->text(InfoColumn::Content), "5");
        // Showing a page gives an outdated tree the chance to load again. A marker that is still
        // there afterwards proves that its rows were kept and that the new content was set in
        // place.
        Man->ShowAttrPage(nullptr);
        Man->ShowCalcPage(nullptr);
        Man->ShowFilingPage(nullptr);
        EXPECT_EQ(AttrTree->item(0)->text(InfoColumn::Unit), "marker");
        EXPECT_EQ(CalcTree->item(0)->text(InfoColumn::Unit), "marker");
        // The filing tree shows the calculation item it files: its rows are made again.
        EXPECT_EQ(FilingTree->item(0)->text(InfoColumn::Unit) != "marker", filed);
        EXPECT_EQ(Shape(FilingTree, InfoColumn::Content), filed ? "5 f" : "f");
    }
}

TEST_F(CalcTest, WithoutTheCostSummaryNothingIsRecomputed) {
    Load({{.Code = "A", .Content = "旧", .GroupNo = 3, .SEQ = 1}});
    // Only the price summary is registered. It has an amount for "A", yet the old content must
    // stay: both modules are needed before anything is written.
    Registry.Modules = {&PriceSum};
    PriceSum.Tree.Amounts = {{"A", 5}};
    Man->RefreshCalcInfo();
    EXPECT_EQ(Find("A")->Content, "旧");
    EXPECT_EQ(CalcTree->item(0)->text(InfoColumn::Content), "旧");
}

TEST_F(CalcTest, PickedCostLinesBecomeItems) {
    Load({{.Code = "A", .GroupNo = 3, .SEQ = 7, .Kind = 1}});
    // The second pick has no code and must be skipped, which is why the tree ends up with two rows
    // and not three.
    CostSum.Picks = {{"JAF", "建安费", "t2", "1000", "t4"}, {"", "", "", "", ""}};
    CalcTree->clickCell(CalcTree->item(0), InfoColumn::Content);
    // The click on the content cell must open the editor on the button column, or the button click
    // below would not reach the picker.
    ASSERT_EQ(CalcTree->editorColumn()->index(), InfoColumn::CalcButton);
    CalcTree->clickEditorButton();
    CalcTree->cancelEditor();
    ASSERT_EQ(CalcTree->count(), 2);
    TBaseInfo* added = Find("JAF");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Name, "建安费");
    EXPECT_FALSE(added->ID.empty());
    // The new item follows the last one at the root, so its number is 7 + 1 = 8. Its content is
    // the fourth field of the pick.
    EXPECT_EQ(Stored("JAF"), (std::vector<std::string>{"1000|8|-1|3|1|0"}));
    EXPECT_EQ(NodeRecord(CalcTree->item(1)), added);
    // Not entered into the index of the load.
    EXPECT_EQ(Calc().CodeIndexRecord("JAF"), nullptr);
}

TEST_F(CalcTest, FirstPickedItemOfAnEmptyTreeIsNumberOne) {
    Load({});
    // With no item to count from, the number starts at 1. The next call has an empty code and adds
    // nothing, so the tree keeps one row.
    Calc().AddCalcItem(0, "C1", "", "", "", "");
    Calc().AddCalcItem(0, "", "", "", "", "");
    Budget().AddCalcItem(0, "B1", "", "", "", "");  // only the calculation tree takes them
    EXPECT_EQ(Stored("C1"), (std::vector<std::string>{"|1|-1|3|1|0"}));
    EXPECT_EQ(CalcTree->count(), 1);
    EXPECT_EQ(Find("B1"), nullptr);
}

}  // namespace
}  // namespace treetest
