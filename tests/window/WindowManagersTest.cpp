// The window with the real tree and indicator managers over a real document: what a user's
// clicks in the window end up storing.
#include <filesystem>
#include <fstream>

#include "tests/window/WindowFixture.h"
#include "host/IoModule.h"

using namespace windowtest;
using namespace platform;

namespace {

class WindowManagersTest : public WindowTest {
protected:
    // The item as a fresh reader of the document file sees it.
    std::unique_ptr<TBaseInfo> OnDisk(const std::string& code) {
        auto doc = TIoModule::OpenDocument(Dir.File("Unit.db"), false);
        TBaseInfoTable* t = doc->BaseInfoTable();
        t->Open();
        for (t->MoveFirst(); !t->Eof(); t->MoveNext()) {
            auto* r = dynamic_cast<TBaseInfo*>(t->GetCurObject());
            if (r->Code == code) {
                auto copy = std::make_unique<TBaseInfo>(nullptr, osFromFile);
                copy->Code = r->Code;
                copy->Content = r->Content;
                copy->Flag = r->Flag;
                return copy;
            }
        }
        return nullptr;
    }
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
    auto stored = OnDisk("JSDW");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Flag, 5);

    // Cancelling leaves the record alone.
    t->clickCell(row, 12);
    t->dropDown();
    Form->ckbTB->setChecked(true);
    Form->btnPopSpecCancel->click();
    EXPECT_EQ(OnDisk("JSDW")->Flag, 5);
    EXPECT_EQ(row->text(12), "5");
}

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
    t->closeEditor();
    EXPECT_EQ(OnDisk("YSMC")->Content, "某某公路单位工程");
    EXPECT_EQ(Form->LblProName->caption(), "某某公路单位工程 ");
}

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
    dialogs::answerQuestion(true);
    Form->tbxbtnDel->click();
    EXPECT_EQ(t->count(), 1);
    EXPECT_EQ(OnDisk("A"), nullptr);
}

TEST_F(WindowManagersTest, ExportWritesTheWorkbookAndOpensIt) {
    OpenWithManagers({{.Code = "YSMC", .Content = "某路段"}});
    std::vector<std::string> launched;
    SetShellLauncher([&](const std::string& path) { launched.push_back(path); });
    Form->btnTechNorm->click();
    Form->tlTechNorm->add()->setText(2, "路基工程");

    Form->ExportLibraryDir = BASEINFO_BIN_DIR;
    dialogs::answerSave(Dir.File("指标"));
    Form->tbxBtnExcel->click();
    const TDialogRecord& save = dialogs::history().back();
    EXPECT_EQ(save.kind, TDialogKind::Save);
    EXPECT_EQ(save.fileName, Dir.File("指标.XLS"));
    EXPECT_EQ(save.filter, "导出EXCEL(*.XLS)|*.XLS");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(Dir.File("指标.XLS"))));
    EXPECT_EQ(launched, std::vector<std::string>{Dir.File("指标.XLS")});

    // The proposal is the budget name; cancelling writes nothing.
    dialogs::answerSave(std::nullopt);
    Form->tbxBtnExcel->click();
    EXPECT_EQ(launched.size(), 1u);
    SetShellLauncher(nullptr);
}

}  // namespace
