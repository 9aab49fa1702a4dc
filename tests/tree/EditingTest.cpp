// Who may edit which cell, the Enter navigation, typing in the calculation tree and the
// colours and number display of the cells.
#include "tests/tree/TreeFixture.h"

namespace treetest {
namespace {

using EditingTest = TreeTest;

// Opens the content cell's editor as a click does; true when it opened.
bool Opens(TTreeList* tree, TTreeListNode* node, int column = InfoColumn::Content) {
    // Cancelling before the click keeps an editor left open by an earlier probe from being counted
    // as opened by this one.
    tree->cancelEditor();
    tree->clickCell(node, column);
    // The state is read before the second cancel, which then drops the editor without finishing an
    // edit, so one probe leaves the tree ready for the next.
    const bool open = tree->editing();
    tree->cancelEditor();
    return open;
}

// One row is probed three times while only its surroundings change: no group, then a group
// registry, then the manager itself in group mode. Only the middle state closes the cell. The code
// carries blanks and small letters, so the rule has to find the region class in spite of both.
TEST_F(EditingTest, RegionClassOfAUnitProjectInAGroupIsReadOnly) {
    Load({{.Code = " dqlb ", .SEQ = 1, .Kind = 1}});
    EXPECT_TRUE(Opens(BudgetTree, BudgetTree->item(0)));
    TDocRegistry groupRegistry;
    Registry.GroupRegistry = &groupRegistry;
    EXPECT_FALSE(Opens(BudgetTree, BudgetTree->item(0)));
    Man->GroupMode = true;  // the project group itself
    EXPECT_TRUE(Opens(BudgetTree, BudgetTree->item(0)));
    // The group registry is local to this test while Registry belongs to the fixture, so the
    // pointer has to be cleared before the local goes out of scope.
    Registry.GroupRegistry = nullptr;
}

TEST_F(EditingTest, ProjectGroupStatusDecidesWhatMayBeEdited) {
    Load({{.Code = "ControlPrice", .SEQ = 1},
          {.Code = "Total", .SEQ = 2},
          {.Code = "TBR", .SEQ = 3},
          {.Code = "YSMC", .SEQ = 4}});
    // The document doubles as its own project group, so the group status comes from an extra value
    // table this test can reach.
    Owner.ProjectGroup = Document.get();
    Man->GroupMode = true;
    Man->GetGroupStatus();  // creates the status record of the group
    TExtraValueTable* extra = Document->ExtraValueTable();
    extra->MoveFirst();
    auto* status = dynamic_cast<TExtraValue*>(extra->GetCurObject());
    ASSERT_NE(status, nullptr);
    // The new record is saved, and the status must still read as empty before the cases start from
    // it.
    status->Save(0);
    ASSERT_EQ(Man->GetGroupStatus(), "");
    struct Case {
        const char* status;
        bool controlPrice, total, bidder, other;
    };
    // The columns follow the order of the loaded rows. With status "1", for example, ControlPrice
    // and Total are closed while TBR and YSMC still open; with "2" only TBR is left.
    const Case cases[] = {
        {"", true, true, true, true},
        {"0", true, false, true, true},
        {"1", false, false, true, true},
        {"2", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The value is changed on the record in memory and not saved, so each click has to take
        // the status from that record again, not from something remembered at loading.
        status->Value = c.status;
        EXPECT_EQ(Opens(BudgetTree, BudgetTree->item(0)), c.controlPrice);
        EXPECT_EQ(Opens(BudgetTree, BudgetTree->item(1)), c.total);
        EXPECT_EQ(Opens(BudgetTree, BudgetTree->item(2)), c.bidder);
        EXPECT_EQ(Opens(BudgetTree, BudgetTree->item(3)), c.other);
    }
}

// Sequence and name are closed in normal use and open in template mode. The filing rows are
// ordered by record number, so item 0 is the one without a code and item 1 is "F".
TEST_F(EditingTest, SequenceAndNameOnlyInStructureEditing) {
    Load({{.Code = "A", .SEQ = 1},
          {.Code = "", .GroupNo = 0, .SEQ = 0, .RECORDID = "Record1"},
          {.Code = "F", .GroupNo = 0, .SEQ = 0, .RECORDID = "Record2"}});
    EXPECT_FALSE(Opens(BudgetTree, BudgetTree->item(0), InfoColumn::Seq));
    EXPECT_FALSE(Opens(BudgetTree, BudgetTree->item(0), InfoColumn::Name));
    EXPECT_TRUE(Opens(BudgetTree, BudgetTree->item(0), InfoColumn::Content));
    // The filing tree: rows without code are closed, the others open in every cell.
    EXPECT_FALSE(Opens(FilingTree, FilingTree->item(0)));
    EXPECT_TRUE(Opens(FilingTree, FilingTree->item(1), InfoColumn::Name));
    // Template mode is set for each tree manager by itself, so both have to be switched before
    // their trees are probed again.
    Budget().SetTemplateMode(true);
    Filing().SetTemplateMode(true);
    EXPECT_TRUE(Opens(BudgetTree, BudgetTree->item(0), InfoColumn::Seq));
    EXPECT_TRUE(Opens(FilingTree, FilingTree->item(0)));
}

// Clicking the content cell opens the editor of another column, chosen by the item's Kind. The
// test compares the index of the column whose editor is actually open.
TEST_F(EditingTest, EditorOfTheContentCellFollowsTheEditType) {
    Load({{.Code = "P", .SEQ = 1, .Kind = 2, .ExtValue = "a\\\\first floor\\"},
          {.Code = "E", .SEQ = 2, .Kind = 2},
          {.Code = "D", .SEQ = 3, .Kind = 5},
          {.Code = "T", .SEQ = 4, .Kind = 7},
          {.Code = "C", .GroupNo = 3, .SEQ = 1, .Kind = 1}});
    struct Case {
        TTreeList* tree;
        int row, editor;
        std::vector<std::string> pick;
    };
    // The first row's value has a doubled and a trailing backslash; the empty pieces they make are
    // dropped, leaving "a" and "first floor". The second row shows that a pick item without
    // choices still gets the pick editor, with an empty list.
    const Case cases[] = {
        {BudgetTree, 0, InfoColumn::Pick, {"a", "first floor"}},
        {BudgetTree, 1, InfoColumn::Pick, {}},
        {BudgetTree, 2, InfoColumn::Date, {}},
        {BudgetTree, 3, InfoColumn::Memo, {}},
        {CalcTree, 0, InfoColumn::CalcButton, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        c.tree->clickCell(c.tree->item(c.row), InfoColumn::Content);
        ASSERT_TRUE(c.tree->editing());
        EXPECT_EQ(c.tree->editorColumn()->index(), c.editor);
        if (c.editor == InfoColumn::Pick) {
            EXPECT_EQ(c.tree->editorColumn()->pickItems, c.pick);
        }
        // The editor is cancelled so that the next case starts with none open and no edit is
        // written.
        c.tree->cancelEditor();
    }
    // A row the user added has no record yet: the multi-line editor.
    Budget().AddNode(false);
    // The four loaded budget rows take indexes 0 to 3, so the added one is item 4.
    BudgetTree->clickCell(BudgetTree->item(4), InfoColumn::Content);
    EXPECT_EQ(BudgetTree->editorColumn()->index(), InfoColumn::Memo);
}

TEST_F(EditingTest, PickEntriesArePiecesBetweenBackslashes) {
    struct Case {
        std::string ext;
        std::vector<std::string> entries;
    };
    // Empty pieces are dropped, but blanks inside a piece stay: a leading backslash adds no entry,
    // while " x " keeps both its blanks.
    const Case cases[] = {
        {"", {}},
        {"a\\\\b c\\", {"a", "b c"}},
        {"\\ x \\y", {" x ", "y"}},
        {"一类地区\\二类地区", {"一类地区", "二类地区"}},
    };
    for (const Case& c : cases) EXPECT_EQ(PickEntries(c.ext), c.entries) << c.ext;
}

TEST_F(EditingTest, EnterMovesToTheNextRowsContent) {
    Load({{.Code = "A", .ID = "a", .SEQ = 1, .Kind = 1},
          {.Code = "A1", .ID = "a1", .PARENTID = "a", .SEQ = 1, .Kind = 1},
          {.Code = "A2", .ID = "a2", .PARENTID = "a", .SEQ = 2, .Kind = 1},
          {.Code = "B", .ID = "b", .SEQ = 2, .Kind = 1}});
    TTreeListNode* a = BudgetTree->item(0);
    TTreeListNode* b = BudgetTree->item(1);
    struct Case {
        TTreeListNode* from;
        TTreeListNode* to;
    };
    // First child, else next sibling, else the parent's next sibling.
    for (const Case& c : {Case{a, a->item(0)}, Case{a->item(0), a->item(1)}, Case{a->item(1), b}}) {
        // Starting in the name column, which is closed outside template mode, shows that Enter
        // moves on without an edit, and that it lands in the content column whatever column it
        // came from.
        BudgetTree->focusCell(c.from, InfoColumn::Name);
        BudgetTree->pressKey(13);
        EXPECT_EQ(BudgetTree->focusedNode(), c.to) << c.to->text(InfoColumn::Code);
        EXPECT_EQ(BudgetTree->focusedColumn(), InfoColumn::Content);
        EXPECT_TRUE(BudgetTree->editing());
        BudgetTree->cancelEditor();
    }
    // The last row: nowhere to go, and the name cell stays closed.
    BudgetTree->focusCell(b, InfoColumn::Name);
    // B has no child, no next sibling and no parent whose sibling could follow, so the focus has
    // to stay.
    BudgetTree->pressKey(13);
    EXPECT_EQ(BudgetTree->focusedNode(), b);
    EXPECT_FALSE(BudgetTree->editing());
}

TEST_F(EditingTest, FilingTreeHasNoEnterNavigation) {
    Load({{.Code = "F1", .GroupNo = 0, .SEQ = 0, .RECORDID = "Record1"},
          {.Code = "F2", .GroupNo = 0, .SEQ = 0, .RECORDID = "Record2"}});
    FilingTree->focusCell(FilingTree->item(0), InfoColumn::Name);
    // A second row exists, so a move would show in the focused node.
    FilingTree->pressKey(13);
    EXPECT_EQ(FilingTree->focusedNode(), FilingTree->item(0));
}

TEST_F(EditingTest, CalculationValuesAreNotTyped) {
    Load({{.Code = "C", .Content = "12", .GroupNo = 3, .SEQ = 1, .Kind = 1}});
    CalcTree->focusCell(CalcTree->item(0), InfoColumn::Content);
    // Both a letter and a digit are typed, as neither may open the editor. Row and record are then
    // checked separately, since an edit could reach one without the other.
    CalcTree->typeText("a7");
    EXPECT_FALSE(CalcTree->editing());
    EXPECT_EQ(CalcTree->item(0)->text(InfoColumn::Content), "12");
    EXPECT_EQ(Find("C")->Content, "12");
}

TEST_F(EditingTest, RowColours) {
    Load({{.Code = "A", .ID = "a", .SEQ = 1},
          {.Code = "", .ID = "a1", .PARENTID = "a", .SEQ = 1},
          {.Code = "A2", .ID = "a2", .PARENTID = "a", .SEQ = 2},
          {.Code = "", .GroupNo = 2, .ID = "b", .SEQ = 1},
          {.Code = "", .GroupNo = 0, .SEQ = 0, .RECORDID = "Record1"}});
    const platform::TColor cream = 0xF0F9FC, sky = 0xFFF6C3, grey = 0xF0F0F0;
    TTreeListNode* a = BudgetTree->item(0);
    struct Case {
        TTreeList* tree;
        TTreeListNode* node;
        int column;
        platform::TColor color;
    };
    // In the budget tree the top row is cream in both columns tried, a child without a code is sky
    // even in its name cell, and grey is left for the name of a child with a code. In the
    // attribute tree the row without a code is sky in the sequence cell but white in the content
    // cell.
    const Case cases[] = {
        {BudgetTree, a, InfoColumn::Content, cream},
        {BudgetTree, a->item(0), InfoColumn::Content, sky},
        {BudgetTree, a->item(1), InfoColumn::Content, platform::clWindow},
        {BudgetTree, a, InfoColumn::Seq, cream},  // the budget tree's top rows win over grey
        {BudgetTree, a->item(1), InfoColumn::Name, grey},
        {BudgetTree, a->item(0), InfoColumn::Name, sky},
        {AttrTree, AttrTree->item(0), InfoColumn::Seq, sky},
        {AttrTree, AttrTree->item(0), InfoColumn::Content, platform::clWhite},
        {FilingTree, FilingTree->item(0), InfoColumn::Content, sky},
    };
    for (const Case& c : cases) {
        const platform::TCustomDrawCell cell = c.tree->drawCell(c.node, c.column);
        EXPECT_EQ(cell.color, c.color) << c.node->text(InfoColumn::Code) << " " << c.column;
    }
    // Drawn selected, the grid's colours stay.
    BudgetTree->focusCell(a, InfoColumn::Content);
    // The same cell was cream above; once focused it must come out in the highlight colour.
    EXPECT_EQ(BudgetTree->drawCell(a, InfoColumn::Content).color, platform::clHighlight);
}

TEST_F(EditingTest, CalculationContentsShowTwoDecimals) {
    struct Case {
        std::string content, shown;
    };
    // "0" is shown blank but "0.004" as "0.00", so a value that merely rounds to zero is not
    // blanked. "-1" and plain text pass through unchanged.
    const Case cases[] = {{"0", ""}, {"1234.5", "1234.50"}, {"-1", "-1"}, {"abc", "abc"},
                          {"", ""},  {"0.004", "0.00"}};
    std::vector<TItemRow> items;
    // Sequence numbers run from 1 in the order of the cases, which makes row i of the tree show
    // case i; a sequence of 0 would hide the row.
    for (const Case& c : cases)
        items.push_back({.Code = "C" + c.content,
                         .Content = c.content,
                         .GroupNo = 3,
                         .SEQ = static_cast<int>(items.size()) + 1});
    items.push_back({.Code = "B", .Content = "0", .GroupNo = 1, .SEQ = 1});
    Load(items);
    for (size_t i = 0; i < std::size(cases); ++i) {
        TTreeListNode* n = CalcTree->item(static_cast<int>(i));
        EXPECT_EQ(CalcTree->drawCell(n, InfoColumn::Content).text, cases[i].shown);
        // Formatting happens only while drawing; the cell itself keeps the stored text.
        EXPECT_EQ(n->text(InfoColumn::Content), cases[i].content);
    }
    // The same "0" in the budget tree is drawn as it is, so the number display belongs to the
    // calculation tree alone.
    EXPECT_EQ(BudgetTree->drawCell(BudgetTree->item(0), InfoColumn::Content).text, "0");
}

}  // namespace
}  // namespace treetest
