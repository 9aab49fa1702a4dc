// The basic-information window: layout, navigation, the tree menu, the check button, the
// date and flag panels, the title lines and the indicator page.
#include <fstream>

#include "components/AsButtons.h"
#include "components/AsPanel.h"
#include "tests/window/WindowFixture.h"

using namespace windowtest;
using namespace platform;

namespace {

// Opening the stream for output is what creates the file. The temporary is closed at the end of
// the statement, so the file exists on disk before the caller's next line looks for it; an
// existing file would be emptied.
void touch(const std::string& path) {
    std::ofstream(path) << "";
}

// Hidden columns are included, so a position in the result equals the column index the other tests
// use, e.g. 9 for "代号" and 12 for "检测标记".
std::vector<std::string> captions(const TTreeList* tree) {
    std::vector<std::string> c;
    for (int i = 0; i < tree->columnCount(); ++i) c.push_back(tree->column(i)->caption());
    return c;
}

std::vector<TColumnKind> kinds(const TTreeList* tree) {
    std::vector<TColumnKind> k;
    for (int i = 0; i < tree->columnCount(); ++i) k.push_back(tree->column(i)->kind());
    return k;
}

// Returns indices rather than captions because captions can be empty, as column 10 shows, and
// would not identify a column.
std::vector<int> visibleColumns(const TTreeList* tree) {
    std::vector<int> v;
    for (int i = 0; i < tree->columnCount(); ++i)
        if (tree->column(i)->visible()) v.push_back(i);
    return v;
}

// --- Layout

TEST_F(WindowTest, LayoutAtCreation) {
    CreateForm(false);
    TBaseInfoForm& f = *Form;
    EXPECT_EQ(f.caption(), "基本信息");
    // Written as origin plus size, so the window measures 1016 by 694 and its right and bottom
    // edges lie at 1440 and 784.
    EXPECT_EQ(f.boundsRect(), (TRect{424, 90, 424 + 1016, 90 + 694}));
    EXPECT_EQ(f.font().Name, "宋体");
    // A negative height counts the character height alone, without internal leading, so -12 means
    // 12-pixel characters.
    EXPECT_EQ(f.font().Height, -12);
    // The records manager is attached when the window is shown, not when it is created; the
    // navigation test checks the other half of this.
    EXPECT_EQ(f.InfoMan, nullptr);
    EXPECT_EQ(f.FlagTree, nullptr);

    EXPECT_EQ(f.pgcInfo->pageCount(), 7);
    // With the tabs hidden, the buttons in the left column are the user's way to change pages.
    EXPECT_FALSE(f.pgcInfo->showTabs());
    EXPECT_EQ(f.pgcInfo->activePageIndex(), 0);
    // This order fixes the page numbers used as plain integers in the rest of the tests: 0 budget,
    // 1 description, 2 characteristics, 3 calculation, 4 indicators, 5 signatures, 6 filing.
    // Moving a sheet means changing those numbers too.
    const std::vector<TTabSheet*> sheets = {f.tabBudgetInfo,  f.tabCompileInfo, f.tabAttrInfo,
                                            f.tabCalcInfo,    f.tabTechNorm,    f.tabAuditing,
                                            f.tabOnlineFiling};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(f.pgcInfo->page(i), sheets[static_cast<size_t>(i)]);
    // The characteristics tree hangs on a sheet without a page control, so its parent is not one
    // of the seven pages compared above.
    EXPECT_EQ(f.tlAttrInfo->parent(), f.NxTabSheet1);
    EXPECT_EQ(f.NxTabSheet1->pageControl(), nullptr);

    EXPECT_FALSE(f.btnAuditing->visible());
    EXPECT_FALSE(f.pnlBottom->visible());
    EXPECT_FALSE(f.pnlCalendar->visible());
    EXPECT_FALSE(f.pnlPopState->visible());
    EXPECT_TRUE(f.btnBudgetInfo->Down());
    EXPECT_FALSE(f.btnAttrInfo->Down());
    EXPECT_EQ(f.MthCalendar->date(), TMonthCalendar::today());
    EXPECT_EQ(f.btnCheck->caption(), "检查必填项");
    EXPECT_EQ(f.pnlLeft->width(), 154);
    EXPECT_EQ(f.pnlTop->height(), 113);

    // Navigation column: caption, top, radio group.
    const struct {
        components::TAsSpeedButton* button;
        const char* caption;
        int top;
    } nav[] = {{f.btnBudgetInfo, "预算、招投标信息", 0}, {f.btnCompileInfo, "编 制 说 明", 56},
               {f.btnAttrInfo, "工程特征信息", 112},     {f.btnCalcInfo, "费 用 组 成", 168},
               {f.btnTechNorm, "技术经济指标", 224},     {f.btnOnlineFiling, "备案信息", 280},
               {f.btnAuditing, "审核签字信息", 336}};
    for (const auto& n : nav) {
        // The caption is read through both accessors, since the button offers two and they have to
        // agree.
        EXPECT_EQ(n.button->caption(), n.caption);
        EXPECT_EQ(n.button->Caption(), n.caption);
        // Buttons are 120 wide and 35 high and follow each other at a pitch of 56. The signature
        // button keeps its slot at 336 although it is hidden at creation.
        EXPECT_EQ(n.button->boundsRect(), (TRect{21, n.top, 141, n.top + 35})) << n.caption;
        EXPECT_EQ(n.button->Style(), components::bsEncarta);
        // A shared non-zero group index is what makes the buttons exclusive: pressing one releases
        // the others.
        EXPECT_EQ(n.button->GroupIndex(), 1);
        EXPECT_EQ(n.button->parent(), f.pnlLeft);
    }

    // Menu items in order.
    std::vector<std::string> menu;
    // Separators become "-" so that one vector comparison covers both the captions and the
    // grouping.
    for (int i = 0; i < f.PopupMnu1->count(); ++i)
        menu.push_back(f.PopupMnu1->item(i)->isSeparator() ? "-" : f.PopupMnu1->item(i)->caption());
    EXPECT_EQ(menu, (std::vector<std::string>{"增加节点", "增加子节点", "删除", "-", "上移", "下移",
                                              "套用模板", "另存模板", "编辑模板", "-", "显示代码列",
                                              "-", "历史记录…"}));
    // The tag holds the state of template editing: 1 while the item offers to start it, 2 while it
    // offers to end it. The menu tests below rely on both values.
    EXPECT_EQ(f.btnEditTemplte->tag(), 1);

    // Indicator toolbar.
    std::vector<std::string> tools;
    for (int i = 0; i < f.TBXToolbar1->itemCount(); ++i) {
        TToolItem* t = f.TBXToolbar1->item(i);
        // Edit fields are listed by component name in brackets, which keeps them distinct from
        // buttons and labels listed by caption.
        tools.push_back(t->kind() == TToolItemKind::Separator ? "-"
                        : t->kind() == TToolItemKind::Edit    ? "[" + t->name() + "]"
                                                              : t->caption());
    }
    EXPECT_EQ(tools, (std::vector<std::string>{"导出Excel", "-", "当期指数:", "[edtNorm]", "-",
                                               "应用全部", "-", "单方造价:", "[edtMeterCost]"}));
    // The unit cost is a result the window fills in, while the index is typed by the user and
    // handed to the indicator manager.
    EXPECT_TRUE(f.edtMeterCost->readOnly());
    EXPECT_FALSE(f.edtNorm->readOnly());
    EXPECT_EQ(f.tbxBtnExcel->imageIndex(), 0);
    EXPECT_EQ(f.ImageList1->count(), 1);
}

TEST_F(WindowTest, InformationTreeColumns) {
    CreateForm(false);
    TBaseInfoForm& f = *Form;
    // Thirteen columns, indices 0 to 12. The ones addressed by number elsewhere are 4 (group), 7
    // (content), 9 (code), 10 (date drop-down) and 12 (flag).
    const std::vector<std::string> common = {"序号",     "名称",     "引用内容", "扩展值",   "组别",
                                             "编辑类型", "下拉列",   "内容",     "计量单位", "代号",
                                             "",         "备案信息", "检测标记"};
    using K = TColumnKind;
    const std::vector<K> commonKinds = {K::Plain, K::Plain,    K::Memo,    K::Plain, K::Plain,
                                        K::Plain, K::PickList, K::Wrapper, K::Plain, K::Plain,
                                        K::Popup, K::Plain,    K::Popup};
    EXPECT_EQ(captions(f.tlBudgetInfo), common);
    EXPECT_EQ(captions(f.tlAttrInfo), common);
    // The filing tree differs from the common layout in the heading of column 11 alone; its column
    // kinds stay the same.
    auto filing = common;
    filing[11] = "备案标识";
    EXPECT_EQ(captions(f.tlOnlineFiling), filing);
    auto calc = common;
    // The calculation tree has an extra button column at 11, which pushes the following ones up by
    // one. Its flag column is therefore 13, not 12, and the drop-down check at the end of this
    // test asks for 13.
    calc.insert(calc.begin() + 11, "");
    EXPECT_EQ(captions(f.tlCalcInfo), calc);
    for (TTreeList* t : {f.tlBudgetInfo, f.tlAttrInfo, f.tlOnlineFiling})
        EXPECT_EQ(kinds(t), commonKinds) << t->name();
    auto calcKinds = commonKinds;
    calcKinds.insert(calcKinds.begin() + 11, K::Button);
    EXPECT_EQ(kinds(f.tlCalcInfo), calcKinds);

    // Named columns the window and the module read.
    EXPECT_EQ(f.tlcBudgetInfoCode->index(), 9);
    EXPECT_EQ(f.tlcBudgetInfoGroupNo->index(), 4);
    EXPECT_EQ(f.tlcBudgetInfoFlag->index(), 12);
    EXPECT_EQ(f.tlcBudgetInfoCode->name(), "tlcBudgetInfoCode");
    EXPECT_EQ(f.tlColOnlineFilingCode->name(), "tlColOnlineFilingCode");
    EXPECT_EQ(f.tlcCalcInfoBtn->name(), "tlcCalcInfoBtn");
    EXPECT_EQ(f.tlcCalcInfoBtn->index(), 11);

    // Normal layout with the initial widths.
    const struct {
        TTreeList* tree;
        int w0, w1, w7;
    } widths[] = {{f.tlBudgetInfo, 33, 81, 208},
                  {f.tlAttrInfo, 37, 141, 364},
                  {f.tlCalcInfo, 37, 141, 364},
                  {f.tlOnlineFiling, 69, 141, 364}};
    for (const auto& w : widths) {
        // Number, name and content are all that shows at first. The other ten or eleven columns
        // exist but are hidden, and the menu captions later depend on which of them have been made
        // visible.
        EXPECT_EQ(visibleColumns(w.tree), (std::vector<int>{0, 1, 7})) << w.tree->name();
        EXPECT_EQ(w.tree->column(0)->width(), w.w0);
        EXPECT_EQ(w.tree->column(1)->width(), w.w1);
        EXPECT_EQ(w.tree->column(7)->width(), w.w7);
        EXPECT_EQ(w.tree->column(6)->dropDownRows, 12);
        // One menu serves all four trees, so its commands have to work out from the shown page
        // which tree they are meant for.
        EXPECT_EQ(w.tree->popupMenu(), f.PopupMnu1);
        EXPECT_TRUE(w.tree->options().showBands);
        EXPECT_TRUE(w.tree->options().autoWidth);
        EXPECT_EQ(w.tree->options().rowHeight, 20);
    }
    EXPECT_TRUE(f.tlBudgetInfo->options().autoRowHeight);
    EXPECT_FALSE(f.tlAttrInfo->options().autoRowHeight);

    // Drop-downs: the calendar in the budget and filing date columns, the flag panel in the
    // flag columns.
    EXPECT_EQ(f.tlBudgetInfo->column(10)->popupControl, f.pnlCalendar);
    EXPECT_EQ(f.tlOnlineFiling->column(10)->popupControl, f.pnlCalendar);
    // Column 10 is of the popup kind in this tree too, but no panel is attached to it at creation.
    EXPECT_EQ(f.tlAttrInfo->column(10)->popupControl, nullptr);
    for (TTreeList* t : {f.tlBudgetInfo, f.tlAttrInfo, f.tlOnlineFiling})
        EXPECT_EQ(t->column(12)->popupControl, f.pnlPopState);
    EXPECT_EQ(f.tlCalcInfo->column(13)->popupControl, f.pnlPopState);
    EXPECT_NE(dynamic_cast<components::TAsPanel*>(f.pnlCalendar), nullptr);
}

TEST_F(WindowTest, TechNormColumns) {
    CreateForm(false);
    TTreeList* t = Form->tlTechNorm;
    EXPECT_EQ(captions(t),
              (std::vector<std::string>{"序号", "编码", "项目名称", "特征描述", "单位", "工程量",
                                        "平方米造价", "单方造价", "合价", "技术经济指标",
                                        "当期指数", "审核指数", "标准项目指标现值"}));
    // Hidden here are 6, 7, 11 and 12: square-metre cost, unit cost, audit index and the present
    // value of the standard indicator.
    EXPECT_EQ(visibleColumns(t), (std::vector<int>{0, 1, 2, 3, 4, 5, 8, 9, 10}));
    // Eleven widths for columns 0 to 10; the last two columns are hidden and their widths are left
    // unchecked.
    const int widths[] = {61, 69, 261, 155, 69, 89, 89, 88, 92, 90, 71};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(t->column(i)->width(), widths[i]) << i;
    // Text columns 0 to 4 are left-aligned, numeric columns from 5 on are right-aligned.
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(t->column(i)->alignment(), i < 5 ? TAlignment::Left : TAlignment::Right) << i;
    EXPECT_TRUE(t->column(2)->multiLine());
    EXPECT_TRUE(t->column(3)->multiLine());
    // This named column is the one whose width the indicator button changes with each click.
    EXPECT_EQ(Form->tlcTechNormAttr, t->column(3));
    EXPECT_FALSE(t->options().showBands);
    EXPECT_FALSE(t->options().autoWidth);
    EXPECT_TRUE(t->options().autoRowHeight);
    EXPECT_EQ(t->popupMenu(), nullptr);
}

// --- Marker files

TEST_F(WindowTest, OnlineFilingButtonFollowsTheMarkerFile) {
    // The pass without the file has to come first, because the file stays in the directory once
    // made. A new form is created in each pass, and the button is already right before the window
    // is shown.
    for (bool marker : {false, true}) {
        if (marker) touch(Dir.File("kelan.ini"));
        CreateForm();
        EXPECT_EQ(Form->btnOnlineFiling->visible(), !marker) << marker;
    }
}

// --- Navigation

TEST_F(WindowTest, NavigationSelectsThePageAndRefreshesIt) {
    // The figures give the unit cost checked at the end: 1000000 / 800 = 1250, printed with two
    // decimals and followed by the unit text from the third record.
    OpenDocument({{.Code = "ZZJ", .Content = "1000000"},
                  {.Code = "JZMJ", .Content = "800"},
                  {.Code = "JZGMDW", .Content = "平方米"}});
    CreateForm();
    ShowForm();
    EXPECT_EQ(Form->InfoMan, Man.get());
    EXPECT_EQ(Form->pgcInfo->activePageIndex(), 0);
    // The budget tree manager is connected to its navigation button by the time the window has
    // been shown.
    EXPECT_EQ(Tree(Man->BudgetTreeMan).Button, Form->btnBudgetInfo);

    // The vectors pin the order of the calls as well as their presence, and the order differs by
    // page: budget and characteristics reload before the band caption is set, filing and
    // calculation set the caption before they reload.
    const struct {
        components::TAsSpeedButton* button;
        int page;
        std::vector<std::string> calls;
    } cases[] = {
        {Form->btnAttrInfo, 2, {"attr.Reload", "attr.SetBandCaption(工程特征信息)"}},
        {Form->btnCalcInfo,
         3,
         {"calc.RefreshCalcContents", "calc.SetBandCaption(费 用 组 成)", "calc.Reload"}},
        {Form->btnOnlineFiling, 6, {"filing.SetBandCaption(备案信息)", "filing.Reload"}},
        {Form->btnTechNorm, 4, {"technorm.SetSourceRoot(none)", "technorm.Rebuild"}},
        {Form->btnCompileInfo,
         1,
         {"description.SetInfoTable", "description.ShowInSheet(tabCompileInfo)",
          "description.OpenDescription"}},
        {Form->btnBudgetInfo, 0, {"budget.Reload", "budget.SetBandCaption(预算、招投标信息)"}},
    };
    // The budget button comes last on purpose of order: the window starts on page 0, so only after
    // the other clicks does this case prove a real change of page.
    for (const auto& c : cases) {
        // Remembering the length of the log limits the comparison to what this one click caused.
        const size_t from = Calls.size();
        c.button->click();
        EXPECT_EQ(Form->pgcInfo->activePageIndex(), c.page) << c.button->name();
        EXPECT_TRUE(c.button->Down());
        EXPECT_EQ(PageCallsFrom(from), c.calls) << c.button->name();
    }
    // The indicator page shows the unit cost.
    EXPECT_EQ(Form->edtMeterCost->text(), "1250.00元/平方米");
}

TEST_F(WindowTest, ShowingAgainOpensTheBudgetPageAndKeepsTheButtonPressed) {
    OpenDocument({});
    CreateForm();
    ShowForm();
    Form->btnAttrInfo->click();
    ASSERT_EQ(Form->pgcInfo->activePageIndex(), 2);
    // Taken after the move to page 2, so the budget reload found below can only come from the
    // second show.
    const size_t from = Calls.size();
    ShowForm();
    EXPECT_EQ(Form->pgcInfo->activePageIndex(), 0);
    EXPECT_EQ(
        PageCallsFrom(from),
        (std::vector<std::string>{"budget.Reload", "budget.SetBandCaption(预算、招投标信息)"}));
    // Showing resets the page but not the button group, so the pressed button may name a different
    // page from the one displayed.
    EXPECT_TRUE(Form->btnAttrInfo->Down());
    EXPECT_FALSE(Form->btnBudgetInfo->Down());
}

TEST_F(WindowTest, CompileDescriptionNeedsTheModule) {
    OpenDocument({});
    // The form is created but never shown here. The click must neither leave page 0 nor reach the
    // description manager.
    CreateForm(false);
    Form->btnCompileInfo->click();
    EXPECT_EQ(Form->pgcInfo->activePageIndex(), 0);
    EXPECT_TRUE(Calls.empty());
}

TEST_F(WindowTest, TechNormButtonWidensTheFeatureColumnEachTime) {
    OpenDocument({});
    CreateForm();
    ShowForm();
    // The width is read after the show, so the difference below comes from the three clicks alone.
    // Each adds one, although the second and third click find the page already open.
    const int before = Form->tlcTechNormAttr->width();
    for (int i = 0; i < 3; ++i) Form->btnTechNorm->click();
    EXPECT_EQ(Form->tlcTechNormAttr->width(), before + 3);
    EXPECT_EQ(Form->edtMeterCost->text(), "");  // no cost, no area
}

TEST_F(WindowTest, WithoutTreeManagersTheCommandsDoNothing) {
    // Apart from the final page number nothing is compared: the point is that navigation, menu
    // opening and menu commands all tolerate absent managers.
    OpenDocument({}, false);
    CreateForm();
    ShowForm();
    for (auto* b : {Form->btnAttrInfo, Form->btnCalcInfo, Form->btnTechNorm, Form->btnOnlineFiling,
                    Form->btnCompileInfo, Form->btnBudgetInfo})
        b->click();
    // These four pages carry the information trees, so the commands do find a tree here and still
    // have no manager to call.
    for (int page : {0, 2, 3, 6}) {
        Form->pgcInfo->setActivePageIndex(page);
        Form->tlBudgetInfo->contextPopup(4, 4);
        for (TMenuItem* item : {Form->TBXItem1, Form->tbxMoveUp, Form->TBXItem3, Form->TBXItem4,
                                Form->btnEditTemplte, Form->TBXItem5})
            item->click();
    }
    // The loop ended on page 6, and none of the menu commands moved away from it.
    EXPECT_EQ(Form->pgcInfo->activePageIndex(), 6);
}

// --- Tree menu

// The window shown over an empty document.
class ShownWindowTest : public WindowTest {
protected:
    // The order matters: the base class prepares the fixture, the document must be open before the
    // form is created, and the show is what attaches the records manager to the window.
    void SetUp() override {
        WindowTest::SetUp();
        OpenDocument({});
        CreateForm();
        ShowForm();
    }
};

class TreeMenuTest : public ShownWindowTest {
protected:
    // Opens the menu on the tree of the shown page (or the budget tree).
    void Popup() {
        // Pages without an information tree yield null, and the menu is then opened on the budget
        // tree. Item states are set on opening and survive closing, so tests can inspect or click
        // items after this helper returns.
        TTreeList* t = Form->treeOfPage(Form->pgcInfo->activePageIndex());
        (t ? t : Form->tlBudgetInfo)->contextPopup(10, 10);
        Form->PopupMnu1->closeMenu();
    }
};

TEST_F(TreeMenuTest, ItemStatesByPage) {
    // One row each in the characteristics and indicator trees; the budget, calculation and filing
    // trees stay empty, which is why pages 0, 3 and 6 expect the row commands to be disabled.
    Form->tlAttrInfo->add();
    Form->tlTechNorm->add();
    // On page 4 the helper opens the menu over the empty budget tree, yet the row commands are
    // expected to be enabled. The states therefore follow the page, not the tree under the mouse.
    const struct {
        int page;
        bool rows;    // "增加子节点" and "删除" enabled
        bool moving;  // "上移" and "下移" shown
    } cases[] = {{0, false, false}, {2, true, false}, {3, false, true},
                 {4, true, false},  {5, true, false}, {6, false, false}};
    for (const auto& c : cases) {
        Form->pgcInfo->setActivePageIndex(c.page);
        Popup();
        EXPECT_EQ(Form->tbxbtnAddChildNode->enabled(), c.rows) << c.page;
        EXPECT_EQ(Form->tbxbtnDel->enabled(), c.rows) << c.page;
        // Adding a node is possible in an empty tree as well, so this item does not depend on
        // rows.
        EXPECT_TRUE(Form->TBXItem1->enabled());
        EXPECT_EQ(Form->tbxMoveUp->visible(), c.moving) << c.page;
        EXPECT_EQ(Form->tbxMoveDown->visible(), c.moving) << c.page;
    }
    // The compile-description page leaves the menu as it was.
    Form->pgcInfo->setActivePageIndex(2);
    Popup();
    Form->pgcInfo->setActivePageIndex(1);
    Form->tlBudgetInfo->clearNodes();
    Popup();
    EXPECT_TRUE(Form->tbxbtnDel->enabled());
}

TEST_F(TreeMenuTest, CaptionsFollowTheShownTreesColumns) {
    Popup();
    EXPECT_EQ(Form->TBXItem5->caption(), "显示代码列");
    EXPECT_EQ(Form->btnEditTemplte->caption(), "编辑模板");
    // Full layout on the characteristics tree: the menu there offers to end editing.
    Form->tlAttrInfo->column(9)->setVisible(true);
    // Only column visibility changes here, no menu command is clicked. Both captions and the tag
    // must therefore be worked out from the columns when the menu opens.
    Form->tlAttrInfo->column(4)->setVisible(true);
    Form->pgcInfo->setActivePageIndex(2);
    Popup();
    EXPECT_EQ(Form->TBXItem5->caption(), "隐藏代码列");
    EXPECT_EQ(Form->btnEditTemplte->tag(), 2);
    EXPECT_EQ(Form->btnEditTemplte->caption(), "完成编辑");
    // Back on the budget page the state is taken from its tree again.
    Form->pgcInfo->setActivePageIndex(0);
    Popup();
    EXPECT_EQ(Form->btnEditTemplte->caption(), "编辑模板");
}

TEST_F(TreeMenuTest, TemplateEditingNeedsTheDebugMarker) {
    Popup();
    EXPECT_FALSE(Form->btnEditTemplte->visible());
    // The same form is kept, so the marker is looked up at each opening of the menu and not once
    // at creation.
    touch(Dir.File("_DeBug.Log"));
    Popup();
    EXPECT_TRUE(Form->btnEditTemplte->visible());
    const size_t from = Calls.size();
    // The menu is not reopened between the two clicks: the item itself switches its tag from 1 to
    // 2 and back, and the tag decides between on and off.
    Form->btnEditTemplte->click();
    EXPECT_EQ(Form->btnEditTemplte->tag(), 2);
    Form->btnEditTemplte->click();
    EXPECT_EQ(Form->btnEditTemplte->tag(), 1);
    EXPECT_EQ(CallsFrom(from), (std::vector<std::string>{"budget.SetTemplateMode(on)",
                                                         "budget.SetTemplateMode(off)"}));
}

TEST_F(TreeMenuTest, CommandsGoToTheShownPagesTree) {
    // The calculation tree needs a row, or adding a child node would be disabled on page 3.
    Form->tlCalcInfo->add();
    const struct {
        int page;
        // A pointer to member lets the table name the menu item without reading it from a
        // particular form object; it is applied to the form at the click.
        TMenuItem* TBaseInfoForm::*item;
        std::string call;
    } cases[] = {
        {0, &TBaseInfoForm::TBXItem1, "budget.AddNode"},
        {2, &TBaseInfoForm::TBXItem1, "attr.AddNode"},
        {3, &TBaseInfoForm::tbxbtnAddChildNode, "calc.AddNode(child)"},
        {3, &TBaseInfoForm::tbxMoveUp, "calc.MoveUp"},
        {3, &TBaseInfoForm::tbxMoveDown, "calc.MoveDown"},
        {6, &TBaseInfoForm::TBXItem3, "filing.ApplyTemplate"},
        {2, &TBaseInfoForm::TBXItem4, "attr.SaveTemplate"},
        {6, &TBaseInfoForm::TBXItem5, "filing.ShowCodeColumn(on)"},
    };
    for (const auto& c : cases) {
        Form->pgcInfo->setActivePageIndex(c.page);
        // Opening the menu first puts the items into the state for this page. The log position is
        // taken afterwards, so the single expected call belongs to the click.
        Popup();
        const size_t from = Calls.size();
        ((*Form).*c.item)->click();
        EXPECT_EQ(CallsFrom(from), std::vector<std::string>{c.call}) << c.call;
    }
    // The code-column item switches its caption; the next one hides the column again.
    EXPECT_EQ(Form->TBXItem5->caption(), "隐藏代码列");
    const size_t from = Calls.size();
    Form->TBXItem5->click();
    EXPECT_EQ(CallsFrom(from), std::vector<std::string>{"filing.ShowCodeColumn(off)"});
    EXPECT_EQ(Form->TBXItem5->caption(), "显示代码列");
    // Pages without a tree pass nothing on.
    Form->pgcInfo->setActivePageIndex(4);
    const size_t none = Calls.size();
    Form->TBXItem1->click();
    Form->TBXItem3->click();
    EXPECT_EQ(Calls.size(), none);
}

TEST_F(TreeMenuTest, DeleteAsksFirst) {
    // Without a row the delete item would be disabled and no question would appear.
    Form->tlBudgetInfo->add();
    for (bool yes : {false, true}) {
        Popup();
        // The answer has to be in place before the click, because the question is asked and
        // answered inside it.
        dialogs::answerQuestion(yes);
        const size_t from = Calls.size();
        Form->tbxbtnDel->click();
        EXPECT_EQ(CallsFrom(from), yes ? std::vector<std::string>{"budget.DeleteFocused"}
                                       : std::vector<std::string>{});
        // The question must appear for both answers. The assertion stops the test before back() is
        // called on an empty history.
        ASSERT_FALSE(dialogs::history().empty());
        EXPECT_EQ(dialogs::history().back().kind, TDialogKind::Question);
        EXPECT_EQ(dialogs::history().back().text, "确定要删除当前选中的所有节点吗？");
    }
}

TEST_F(WindowTest, TreeMenuAndDescriptionReachTheModulesManagerAsItIsNow) {
    OpenDocument({});
    CreateForm();
    // Not shown yet: the window holds no manager, the module does.
    Form->TBXItem1->click();
    Form->btnCompileInfo->click();
    // The whole log is compared, so opening the document and creating the form must not have
    // called any manager either.
    EXPECT_EQ(Calls, (std::vector<std::string>{"budget.AddNode", "description.SetInfoTable",
                                               "description.ShowInSheet(tabCompileInfo)",
                                               "description.OpenDescription"}));
    EXPECT_EQ(Form->InfoMan, nullptr);
    // Once the module has released its manager, the commands find none.
    ShowForm();
    Form->pgcInfo->setActivePageIndex(0);
    // The manager is destroyed while the window is still shown. The commands have to ask the
    // module for it at each use; a pointer kept from the show would refer to a dead object.
    Man.reset();
    const size_t from = Calls.size();
    // With "yes" prepared, a delete that got as far as the question would go on to the manager.
    // The empty history at the end proves it stops earlier.
    dialogs::answerQuestion(true);
    for (TMenuItem* item :
         {Form->TBXItem1, Form->tbxbtnAddChildNode, Form->tbxbtnDel, Form->tbxMoveUp,
          Form->TBXItem3, Form->TBXItem4, Form->btnEditTemplte, Form->TBXItem5})
        item->click();
    Form->btnCompileInfo->click();
    EXPECT_EQ(Calls.size(), from);
    EXPECT_TRUE(dialogs::history().empty());
}

TEST_F(TreeMenuTest, CommandsNeedTheModule) {
    Form->Module = nullptr;
    // The row makes the delete item available, so its silence comes from the missing module and
    // not from a disabled item.
    Form->tlBudgetInfo->add();
    Popup();
    const size_t from = Calls.size();
    for (TMenuItem* item : {Form->TBXItem1, Form->tbxbtnAddChildNode, Form->tbxbtnDel,
                            Form->TBXItem3, Form->TBXItem4, Form->TBXItem5})
        item->click();
    EXPECT_EQ(Calls.size(), from);
    EXPECT_TRUE(dialogs::history().empty());  // not even the delete question
}

// --- The check button

TEST_F(WindowTest, CheckShowsTheMissingItemsInTheMessageWindow) {
    // The flags are tested against the mask 5 of this status: 1 & 5 = 1 and 4 & 5 = 4 make the
    // first two items required, 2 & 5 = 0 leaves the third out. A content of "0" counts as not
    // filled in, and group 2 puts the item under the characteristics heading.
    OpenDocument({{.Code = "BZZT", .Content = "招标", .Name = "编制状态"},
                  {.Code = "A", .Content = "", .Name = "建设单位", .Flag = 1},
                  {.Code = "B", .Content = "0", .GroupNo = 2, .Name = "路线长度", .Flag = 4},
                  {.Code = "C", .Content = "", .Name = "投标人", .Flag = 2}});
    CreateForm();
    ShowForm();
    std::string caption, text;
    bool readOnly = false;
    // The callback runs while the message window is open, so the values are copied out for the
    // checks after the click. It returns None because the OK button it presses already closes the
    // window.
    dialogs::answerModal([&](TForm& form) {
        // A cast to a reference throws if another kind of window appears, so a wrong dialog cannot
        // go unnoticed.
        auto& m = dynamic_cast<TMessageForm&>(form);
        caption = m.caption();
        text = m.mmoInfo->text();
        readOnly = m.mmoInfo->readOnly();
        m.btnOK->click();
        return TModalResult::None;
    });
    Form->btnCheck->click();
    // Tender status: mask 5, so the bid item "C" is not required.
    EXPECT_EQ(caption, "检查必填项");
    EXPECT_EQ(text,
              "[预算、招投标信息]存在未填写的必填项!\n必填项：[建设单位]未填写！\n"
              "[工程特征信息]存在未填写的必填项!\n必填项：[路线长度]未填写！\n请返回界面完成填写");
    EXPECT_TRUE(readOnly);
    // The message of a successful check must not appear in addition to the list of missing items.
    for (const auto& d : dialogs::history()) EXPECT_NE(d.kind, TDialogKind::Message);
}

TEST_F(WindowTest, CheckMaskFollowsTheCompileStatus) {
    // Both items lack content, so only the mask decides. Flag 1 is required for "招标", flag 2 for
    // "投标", and neither for "标底".
    const struct {
        const char* status;
        bool bidItemRequired;
        bool tenderItemRequired;
    } cases[] = {{"招标", false, true}, {"投标", true, false}, {"标底", false, false}};
    for (const auto& c : cases) {
        // Manager and form of the previous pass are dropped before the document is replaced, so
        // each status starts with a new window.
        Man.reset();
        Form.reset();
        OpenDocument({{.Code = "BZZT", .Content = c.status},
                      {.Code = "T", .Name = "招标项", .Flag = 1},
                      {.Code = "B", .Name = "投标项", .Flag = 2}});
        CreateForm();
        ShowForm();
        // The text stays empty if no message window opens, and both searches then report the item
        // as not required.
        std::string text;
        dialogs::reset();
        dialogs::answerModal([&](TForm& form) {
            text = dynamic_cast<TMessageForm&>(form).mmoInfo->text();
            return TModalResult::OK;
        });
        Form->btnCheck->click();
        EXPECT_EQ(text.find("投标项") != std::string::npos, c.bidItemRequired) << c.status;
        EXPECT_EQ(text.find("招标项") != std::string::npos, c.tenderItemRequired) << c.status;
    }
}

TEST_F(WindowTest, GroupStatusThatIsNoNumberStopsTheCheck) {
    // A project group keeps its status as a stored extra value of its own.
    const char* statusKey = "CE3B9C97FB9D483E";
    // "1" is the control case: it converts to a number and makes the item with flag 1 required.
    // "abc" does not convert, and the exception has to reach the caller of the click.
    for (const char* status : {"1", "abc"}) {
        Man.reset();
        Form.reset();
        // The document is built directly here, because the status is an extra value and not an
        // item of the list.
        Document = testsupport::TDocumentBuilder(Dir.File("Group.db"))
                       .Items({{.Code = "T", .Name = "招标项", .Flag = 1}})
                       .Extra(statusKey, status)
                       .Open();
        // The owner refers to either a unit project or a group; clearing the first and setting the
        // second makes this a group document.
        Owner.UnitProject = nullptr;
        Owner.ProjectGroup = Document.get();
        // The recording factories supply tree managers that write to the log, as no ready-made
        // fixture call sets up a group.
        Man = std::make_unique<TInfoMan>(&Owner, RecordingFactories(Calls));
        Man->Table = Document->BaseInfoTable();
        Man->Table->Open();
        Man->GroupMode = true;
        CreateForm();
        ShowForm();
        dialogs::reset();
        std::string text;
        dialogs::answerModal([&](TForm& form) {
            text = dynamic_cast<TMessageForm&>(form).mmoInfo->text();
            return TModalResult::OK;
        });
        if (std::string(status) == "abc") {
            EXPECT_THROW(Form->btnCheck->click(), std::invalid_argument);
            // Neither the list of missing items nor the success message may be shown when the
            // status cannot be read.
            EXPECT_TRUE(dialogs::history().empty());
        } else {
            Form->btnCheck->click();
            EXPECT_NE(text.find("招标项"), std::string::npos);
        }
    }
    // The pointer refers to an object owned by Document, so it is cleared and does not stay behind
    // in the owner.
    Owner.ProjectGroup = nullptr;
}

TEST_F(WindowTest, CheckPassed) {
    // Flag 5 combines 1 and 4, so this is an item that can be required, and its content is what
    // lets it pass.
    OpenDocument({{.Code = "A", .Content = "某某公司", .Name = "建设单位", .Flag = 5}});
    CreateForm();
    ShowForm();
    Form->btnCheck->click();
    ASSERT_EQ(dialogs::history().size(), 1u);
    EXPECT_EQ(dialogs::history()[0].kind, TDialogKind::Message);
    EXPECT_EQ(dialogs::history()[0].text, "检测通过!");
}

TEST_F(WindowTest, CheckWithoutDocumentReportsNoSuccess) {
    OpenDocument({});
    Owner.UnitProject = nullptr;  // no data module: nothing can be examined
    CreateForm();
    ShowForm();
    Form->btnCheck->click();
    EXPECT_TRUE(dialogs::history().empty());
}

TEST_F(WindowTest, CheckBeforeTheFirstShowDoesNothing) {
    // The item is empty and flagged, so a check that ran would have something to report. Unlike
    // the menu commands, the check relies on the manager the window receives when shown.
    OpenDocument({{.Code = "A", .Name = "建设单位", .Flag = 4}});
    CreateForm();
    Form->btnCheck->click();
    EXPECT_TRUE(dialogs::history().empty());
}

// --- Title lines

TEST_F(WindowTest, RefreshTitleShowsTheThreeLines) {
    OpenDocument({{.Code = "YSMC", .Content = "某某公路单位工程"},
                  {.Code = "YSBH", .Content = "090515"},
                  {.Code = "WJXGSJ", .Content = "2009年05月19日"},
                  {.Code = "DQLB", .Content = "一类地区"},
                  {.Code = "BZDW", .Content = "某某设计院"}});
    CreateForm();
    // The caption from creation is remembered rather than written out, so the test holds whatever
    // the form's initial text is.
    const std::string placeholder = Form->LblProName->caption();
    Form->RefreshTitle(nullptr);  // not shown yet: no records manager
    EXPECT_EQ(Form->LblProName->caption(), placeholder);
    ShowForm();
    Form->RefreshTitle(nullptr);
    EXPECT_EQ(Form->LblProName->caption(), Man->GetTitleLine(1));
    // Comparing with the manager alone would accept any text, so the composed line is pinned too:
    // name, number in brackets, date and the closing word with its three trailing spaces.
    EXPECT_EQ(Form->LblProName->caption(), "某某公路单位工程 [090515],2009年05月19日 修改   ");
    EXPECT_EQ(Form->lblFruitFileConfig->caption(), "成果文件配置：执行  一类地区");
    EXPECT_EQ(Form->lblFruitFileWeave->caption(), "成果文件编制：某某设计院");
}

// --- Flag panel

class FlagPanelTest : public ShownWindowTest {
protected:
    void SetUp() override {
        ShownWindowTest::SetUp();
        Tl = Form->tlBudgetInfo;
        // What the tree manager installs on the flag column.
        TTreeListColumn* flag = Tl->column(12);
        // The flag column is hidden in the normal layout and must be visible before its cell is
        // edited.
        flag->setVisible(true);
        // Opening the drop-down loads the record's marks into the boxes. Closing it lets the
        // window write them back and decide through accept whether the cell takes the new text.
        flag->OnPopup = [this](TObject*) { Form->BeginFlagEdit(Tl); };
        flag->OnCloseUp = [this](TTreeListColumn&, std::string&, bool& accept) {
            Form->EndFlagEdit(Tl, accept);
        };
        Tl->OnEdited = [this](TTreeList&, TTreeListNode* n) { Edited.push_back(n->text(12)); };
        // 6 is 2 + 4: the boxes ckbTB and ckbFSBA are set, ckbZB with value 1 is not.
        Record.Flag = 6;
        Row = Tl->add();
        Row->setText(12, "6");
        // The node carries a pointer to the record, through which the panel finds the flag; the
        // cell text alone is not enough, as the test without a record shows.
        Row->setData(&Record);
    }
    // The three steps depend on each other: the cell needs the focus to get an editor, and the
    // editor must be open to drop the panel down. A failed assertion leaves only this helper, not
    // the calling test.
    void OpenFlagPanel() {
        Tl->focusCell(Row, 12);
        ASSERT_TRUE(Tl->showEditor());
        Tl->dropDown();
        ASSERT_EQ(Form->FlagTree, Tl);
    }
    TTreeList* Tl = nullptr;
    TTreeListNode* Row = nullptr;
    TBaseInfo Record{nullptr, osFromFile};
    std::vector<std::string> Edited;
};

TEST_F(FlagPanelTest, OpeningShowsTheRecordsMarks) {
    // The box is checked beforehand, so opening has to clear marks the record lacks and not merely
    // set those it has.
    Form->ckbZB->setChecked(true);
    OpenFlagPanel();
    EXPECT_FALSE(Form->ckbZB->checked());
    EXPECT_TRUE(Form->ckbTB->checked());
    EXPECT_TRUE(Form->ckbFSBA->checked());
    EXPECT_EQ(Tl->tag(), 0);
}

TEST_F(FlagPanelTest, ConfirmWritesTheMarks) {
    OpenFlagPanel();
    // Starting from 6, mark 1 is added, 2 removed and 4 kept, which gives 1 + 4 = 5 in the record,
    // in the cell and in the edit event.
    Form->ckbZB->setChecked(true);
    Form->ckbTB->setChecked(false);
    Form->ckbFSBA->setChecked(true);
    Form->btnPopSpecOK->click();
    EXPECT_EQ(Record.Flag, 5);
    EXPECT_EQ(Row->text(12), "5");
    EXPECT_EQ(Edited, std::vector<std::string>{"5"});
    EXPECT_FALSE(Tl->editing());
    EXPECT_EQ(Form->FlagTree, nullptr);
}

TEST_F(FlagPanelTest, CancelChangesNothing) {
    OpenFlagPanel();
    // The changed box must stay without effect: closing by Cancel leaves both the record and the
    // cell at 6.
    Form->ckbZB->setChecked(true);
    Form->btnPopSpecCancel->click();
    EXPECT_EQ(Record.Flag, 6);
    EXPECT_EQ(Row->text(12), "6");
    EXPECT_FALSE(Tl->editing());
    EXPECT_EQ(Form->FlagTree, nullptr);
}

TEST_F(FlagPanelTest, ZeroFlagClearsTheBoxesAndRowsWithoutRecordKeepThem) {
    Record.Flag = 0;
    Form->ckbZB->setChecked(true);
    OpenFlagPanel();
    EXPECT_FALSE(Form->ckbZB->checked());
    // The first edit has to end before the panel can be opened again for the row without a record.
    Form->btnPopSpecCancel->click();

    // Without a record there are no marks to load, so the box keeps the state set by hand on the
    // next line.
    Row->setData(nullptr);
    Form->ckbTB->setChecked(true);
    OpenFlagPanel();
    EXPECT_TRUE(Form->ckbTB->checked());
    Form->btnPopSpecOK->click();  // no record: nothing to write
    EXPECT_EQ(Row->text(12), "6");
}

TEST_F(FlagPanelTest, ClosingTheWindowWithThePanelOpen) {
    OpenFlagPanel();
    // Destroying the form with the editor open must not complete the edit. The tree and the row go
    // with the form, so only the fixture's own list may be examined afterwards.
    Form.reset();
    EXPECT_TRUE(Edited.empty());
}

TEST_F(FlagPanelTest, ButtonsDoNothingWhileNoPanelIsOpen) {
    // The editor is open but the panel has not been dropped down, so the window has no flag tree
    // and both buttons must leave the editor alone.
    Tl->focusCell(Row, 12);
    ASSERT_TRUE(Tl->showEditor());
    Form->btnPopSpecOK->click();
    Form->btnPopSpecCancel->click();
    EXPECT_TRUE(Tl->editing());
    EXPECT_TRUE(Edited.empty());
    // A null tree is accepted by both calls, and the second leaves accept as the caller set it.
    Form->BeginFlagEdit(nullptr);
    bool accept = false;
    Form->EndFlagEdit(nullptr, accept);
    EXPECT_FALSE(accept);
}

// --- Date panel

class DatePanelTest : public ShownWindowTest {
protected:
    // A date row whose content cell is edited with the calendar, as the tree manager sets it up.
    TTreeListNode* DateRow(TTreeList* tree) {
        // The content cell in column 7 borrows the editor of column 10, whose drop-down is the
        // calendar panel. Without this redirection the cell would be edited as ordinary content.
        tree->column(7)->OnGetEditColumn = [](TTreeListColumn&, TTreeListNode*) { return 10; };
        tree->OnEdited = [this](TTreeList& t, TTreeListNode* n) {
            Edited.push_back(t.name() + ":" + n->text(7));
        };
        TTreeListNode* row = tree->add();
        row->setText(7, "2009年05月15日");
        tree->focusCell(row, 7);
        // EXPECT is used because the function returns a value; the ASSERT macros need a void
        // function.
        EXPECT_TRUE(tree->showEditor());
        tree->dropDown();
        return row;
    }
    // What the tree manager installs on the calendar panel when a date cell is edited.
    void InstallDateHandler(TTreeList* tree) {
        // The handler receives the calendar as sender, not the confirm button, so it can read the
        // chosen date from it. The tree is captured because the one panel serves two trees.
        Form->pnlCalendar->OnClick = [this, tree](platform::TObject* sender) {
            ASSERT_EQ(sender, Form->MthCalendar);
            tree->focusedNode()->setText(7, "2009年08月01日");
        };
    }
    std::vector<std::string> Edited;
};

// Confirming hands the calendar to the handler and closes the editor of the tree whose date
// cell is open.
TEST_F(DatePanelTest, ConfirmClosesTheEditedTreesEditor) {
    // Both trees share the panel, so confirming has to find the one whose editor is open. In the
    // second pass the budget tree's editor is already closed.
    for (TTreeList* tree : {Form->tlBudgetInfo, Form->tlOnlineFiling}) {
        Edited.clear();
        TTreeListNode* row = DateRow(tree);
        InstallDateHandler(tree);
        Form->btnDateConfirm->click();
        EXPECT_FALSE(tree->editing()) << tree->name();
        EXPECT_EQ(row->text(7), "2009年08月01日");
        // Exactly one edit event, already carrying the new date: the handler's text must be in the
        // cell before the editor closes.
        EXPECT_EQ(Edited, std::vector<std::string>{tree->name() + ":2009年08月01日"});
    }
}

TEST_F(DatePanelTest, AHandlerMayReplaceItselfWhileItRuns) {
    TTreeListNode* row = DateRow(Form->tlBudgetInfo);
    // At 42 bytes the string is longer than common small-string buffers, so the captured copy
    // lives on the heap and using it after destruction would be likely to show.
    const std::string date = "2009年08月01日, taken from the calendar";
    Form->pnlCalendar->OnClick = [this, date](platform::TObject*) {
        // Clearing OnClick drops the stored handler while it runs, and the captured date is read
        // afterwards. The caller must therefore keep its own copy of the handler during the call.
        // The part before the comma is the date expected below.
        Form->pnlCalendar->OnClick = nullptr;
        Form->tlBudgetInfo->focusedNode()->setText(7, date.substr(0, date.find(',')));
    };
    Form->btnDateConfirm->click();
    EXPECT_EQ(row->text(7), "2009年08月01日");
    EXPECT_FALSE(Form->tlBudgetInfo->editing());
}

TEST_F(DatePanelTest, ClosingTheWindowWithTheCalendarOpen) {
    DateRow(Form->tlBudgetInfo);
    // Closing the window discards the open date edit without an edit event.
    Form.reset();
    EXPECT_TRUE(Edited.empty());
}

TEST_F(DatePanelTest, WithoutHandlerConfirmDoesNothingAndCancelCloses) {
    TTreeListNode* row = DateRow(Form->tlBudgetInfo);
    // With no handler there is nobody to take the date, so confirming leaves the editor open;
    // cancelling closes it and keeps the old text.
    Form->btnDateConfirm->click();
    EXPECT_TRUE(Form->tlBudgetInfo->editing());
    Form->btnDateCancel->click();
    EXPECT_FALSE(Form->tlBudgetInfo->editing());
    EXPECT_EQ(row->text(7), "2009年05月15日");
}

// --- Indicator page

TEST_F(WindowTest, ApplyAllPassesTheIndexUnchanged) {
    OpenDocument({});
    CreateForm();
    ShowForm();
    Form->btnTechNorm->click();
    // The blanks around the number are deliberate: they must reach the manager as typed, so the
    // window neither trims nor converts the text.
    Form->edtNorm->setText(" 1.1 ");
    const size_t from = Calls.size();
    Form->btnNormApp->click();
    EXPECT_EQ(CallsFrom(from), std::vector<std::string>{"technorm.ApplyIndexToAll( 1.1 )"});
}

TEST_F(WindowTest, DeactivationTakesOverTheIndexBeingEdited) {
    CreateForm(false);
    TTreeList* t = Form->tlTechNorm;
    TTreeListNode* row = t->add();
    // Column 10 holds the current index, "当期指数".
    t->focusCell(row, 10);
    ASSERT_TRUE(t->showEditor());
    // The text exists only in the editor at this point; leaving the window is what has to move it
    // into the cell.
    t->setEditText("1.2");
    Form->deactivate();
    EXPECT_FALSE(t->editing());
    EXPECT_EQ(row->text(10), "1.2");
}

}  // namespace
