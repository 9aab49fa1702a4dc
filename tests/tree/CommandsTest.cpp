// The tree menu's commands through the records manager by page index, the two layouts and
// the template dialogs.
#include <sqlite3.h>

#include <filesystem>

#include "components/AsButtons.h"
#include "host/HostError.h"
#include "host/Stream.h"
#include "host/Utils.h"
#include "tests/tree/TreeFixture.h"

namespace treetest {
namespace {

// Scripted file dialogs that remember what they were asked.
class ScriptedDialogs : public THostDialogs {
public:
    // An empty Answer plays a cancelled dialog. The request is recorded as one line of text, so a
    // test can compare filter and start folder together.
    bool ExecOpenDlg(std::string& fileName, const std::string& filter,
                     const std::string& initialDir) override {
        Asked.push_back("open " + filter + " " + initialDir);
        fileName = Answer;
        return !Answer.empty();
    }
    // Works like the open dialog, with the default extension recorded between the filter and the
    // folder.
    bool ExecSaveDlg(std::string& fileName, const std::string& filter,
                     const std::string& defaultExt, const std::string& initialDir) override {
        Asked.push_back("save " + filter + " " + defaultExt + " " + initialDir);
        fileName = Answer;
        return !Answer.empty();
    }
    // Any question is answered with no, and the question itself is not recorded in Asked.
    int ShowQueryMsg(const std::string&) override { return idNo; }
    std::string Answer;
    std::vector<std::string> Asked;
};

// Runs the commands with the temporary folder as application folder and with scripted dialogs, so
// that paths are predictable and no real dialog opens.
class CommandsTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        // Kept so that TearDown can put the application folder back for the tests that follow.
        SavedAppDir = GetAppDir();
        SetAppDir(Dir.Path());
        SetHostDialogs(&Dialogs);
    }
    void TearDown() override {
        // The host holds a pointer to a member of this fixture, so it is withdrawn before the
        // fixture is destroyed.
        SetHostDialogs(nullptr);
        SetAppDir(SavedAppDir);
        TreeTest::TearDown();
    }
    // Reads the numbers from the records, not from the column text, and only for top-level rows.
    // Each of those rows must have a record, because the pointer is used unchecked.
    std::vector<int> Seqs(TTreeList* tree) {
        std::vector<int> seqs;
        for (int i = 0; i < tree->count(); ++i) seqs.push_back(NodeRecord(tree->item(i))->SEQ);
        return seqs;
    }
    ScriptedDialogs Dialogs;
    std::string SavedAppDir;
};

TEST_F(CommandsTest, DeletingARowRemovesItsRecordsAndRenumbersTheRest) {
    // "B" has children on two levels, so the deletion has to go deeper than its direct children.
    // The numbers 5 of "C" and 4 of "C1" leave gaps for the renumbering to close.
    Load({{.Code = "A", .ID = "a", .SEQ = 1},
          {.Code = "B", .ID = "b", .SEQ = 2},
          {.Code = "B1", .ID = "b1", .PARENTID = "b", .SEQ = 1},
          {.Code = "B2", .ID = "b2", .PARENTID = "b", .SEQ = 2},
          {.Code = "B21", .ID = "b21", .PARENTID = "b2", .SEQ = 1},
          {.Code = "C", .ID = "c", .SEQ = 5},
          {.Code = "C1", .ID = "c1", .PARENTID = "c", .SEQ = 4}});
    BudgetTree->focusCell(Row(BudgetTree, "B"), InfoColumn::Content);
    Man->DeleteFocused(InfoPage::Budget);
    EXPECT_EQ(Shape(BudgetTree), "A C(C1)");
    for (const char* code : {"B", "B1", "B2", "B21"}) EXPECT_EQ(Find(code), nullptr) << code;
    EXPECT_TRUE(Stored("B").empty());
    // "C" moves from 5 to 2, the place after "A". Its child goes from 4 to 1, so the lists below
    // the remaining rows are renumbered too.
    EXPECT_EQ(Stored("C"), (std::vector<std::string>{"|2|-1|1|0|0"}));
    EXPECT_EQ(Stored("C1"), (std::vector<std::string>{"|1|c|1|0|0"}));
    EXPECT_EQ(Shape(BudgetTree, InfoColumn::Seq), "1 2(1)");
    EXPECT_TRUE(Calls.empty());  // no edit was reported
}

TEST_F(CommandsTest, RowsDeletedOneAfterAnotherAreNoLongerFoundByCode) {
    Load({{.Code = "A", .GroupNo = 2, .ID = "a", .SEQ = 1},
          {.Code = "B", .GroupNo = 2, .ID = "b", .SEQ = 2},
          {.Code = "C", .GroupNo = 2, .ID = "c", .SEQ = 3}});
    // "B" goes first, from the middle, and then "A" from the front. After each deletion both
    // lookups by code must fail for the deleted row.
    for (const char* code : {"B", "A"}) {
        AttrTree->focusCell(Row(AttrTree, code), InfoColumn::Content);
        Man->DeleteFocused(InfoPage::Attributes);
        EXPECT_EQ(Attr().CodeIndexRecord(code), nullptr) << code;
        EXPECT_FALSE(Attr().RefreshNodeByCode(code)) << code;
    }
    ASSERT_EQ(AttrTree->totalCount(), 1);
    // The row that was not deleted must still be found, so the deletions may not simply disable
    // the lookup.
    EXPECT_TRUE(Attr().RefreshNodeByCode("C"));
    // A load after the deletions indexes its rows afresh.
    Attr().Reload();
    // Deleting the last row after the reload shows that the fresh index is kept up to date as
    // well.
    AttrTree->focusCell(Row(AttrTree, "C"), InfoColumn::Content);
    Man->DeleteFocused(InfoPage::Attributes);
    EXPECT_FALSE(Attr().RefreshNodeByCode("C"));
}

TEST_F(CommandsTest, DeletedRowsAreNoLongerFoundByCode) {
    Load(
        {RegionItem(),
         {.Code = "GLCCSBZ", .GroupNo = 2, .ID = "g", .SEQ = 1, .ExtValue = "A一类地区\\B二类地区"},
         {.Code = "K", .GroupNo = 2, .ID = "k", .PARENTID = "g", .SEQ = 1}});
    // Only the parent is focused, but "K" below it goes too, and its code must leave the index
    // with it.
    AttrTree->focusCell(Row(AttrTree, "GLCCSBZ"), InfoColumn::Content);
    Man->DeleteFocused(InfoPage::Attributes);
    ASSERT_EQ(AttrTree->totalCount(), 0);
    for (const char* code : {"GLCCSBZ", "K"}) {
        EXPECT_EQ(Attr().CodeIndexRecord(code), nullptr) << code;
        EXPECT_FALSE(Attr().RefreshNodeByCode(code)) << code;
    }
    // The region class finds no toll standard row to follow it any more.
    BudgetTree->clickCell(BudgetTree->item(0), InfoColumn::Content);
    // Picks a new region class and confirms it with Enter, key code 13. The edit must go through
    // although the row that would follow it has been deleted.
    BudgetTree->choosePickEntry("二类地区");
    BudgetTree->pressKey(13);
    EXPECT_EQ(Find("DQLB")->Content, "二类地区");
    EXPECT_EQ(AttrTree->totalCount(), 0);
}

TEST_F(CommandsTest, ARowWithItsChildrenGoesWholeOrNotAtAll) {
    Load({{.Code = "P", .ID = "p", .SEQ = 1, .Kind = 1},
          {.Code = "C1", .ID = "c1", .PARENTID = "p", .SEQ = 1, .Kind = 1},
          {.Code = "C2", .ID = "c2", .PARENTID = "p", .SEQ = 2, .Kind = 1},
          {.Code = "Q", .ID = "q", .SEQ = 2, .Kind = 1}});
    // The document refuses to let the second child go, after the first went.
    sqlite3* other = nullptr;
    // A second connection to the document's own file. The trigger created through it is stored in
    // the database, so it also acts on the deletes made by the manager's connection.
    ASSERT_EQ(sqlite3_open(Dir.File("Unit.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "CREATE TRIGGER keep BEFORE DELETE ON BaseInfo WHEN old.ID = 'c2' "
                           "BEGIN SELECT RAISE(ABORT, 'kept'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    BudgetTree->focusCell(Row(BudgetTree, "P"), InfoColumn::Content);
    // "C1" can be deleted but "C2" cannot, so the command must fail as a whole and bring "C1"
    // back.
    EXPECT_THROW(Man->DeleteFocused(InfoPage::Budget), EHostError);
    // Checks the stored row and the record in memory for each code: a deletion undone only in the
    // database would leave detached or missing records behind.
    for (const char* code : {"P", "C1", "C2", "Q"}) {
        EXPECT_EQ(Stored(code).size(), 1u) << code;
        ASSERT_NE(Find(code), nullptr) << code;
        EXPECT_FALSE(Find(code)->Detached()) << code;
    }
    EXPECT_EQ(Shape(BudgetTree), "P(C1,C2) Q");

    // Without the refusal the row, its children and the new numbering go together.
    ASSERT_EQ(sqlite3_exec(other, "DROP TRIGGER keep", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // The same command is repeated on the same row, so the failed attempt must have left
    // everything usable.
    BudgetTree->focusCell(Row(BudgetTree, "P"), InfoColumn::Content);
    Man->DeleteFocused(InfoPage::Budget);
    EXPECT_EQ(Shape(BudgetTree), "Q");
    EXPECT_TRUE(Stored("C1").empty());
    // "Q" moves up from SEQ 2 to 1 once "P" is gone.
    EXPECT_EQ(Stored("Q"), (std::vector<std::string>{"|1|-1|1|1|0"}));
}

TEST_F(CommandsTest, ErrorsOfTheDocumentReachTheCallerAndEditingGoesOn) {
    Load({{.Code = "A", .ID = "a", .SEQ = 1, .Kind = 1}, {.Code = "B", .SEQ = 2, .Kind = 1}});
    // The real table is remembered because the replacement is a local object; the page must not
    // keep a pointer to it after the test.
    TBaseInfoTable* table = Budget().Table;
    LockedTable locked;
    Budget().Table = &locked;
    BudgetTree->focusCell(Row(BudgetTree, "A"), InfoColumn::Content);
    EXPECT_THROW(Man->DeleteFocused(InfoPage::Budget), EHostError);
    Budget().Table = table;
    // The tree still reports finished edits.
    TypeContent(BudgetTree, Row(BudgetTree, "B"), "新");
    EXPECT_EQ(Stored("B"), (std::vector<std::string>{"新|2|-1|1|1|0"}));

    // The reload after a template command.
    Dialogs.Answer = Dir.File("missing.Data");
    Budget().Table = &locked;
    // A missing template file alone does not throw, so the error expected here comes from
    // reloading the page through the locked table.
    EXPECT_THROW(Man->Template(InfoPage::Budget, true), EHostError);
    Budget().Table = table;
    // A template file that ends inside a record: the error comes through, after the reload.
    TMemoryStream stream;
    // The file consists of a single integer with no record data after it, so reading runs past the
    // end of the stream.
    IntToStream(stream, 3);
    ASSERT_TRUE(stream.SaveToFile(Dir.File("short.Data")));
    Dialogs.Answer = Dir.File("short.Data");
    EXPECT_THROW(Man->Template(InfoPage::Budget, true), EStreamError);
    // Both rows are still there, so the failed template has not cost the page its items.
    EXPECT_EQ(Shape(BudgetTree), "A B");
}

TEST_F(CommandsTest, NewRowsWithoutRecordAreOnlyRowsForTheCommands) {
    Load({{.Code = "A", .ID = "a", .SEQ = 1}});
    // Adds a row next to the others. It shows a kind and a group but has no record behind it yet.
    Man->AddNode(InfoPage::Budget, false);
    ASSERT_EQ(BudgetTree->count(), 2);
    EXPECT_EQ(BudgetTree->item(1)->text(InfoColumn::Kind), "1");
    EXPECT_EQ(BudgetTree->item(1)->text(InfoColumn::GroupNo), "1");
    BudgetTree->focusCell(BudgetTree->item(0), InfoColumn::Content);
    Man->MoveDown(InfoPage::Budget);  // onto a row without record
    // The blank after "A" is the second row with its empty code; the move has not changed the
    // order, as there is no record to exchange numbers with.
    EXPECT_EQ(Shape(BudgetTree), "A ");
    BudgetTree->focusCell(BudgetTree->item(1), InfoColumn::Content);
    // Deleting such a row takes away the row alone; the record of "A" must stay.
    Man->DeleteFocused(InfoPage::Budget);
    EXPECT_EQ(Shape(BudgetTree), "A");
    EXPECT_NE(Find("A"), nullptr);
}

TEST_F(CommandsTest, ChildWithoutFocusAddsNothingButStartsStructureEditing) {
    Load({{.Code = "A", .SEQ = 1}});
    ASSERT_FALSE(Budget().StructureEdit);
    // A child needs a focused row as its parent. Nothing is focused after the load, so the total
    // stays at 1.
    Man->AddNode(InfoPage::Budget, true);
    EXPECT_EQ(BudgetTree->totalCount(), 1);
    EXPECT_TRUE(Budget().StructureEdit);
    // The layout stays normal.
    EXPECT_FALSE(BudgetTree->column(InfoColumn::Code)->visible());
}

TEST_F(CommandsTest, MovingExchangesTheSequences) {
    // The numbers have gaps on purpose: a move must swap the two existing values and not number
    // the rows again from 1.
    Load({{.Code = "A", .SEQ = 1}, {.Code = "B", .SEQ = 3}, {.Code = "C", .SEQ = 7}});
    BudgetTree->focusCell(BudgetTree->item(0), InfoColumn::Content);
    Man->MoveUp(InfoPage::Budget);  // the first row
    EXPECT_EQ(Shape(BudgetTree), "A B C");
    // "A" and "B" exchange 1 and 3, so the column still reads 1 3 7 from top to bottom while the
    // codes change places.
    Man->MoveDown(InfoPage::Budget);
    EXPECT_EQ(Shape(BudgetTree), "B A C");
    EXPECT_EQ(Shape(BudgetTree, InfoColumn::Seq), "1 3 7");
    // The focus follows the moved record, so repeated moves keep acting on the same item.
    EXPECT_EQ(BudgetTree->focusedNode(), Row(BudgetTree, "A"));
    EXPECT_EQ(Stored("A"), (std::vector<std::string>{"|3|-1|1|0|0"}));
    BudgetTree->focusCell(Row(BudgetTree, "C"), InfoColumn::Content);
    // Moving the last row down changes nothing. The move up then exchanges the 7 of "C" with the 3
    // of "A".
    Man->MoveDown(InfoPage::Budget);  // the last row
    Man->MoveUp(InfoPage::Budget);
    EXPECT_EQ(Shape(BudgetTree), "B C A");
    EXPECT_EQ(Seqs(BudgetTree), (std::vector<int>{1, 3, 7}));
    EXPECT_EQ(BudgetTree->focusedNode(), Row(BudgetTree, "C"));
    // Reloading builds the rows again from the records, which shows that the new order lies in the
    // sequence numbers and not only in the tree.
    Budget().Reload();
    EXPECT_EQ(Shape(BudgetTree), "B C A");
}

TEST_F(CommandsTest, LayoutsAndTheCodeColumn) {
    Load({{.Code = "A", .Content = "内容", .SEQ = 1}});
    // Lists the indexes of the visible columns, each followed by a blank, so that a layout can be
    // compared as one string.
    auto visible = [](TTreeList* t) {
        std::string s;
        for (int i = 0; i < t->columnCount(); ++i)
            if (t->column(i)->visible()) s += std::to_string(i) + " ";
        return s;
    };
    EXPECT_EQ(visible(BudgetTree), "0 1 7 ");
    EXPECT_EQ(visible(CalcTree), "0 1 7 ");
    // Set by hand so that the check below can tell that template mode clears it.
    BudgetTree->column(InfoColumn::Pick)->listOnly = true;
    Man->SetTemplateMode(InfoPage::Budget, true);
    // Template mode shows all thirteen columns, and leaving it goes back to the three of the
    // normal layout.
    EXPECT_EQ(visible(BudgetTree), "0 1 2 3 4 5 6 7 8 9 10 11 12 ");
    EXPECT_FALSE(BudgetTree->column(InfoColumn::Pick)->listOnly);
    EXPECT_EQ(BudgetTree->item(0)->text(InfoColumn::Memo), "内容");
    EXPECT_TRUE(Budget().StructureEdit);
    Man->SetTemplateMode(InfoPage::Budget, false);
    EXPECT_EQ(visible(BudgetTree), "0 1 7 ");
    EXPECT_FALSE(Budget().StructureEdit);
    // Only column 9, the code column, is added or removed; the rest of the normal layout stays.
    Man->ShowCodeColumn(InfoPage::Attributes, true);
    EXPECT_EQ(visible(AttrTree), "0 1 7 9 ");
    Man->ShowCodeColumn(InfoPage::Attributes, false);
    EXPECT_EQ(visible(AttrTree), "0 1 7 ");
}

TEST_F(CommandsTest, BandCaptionFromTheNavigationButton) {
    Load({});
    components::TAsSpeedButton button;
    button.SetCaption("工程特征信息");
    // The caption of the pressed speed button becomes the caption of the band above the attribute
    // tree.
    Man->ShowAttrPage(&button);
    EXPECT_EQ(AttrTree->band().caption, "工程特征信息");
    platform::TLabel other(nullptr);
    other.setCaption("标签");
    // A sender of another type is ignored, so the band keeps the caption it got from the button.
    Man->ShowAttrPage(&other);
    EXPECT_EQ(AttrTree->band().caption, "工程特征信息");
}

TEST_F(CommandsTest, SavedTemplateHoldsTheItemsOfAllFourTrees) {
    // Mixes ordinary items with ones that carry a RECORDID. "F" has one and belongs to group 0,
    // while "FB" has one and belongs to group 1.
    Load({{.Code = "BZXX", .GroupNo = 0, .SEQ = 0},
          {.Code = "B", .GroupNo = 1, .ID = "b", .SEQ = 1},
          {.Code = "B1", .GroupNo = 1, .PARENTID = "b", .SEQ = 1},
          {.Code = "P", .GroupNo = 2, .SEQ = 1},
          {.Code = "C", .GroupNo = 3, .SEQ = 1},
          {.Code = "F", .GroupNo = 0, .SEQ = 0, .RECORDID = "Record1"},
          {.Code = "FB", .GroupNo = 1, .SEQ = 2, .RECORDID = "Record2"},
          {.Code = "H", .GroupNo = 1, .SEQ = 0}});
    Dialogs.Answer = Dir.File("all.Data");
    AttrTree->focusCell(AttrTree->item(0), InfoColumn::Content);
    // The command is given on the attributes page, yet the file has to hold the items of the other
    // trees too.
    Man->Template(InfoPage::Attributes, false);
    ASSERT_EQ(Dialogs.Asked.size(), 1u);
    EXPECT_EQ(Dialogs.Asked[0],
              "save 模板文件(*.Data)|*.Data .Data " + Dir.Path() + "/Conf/BaseInfo/");
    // The saved file is read back through the manager, so the check covers what was written and
    // not just what was collected.
    ASSERT_TRUE(Man->LoadTemplateFile(Dir.File("all.Data")));
    std::string codes;
    for (const auto& r : Man->TemplateList) codes += r->Code + " ";
    // "BZXX" comes first and "F" last, with the groups 1, 2 and 3 between them and "B1" right
    // after its parent. "H", in group 1 with SEQ 0 and no RECORDID, is not saved.
    EXPECT_EQ(codes, "BZXX B B1 FB P C F ");
}

TEST_F(CommandsTest, DialogsStartInTheFeeFilesFolderWhenItExists) {
    Load({});
    // Answer is empty, so both dialogs count as cancelled and only the folder they were asked to
    // start in matters.
    Man->Template(InfoPage::Budget, true);
    // The folder's name is UTF-8 text, and u8path converts it whatever the native encoding is.
    // Once it exists, the second dialog must start there.
    std::filesystem::create_directories(std::filesystem::u8path(Dir.File("费用文件/基本信息")));
    Man->Template(InfoPage::Budget, true);
    ASSERT_EQ(Dialogs.Asked.size(), 2u);
    EXPECT_EQ(Dialogs.Asked[0], "open 模板文件(*.Data)|*.Data " + Dir.Path() + "/Conf/BaseInfo/");
    EXPECT_EQ(Dialogs.Asked[1],
              "open 模板文件(*.Data)|*.Data " + Dir.Path() + "/费用文件/基本信息");
}

TEST_F(CommandsTest, AppliedTemplateBringsBackTheGroupsItemsAndReloads) {
    Load({{.Code = "P", .GroupNo = 2, .SEQ = 1},
          {.Code = "P2", .GroupNo = 2, .SEQ = 2},
          {.Code = "B", .Content = "留", .GroupNo = 1, .SEQ = 1}});
    Dialogs.Answer = Dir.File("t.Data");
    // Saves the template while "P2" still exists, so that applying it later can bring the deleted
    // item back.
    Man->Template(InfoPage::Attributes, false);
    // Deletes directly in the table, past the tree, so a reload is needed before the rows show it.
    Table().DeleteObject(Find("P2"), 0);
    Attr().Reload();
    ASSERT_EQ(Shape(AttrTree), "P");

    Man->Template(InfoPage::Attributes, true);
    EXPECT_EQ(Shape(AttrTree), "P P2");
    // The template was applied to group 2, and the item of group 1 still has its content.
    EXPECT_EQ(Find("B")->Content, "留");
    // Cancelled: nothing happens. Unreadable: the records stay, the tree is reloaded.
    AttrTree->clearNodes();
    Dialogs.Answer.clear();
    Man->Template(InfoPage::Attributes, true);
    EXPECT_EQ(Shape(AttrTree), "");
    Dialogs.Answer = Dir.File("missing.Data");
    Man->Template(InfoPage::Attributes, true);
    EXPECT_EQ(Shape(AttrTree), "P P2");
}

}  // namespace
}  // namespace treetest
