// The window with the real tree and indicator managers over a real document: what a user's
// clicks in the window end up storing.
#include <QTextEdit>
#include <filesystem>
#include <fstream>

#include "host/IoModule.h"
#include "platform/UserInput.h"
#include "tests/window/WindowFixture.h"

using namespace windowtest;
using namespace platform;

namespace {

// Adds two lookups to the fixture, so that after an action a test can compare the control on the
// form, the tree row from RowOf and the item OnDisk reads back.
class WindowManagersTest : public WindowTest {
protected:
    // The item as a fresh reader of the document file sees it.
    std::unique_ptr<TBaseInfo> OnDisk(const std::string& code) {
        // Opens the file anew instead of asking the form's own document, so a value held in the
        // window's memory does not pass for a stored one.
        auto doc = TIoModule::OpenDocument(Dir.File("Unit.db"), false);
        TBaseInfoTable* t = doc->BaseInfoTable();
        t->Open();
        for (t->MoveFirst(); !t->Eof(); t->MoveNext()) {
            auto* r = dynamic_cast<TBaseInfo*>(t->GetCurObject());
            if (r->Code == code) {
                // The record comes from a document local to this method, so the caller gets a
                // detached copy. It carries Code, Content and Flag; a test that compares another
                // field has to copy it here too.
                auto copy = std::make_unique<TBaseInfo>(nullptr, osFromFile);
                copy->Code = r->Code;
                copy->Content = r->Content;
                copy->Flag = r->Flag;
                return copy;
            }
        }
        return nullptr;
    }
    // Compares the name with column 1 of each top row and then of that row's direct children, and
    // returns the first match. Rows nested deeper are not searched; null means no match.
    TTreeListNode* RowOf(TTreeList* tree, const std::string& name) {
        for (int i = 0; i < tree->count(); ++i) {
            TTreeListNode* top = tree->item(i);
            if (top->text(1) == name) return top;
            for (int j = 0; j < top->count(); ++j)
                if (top->item(j)->text(1) == name) return top->item(j);
        }
        return nullptr;
    }
};

// Follows one flag value through the panel and back. The start value 6 is 2 + 4 and shows as ckbTB
// and ckbFSBA ticked; ticking ckbZB (1) and clearing ckbTB (2) makes 1 + 4 = 5.
TEST_F(WindowManagersTest, FlagPanelStoresTheConfirmedMarks) {
    std::ofstream(Dir.File("_DeBug.Log")) << "";
    OpenWithManagers(
        {{.Code = "JSDW", .Content = "某某公司", .Name = "建设单位", .Kind = 1, .Flag = 6}});
    // The flag column is shown while templates are edited.
    Form->tlBudgetInfo->contextPopup(5, 5);
    Form->PopupMnu1->closeMenu();
    ASSERT_TRUE(Form->btnEditTemplte->visible());
    Form->btnEditTemplte->click();
    ASSERT_TRUE(Form->tlBudgetInfo->column(12)->visible());

    TTreeList* t = Form->tlBudgetInfo;
    TTreeListNode* row = RowOf(t, "建设单位");
    ASSERT_NE(row, nullptr);
    t->clickCell(row, 12);
    ASSERT_TRUE(t->editing());
    t->dropDown();
    EXPECT_EQ(Form->FlagTree, t);
    EXPECT_FALSE(Form->ckbZB->checked());
    EXPECT_TRUE(Form->ckbTB->checked());
    EXPECT_TRUE(Form->ckbFSBA->checked());
    Form->ckbZB->setChecked(true);
    Form->ckbTB->setChecked(false);
    Form->btnPopSpecOK->click();
    EXPECT_FALSE(t->editing());
    EXPECT_EQ(row->text(12), "5");
    // No step between the OK click and this read saves the document, so the click itself has to
    // bring the flag into the file.
    auto stored = OnDisk("JSDW");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Flag, 5);

    // Cancelling leaves the record alone.
    t->clickCell(row, 12);
    // The record is now 5, so the extra tick would make 1 + 2 + 4 = 7 if Cancel let it through.
    t->dropDown();
    Form->ckbTB->setChecked(true);
    Form->btnPopSpecCancel->click();
    EXPECT_EQ(OnDisk("JSDW")->Flag, 5);
    EXPECT_EQ(row->text(12), "5");
}

// Both trees use the same calendar, so a confirmed date has to go back to the tree that opened it.
// The cases cover a cell that already has a date and an empty one, on two pages.
TEST_F(WindowManagersTest, DatePanelStoresThePickedDate) {
    OpenWithManagers(
        {{.Code = "WJCJSJ", .Content = "2009年05月15日", .Name = "编制日期", .Kind = 4},
         {.Code = "BADATE",
          .Content = "",
          .GroupNo = 0,
          .Name = "备案日期",
          .Kind = 4,
          .RECORDID = "Record1"}});
    const struct {
        components::TAsSpeedButton* button;
        TTreeList* tree;
        const char* name;
        const char* code;
    } cases[] = {{Form->btnBudgetInfo, Form->tlBudgetInfo, "编制日期", "WJCJSJ"},
                 {Form->btnOnlineFiling, Form->tlOnlineFiling, "备案日期", "BADATE"}};
    for (const auto& c : cases) {
        c.button->click();
        TTreeListNode* row = RowOf(c.tree, c.name);
        ASSERT_NE(row, nullptr) << c.name;
        c.tree->clickCell(row, 7);
        ASSERT_TRUE(c.tree->editing()) << c.name;
        c.tree->dropDown();
        ASSERT_TRUE(c.tree->droppedDown()) << c.name;
        using namespace std::chrono;
        // Month and day are stored with two digits: 1 August 2009 becomes "2009年08月01日".
        Form->MthCalendar->setDate(year{2009} / August / day{1});
        Form->btnDateConfirm->click();
        EXPECT_FALSE(c.tree->editing()) << c.name;
        EXPECT_EQ(row->text(7), "2009年08月01日") << c.name;
        EXPECT_EQ(OnDisk(c.code)->Content, "2009年08月01日") << c.name;
    }
}

TEST_F(WindowManagersTest, BandCaptionsAndTitleFollowTheWindow) {
    OpenWithManagers({{.Code = "YSMC", .Content = "旧名称", .Name = "预算名称", .Kind = 1},
                      {.Code = "GLDJ", .Content = "二级", .GroupNo = 2, .Name = "公路等级"}});
    EXPECT_EQ(Form->LblProName->caption(), "旧名称 ");
    Form->btnCalcInfo->click();
    EXPECT_EQ(Form->tlCalcInfo->band().caption, "费 用 组 成");
    Form->btnAttrInfo->click();
    EXPECT_EQ(Form->tlAttrInfo->band().caption, "工程特征信息");
    ASSERT_NE(RowOf(Form->tlAttrInfo, "公路等级"), nullptr);

    // An edit of the budget name in the tree reaches the title line.
    Form->btnBudgetInfo->click();
    TTreeList* t = Form->tlBudgetInfo;
    TTreeListNode* row = RowOf(t, "预算名称");
    ASSERT_NE(row, nullptr);
    t->clickCell(row, 7);
    ASSERT_TRUE(t->editing());
    t->setEditText("某某公路单位工程");
    // Closing the editor commits the text. File and title are both checked, since an edit could
    // reach one and miss the other.
    t->closeEditor();
    EXPECT_EQ(OnDisk("YSMC")->Content, "某某公路单位工程");
    EXPECT_EQ(Form->LblProName->caption(), "某某公路单位工程 ");
}

// Adds a row and deletes the old one. The count would go 1, 2, 1 whichever row was deleted, so the
// final look into the file is what proves that item "A" is gone.
TEST_F(WindowManagersTest, MenuAddsAndDeletesRows) {
    OpenWithManagers({{.Code = "A", .Content = "1", .GroupNo = 2, .Name = "甲"}});
    Form->btnAttrInfo->click();
    TTreeList* t = Form->tlAttrInfo;
    ASSERT_EQ(t->count(), 1);
    t->contextPopup(5, 5);
    Form->PopupMnu1->closeMenu();
    Form->TBXItem1->click();
    EXPECT_EQ(t->count(), 2);
    t->setFocusedNode(t->item(0));
    // The answer is queued before the click, because the delete command asks its question while
    // click() is still running.
    dialogs::answerQuestion(true);
    Form->tbxbtnDel->click();
    EXPECT_EQ(t->count(), 1);
    EXPECT_EQ(OnDisk("A"), nullptr);
}

// Runs the export under three environments and then once with the save dialog cancelled. DISPLAY,
// PATH and the shell launcher hold for the whole process, so they are put back for the tests that
// follow.
TEST_F(WindowManagersTest, ExportWritesTheWorkbookAndOpensIt) {
    OpenWithManagers({{.Code = "YSMC", .Content = "某路段"}});
    std::vector<std::string> launched;
    // Records the paths instead of starting a program. The lambda refers to the local vector, so
    // it has to be taken out again before the vector goes out of scope.
    SetShellLauncher([&](const std::string& path) { launched.push_back(path); });
    Form->btnTechNorm->click();
    Form->tlTechNorm->add()->setText(2, "路基工程");
    Form->ExportLibraryDir = BASEINFO_BIN_DIR;
    // Walks the history from its end to the newest record of the kind; null means there is none
    // since the last reset.
    auto last = [](TDialogKind kind) -> const TDialogRecord* {
        const auto& h = dialogs::history();
        for (auto it = h.rbegin(); it != h.rend(); ++it)
            if (it->kind == kind) return &*it;
        return nullptr;
    };

    // With a display and an opener the workbook opens; without either the user is told where
    // it was saved.
    const std::string savedDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    // Copied into a string, like DISPLAY, because a later setenv may invalidate what getenv
    // returned. An unset DISPLAY is kept as an empty string, which the restoring code turns back
    // into unset.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::filesystem::create_directories(Dir.File("opener"));
    {
        // The script takes the place of the desktop's opener. The temporary stream closes at the
        // end of the statement, so the text is complete before the file is made executable.
        std::ofstream(Dir.File("opener/xdg-open")) << "#!/bin/sh\nexit 0\n";
        std::filesystem::permissions(Dir.File("opener/xdg-open"),
                                     std::filesystem::perms::owner_all);
    }
    const struct {
        bool display;
        bool opener;
        bool told;
    } cases[] = {{true, true, false}, {false, true, true}, {true, false, true}};
    for (const auto& c : cases) {
        dialogs::reset();
        launched.clear();
        if (c.display)
            setenv("DISPLAY", ":99", 1);
        else
            unsetenv("DISPLAY");
        // PATH is replaced, not extended, so an opener installed on the machine cannot change the
        // outcome.
        setenv("PATH", c.opener ? Dir.File("opener").c_str() : "/nonexistent", 1);
        // The answer has no extension; the export adds ".XLS", as the dialog record, the file and
        // the launched path must show.
        dialogs::answerSave(Dir.File("指标"));
        Form->tbxBtnExcel->click();
        const TDialogRecord* save = last(TDialogKind::Save);
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->fileName, Dir.File("指标.XLS"));
        EXPECT_EQ(save->filter, "导出EXCEL(*.XLS)|*.XLS");
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(Dir.File("指标.XLS"))));
        // The launch is attempted once in each of the three cases. The message for a missing
        // display or opener comes in addition to it, not instead.
        EXPECT_EQ(launched, std::vector<std::string>{Dir.File("指标.XLS")});
        const TDialogRecord* told = last(TDialogKind::Message);
        EXPECT_EQ(told != nullptr, c.told) << c.display << c.opener;
        if (told) {
            EXPECT_NE(told->text.find(Dir.File("指标.XLS")), std::string::npos) << "names the file";
            EXPECT_NE(told->text.find("已保存"), std::string::npos) << "says it was saved";
        }
    }
    setenv("PATH", savedPath.c_str(), 1);
    if (savedDisplay.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", savedDisplay.c_str(), 1);

    // The proposal is the budget name; cancelling writes nothing.
    launched.clear();
    dialogs::answerSave(std::nullopt);
    Form->tbxBtnExcel->click();
    EXPECT_TRUE(launched.empty());
    SetShellLauncher(nullptr);
}

// Types each date over the old one and ends with Return. Accepted forms vary or omit the separator
// or drop leading zeros, yet are stored alike; refused ones name a day that does not exist, lack
// the day, have nine digits or are no date.
TEST_F(WindowManagersTest, TypedDatesAreStoredInTheItemsForm) {
    OpenWithManagers(
        {{.Code = "WJCJSJ", .Content = "2024年03月15日", .Name = "编制日期", .Kind = 4}});
    Form->show();
    Form->btnBudgetInfo->click();
    TTreeList* t = Form->tlBudgetInfo;
    TTreeListNode* row = RowOf(t, "编制日期");
    ASSERT_NE(row, nullptr);
    const struct {
        const char* typed;
        const char* stored;  // empty: refused with a message, the old value stays
    } cases[] = {{"2009-8-1", "2009年08月01日"},
                 {"2009/08/01", "2009年08月01日"},
                 {"20090801", "2009年08月01日"},
                 {"2009年8月1日", "2009年08月01日"},
                 {"2010-12-31", "2010年12月31日"},
                 {"2009-2-30", ""},
                 {"明天", ""},
                 {"2009-8", ""},
                 {"200908011", ""}};
    // Carries the last accepted value along: the refused entries follow "2010-12-31", so each must
    // leave "2010年12月31日" standing.
    std::string current = "2024年03月15日";
    for (const auto& c : cases) {
        dialogs::reset();
        t->clickCell(row, 7);
        ASSERT_TRUE(t->editing()) << c.typed;
        t->pressKey(TKey::Tab, ssShift);  // leave and come back: the text is selected
        t->pressKey(TKey::Tab);
        ASSERT_EQ(t->focusedNode(), row);
        t->typeText(c.typed);
        EXPECT_FALSE(t->droppedDown()) << "typing does not open the calendar";
        t->pressKey(TKey::Return);
        EXPECT_FALSE(t->editing()) << c.typed;
        if (*c.stored) current = c.stored;
        EXPECT_EQ(row->text(7), current) << c.typed;
        EXPECT_EQ(OnDisk("WJCJSJ")->Content, current) << c.typed;
        // The reset at the head of the loop cleared earlier dialogs, so the newest record belongs
        // to this entry. The empty check comes first, since back() needs an element.
        const bool told = !dialogs::history().empty() &&
                          dialogs::history().back().kind == TDialogKind::Message &&
                          dialogs::history().back().text.find(c.typed) != std::string::npos;
        EXPECT_EQ(told, !*c.stored) << c.typed << ": a refused date is explained";
    }
}

TEST_F(WindowManagersTest, CalendarByKeysOpensOnTheCellsDate) {
    OpenWithManagers(
        {{.Code = "WJCJSJ", .Content = "2024年03月15日", .Name = "编制日期", .Kind = 4},
         {.Code = "WJXGSJ", .Content = "", .Name = "修改日期", .Kind = 4}});
    Form->show();
    Form->btnBudgetInfo->click();
    TTreeList* t = Form->tlBudgetInfo;
    TTreeListNode* row = RowOf(t, "编制日期");
    ASSERT_NE(row, nullptr);
    using namespace std::chrono;
    t->clickCell(row, 7);
    t->pressKey(TKey::F4);
    ASSERT_TRUE(t->droppedDown());
    EXPECT_EQ(Form->MthCalendar->date(), year{2024} / March / day{15}) << "on the cell's date";
    ASSERT_TRUE(Form->MthCalendar->widget()->isAncestorOf(keyboardTarget()))
        << "the calendar has the keyboard";
    // These calls go to whatever holds the keyboard, just shown to be the calendar. Left and Right
    // move a day, Up and Down a week, the page keys a month; the walk ends a week after its start,
    // so the stored date differs from the old one.
    pressKey(TKey::Right);     // 16 March
    pressKey(TKey::Down);      // 23 March
    pressKey(TKey::PageDown);  // 23 April
    pressKey(TKey::Left);      // 22 April
    pressKey(TKey::Up);        // 15 April
    pressKey(TKey::PageUp);    // 15 March
    pressKey(TKey::Down);      // 22 March
    pressKey(TKey::Return);
    EXPECT_FALSE(t->editing()) << "Return confirms";
    EXPECT_EQ(row->text(7), "2024年03月22日");
    EXPECT_EQ(OnDisk("WJCJSJ")->Content, "2024年03月22日");

    t->clickCell(row, 7);
    t->pressKey(TKey::Down, ssAlt);
    ASSERT_TRUE(t->droppedDown());
    // Moves to 23 March first, so that a date kept in spite of Escape would show in the file.
    pressKey(TKey::Right);
    pressKey(TKey::Escape);
    EXPECT_FALSE(t->editing()) << "Escape cancels";
    EXPECT_EQ(OnDisk("WJCJSJ")->Content, "2024年03月22日");

    // A cell without a date opens on today.
    TTreeListNode* empty = RowOf(t, "修改日期");
    t->clickCell(empty, 7);
    t->pressKey(TKey::F4);
    EXPECT_EQ(Form->MthCalendar->date(), TMonthCalendar::today());
    pressKey(TKey::Escape);
}

TEST_F(WindowManagersTest, TitleLinesFitTheHeader) {
    OpenWithManagers(
        {{.Code = "YSMC",
          .Content = "G15沈海高速公路XX段改扩建工程第一合同段",
          .Name = "预算名称",
          .Kind = 1},
         {.Code = "YSBH", .Content = "YS-2024-001", .Name = "预算编号", .Kind = 1},
         {.Code = "WJCJSJ", .Content = "2024年03月15日", .Name = "文件创建时间", .Kind = 4},
         {.Code = "WJXGSJ", .Content = "2026年12月18日", .Name = "文件修改时间", .Kind = 4},
         {.Code = "WJJJYJZY",
          .Content = "公路工程预算(工程量清单计价)",
          .Name = "计价依据",
          .Kind = 1},
         {.Code = "WJCSJJYJ",
          .Content = "《公路工程建设项目概算预算编制办法》(JTG 3830-2018)",
          .Name = "其他计价依据",
          .Kind = 1},
         {.Code = "WJQDK",
          .Content = "公路工程标准施工招标文件工程量清单(2018版)",
          .Name = "清单库",
          .Kind = 1},
         {.Code = "WJDEK",
          .Content = "公路工程预算定额(JTG/T 3832-2018)",
          .Name = "定额库",
          .Kind = 1},
         {.Code = "DQLB", .Content = "一类地区", .Name = "地区类别", .Kind = 2}});
    Form->show();
    Form->btnBudgetInfo->click();
    TLabel* line1 = Form->LblProName;
    TLabel* line2 = Form->lblFruitFileConfig;
    ASSERT_NE(line1->caption().find("2026年12月18日"), std::string::npos);
    // Wide enough, the first line shows whole, the modification date included.
    Form->setBounds(Form->left(), Form->top(), 1200, Form->height());
    // caption() keeps the full text while shownText() is what the label's width lets through; they
    // are equal when nothing is cut, and then there is no tooltip.
    EXPECT_EQ(line1->shownText(), line1->caption());
    EXPECT_TRUE(line1->widget()->toolTip().isEmpty());
    EXPECT_LT(line2->left() + line2->width(), Form->btnCheck->left())
        << "line 2 stops before the check button";

    // A narrower window: the lines end in "…", whole in the tooltip, still clear of the button.
    Form->setBounds(Form->left(), Form->top(), 700, Form->height());
    for (TLabel* line : {line1, line2}) {
        const std::string shown = line->shownText();
        // "…" takes three bytes in UTF-8, hence the last three are compared; the size is checked
        // first so that the subtraction cannot wrap.
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "…") << line->name();
        // The tooltip leaves out the spaces a caption may end with, so they are stripped before
        // comparing.
        std::string whole = line->caption();
        while (!whole.empty() && whole.back() == ' ') whole.pop_back();
        EXPECT_EQ(line->widget()->toolTip().toStdString(), whole)
            << line->name() << ": whole in the tooltip";
        // Measures the text the widget really holds in its own font, so a line that ends in "…"
        // but is still too wide fails too.
        EXPECT_LE(line->widget()->fontMetrics().horizontalAdvance(
                      line->widget()->property("text").toString()),
                  line->width());
    }
    EXPECT_LT(line2->left() + line2->width(), Form->btnCheck->left());
    Form->setBounds(Form->left(), Form->top(), 1200, Form->height());
    EXPECT_EQ(line1->shownText(), line1->caption()) << "and whole again when it fits";
}

// Tries three times to leave one unsaved text: a page change and a window close, both cancelled,
// then a page change answered with Yes. Each answer is queued before its step, and a cancelled
// step leaves the text unsaved, so the next one asks again.
TEST_F(WindowManagersTest, UnsavedDescriptionAsksBeforeThePageOrTheWindowGoes) {
    OpenWithManagers({{.Code = "YSMC", .Content = "某路段", .Name = "预算名称", .Kind = 1}});
    Form->show();
    Form->btnCompileInfo->click();
    ASSERT_GT(Form->tabCompileInfo->controlCount(), 0);
    auto* description = dynamic_cast<TRichEditForm*>(Form->tabCompileInfo->control(0));
    ASSERT_NE(description, nullptr);
    description->btnBrowse->click();  // edit mode
    ASSERT_TRUE(description->EditMode());
    QWidget* editor = description->RichEdt->widget();
    editor->setFocus();
    ASSERT_TRUE(typeTextOn(editor, "说明"));

    dialogs::reset();
    dialogs::answerSaveChanges(platform::idCancel);
    Form->btnBudgetInfo->click();
    EXPECT_EQ(Form->pgcInfo->activePageIndex(), InfoPage::Description) << "cancelled: it stays";
    EXPECT_EQ(dialogs::history().back().kind, TDialogKind::SaveChanges);

    dialogs::answerSaveChanges(platform::idCancel);
    Form->close();
    EXPECT_TRUE(Form->widget()->isVisible()) << "the window stays open too";

    dialogs::answerSaveChanges(platform::idYes);
    Form->btnAttrInfo->click();
    EXPECT_EQ(Form->pgcInfo->activePageIndex(), InfoPage::Attributes);
    auto doc = TIoModule::OpenDocument(Dir.File("Unit.db"), false);
    TBaseInfoTable* t = doc->BaseInfoTable();
    t->Open();
    // The document started with the single item YSMC, so a BZXX record in the file has to come
    // from this save.
    ASSERT_TRUE(t->Locate("Code", std::string("BZXX"))) << "saved on 保存";
    // Three answers were queued and none may be left, which shows that each of the three steps did
    // ask.
    EXPECT_EQ(dialogs::pendingAnswers(), 0);
}

}  // namespace
