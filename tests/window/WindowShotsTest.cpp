// Pictures of every page of the window, as a user sees it, with rows in the trees and the
// title lines of a real document. Written to the build's window-shots folder to be looked at;
// the test checks that text was drawn where the navigation, the header and the page are.
#include <QDir>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <tuple>

#include "platform/Render.h"
#include "platform/UserInput.h"
#include "tests/support/Ink.h"
#include "tests/window/WindowFixture.h"

using namespace windowtest;
using namespace platform;

namespace {

// Text and lines, on the window's light pages and navigation.
int inkIn(const QImage& img, const QRect& r) {
    return testsupport::InkIn(img, r, 110);
}

// A heading item with its items below it, numbered in order.
void addGroup(std::vector<testsupport::TItemRow>& items, int group, const std::string& id,
              const std::string& heading,
              const std::vector<std::tuple<std::string, std::string, std::string>>& rows) {
    // The new heading takes the next number among its group's headings, counted from the rows
    // already pushed, so the order of the calls sets the order of the headings. The count finds
    // them by PARENTID "-1", a field the push below leaves at its default. In this test group 1
    // gets b1 = 1, b2 = 2 and b3 = 3, and group 2 starts again with a1 = 1.
    const int seq = static_cast<int>(std::count_if(
                        items.begin(), items.end(),
                        [&](auto& i) { return i.GroupNo == group && i.PARENTID == "-1"; })) +
                    1;
    items.push_back({.GroupNo = group, .Name = heading, .ID = id, .SEQ = seq, .Kind = 1});
    // Numbering restarts under each heading: the rows of b1 run from 1 (YSMC) to 4 (DQLB). They
    // hang on the heading by PARENTID = id, so two calls must not share an id, or their rows would
    // mix under one parent.
    int n = 0;
    for (const auto& [code, name, content] : rows)
        items.push_back({.Code = code,
                         .Content = content,
                         .GroupNo = group,
                         .Name = name,
                         .PARENTID = id,
                         .SEQ = ++n,
                         .Kind = 1});
}

class WindowShotsTest : public WindowTest {};

TEST_F(WindowShotsTest, EveryPage) {
    std::vector<testsupport::TItemRow> items;
    addGroup(items, 1, "b1", "项目信息",
             {{"YSMC", "建设项目名称", "国道一〇八线某段改建工程"},
              {"YSBH", "预算编号", "090515"},
              {"BZFW", "编制范围", "K12+000～K36+500"},
              {"DQLB", "地区类别", "二类地区"}});
    addGroup(items, 1, "b2", "编制信息",
             {{"BZDW", "编制单位", "某某交通规划设计院"},
              {"ZJZXBZR", "编制人", "张三"},
              {"ZJZSBH", "资格证书编号", "公路造价(乙)0012"},
              {"WJCJSJ", "编制日期", "2009年05月15日"},
              {"WJXGSJ", "修改日期", "2009年05月19日"}});
    addGroup(items, 1, "b3", "计价依据",
             {{"WJJJYJZY", "计价依据", "公路工程预算"},
              {"WJFBJJYJ", "计价方法", "定额计价"},
              {"WJDEK", "定额库", "公路工程预算定额(2007)"}});
    addGroup(items, 2, "a1", "路线",
             {{"GLDJ", "公路等级", "二级公路"},
              {"LXCD", "路线长度(公里)", "24.5"},
              {"SJSD", "设计速度(公里/小时)", "60"}});
    addGroup(items, 2, "a2", "桥梁涵洞",
             {{"DQ", "大桥(米/座)", "320/2"}, {"HD", "涵洞(道)", "46"}});
    addGroup(items, 3, "c1", "费用组成",
             {{"JAF", "建筑安装工程费", "9876543.21"},
              {"SBF", "设备及工具购置费", "120000"},
              {"QTF", "工程建设其他费用", "654321"},
              {"YBF", "预备费", "0"}});
    // These two rows belong to group 0 and carry a RECORDID in place of a place in the tree:
    // neither ID, PARENTID nor SEQ is given.
    items.push_back({.Code = "BABH",
                     .Content = "BA-2009-001",
                     .GroupNo = 0,
                     .Name = "备案编号",
                     .Kind = 1,
                     .RECORDID = "Record1"});
    items.push_back({.Code = "BADW",
                     .Content = "某某交通运输局",
                     .GroupNo = 0,
                     .Name = "备案单位",
                     .Kind = 1,
                     .RECORDID = "Record2"});
    // The next three rows feed the cost per unit checked near the end of the test: 12500000 / 5000
    // = 2500.00, with the unit text 公里 behind it. Change one of them and the expected text of
    // edtMeterCost must change too.
    items.push_back({.Code = "ZZJ", .Content = "12500000", .GroupNo = 0, .SEQ = 0});
    items.push_back({.Code = "JZMJ", .Content = "5000", .GroupNo = 0, .SEQ = 0});
    items.push_back({.Code = "JZGMDW", .Content = "公里", .GroupNo = 0, .SEQ = 0});
    // All rows must be in the list before this call. Form and Man are used straight after it,
    // without the separate create and show steps of the tests below.
    OpenWithManagers(items);

    TTreeList* tn = Form->tlTechNorm;
    const char* norms[][7] = {
        {"1", "101", "第一部分 建筑安装工程费", "", "公路公里", "24.500", "9876543.21"},
        {"1.1", "10101", "临时工程", "便道、便桥", "公路公里", "24.500", "345678.00"},
        {"1.2", "10102", "路基工程", "挖方、填方", "公路公里", "24.500", "4567890.12"}};
    // Remembers the last node added at the top level, so that rows with a dotted number can go
    // below it. A row such as "1.1" must come after its "1": with a dotted row first, top would
    // still be null when addChild is called on it.
    TTreeListNode* top = nullptr;
    for (auto& r : norms) {
        TTreeListNode* n =
            std::string(r[0]).find('.') == std::string::npos ? (top = tn->add()) : top->addChild();
        // The first six texts go to columns 0 to 5. The seventh, the amount, goes to column 8, so
        // columns 6 and 7 are not filled here.
        for (int c = 0; c < 6; ++c) n->setText(c, r[c]);
        n->setText(8, r[6]);
        // The same number is put on all three rows. It is the first row's amount over its
        // quantity: 9876543.21 / 24.500 = 403124.21.
        n->setFloat(9, 403124.21);
        n->setText(10, "1.05");
    }
    // The two child rows are part of what the picture should show, so their parent has to be open
    // before the page is rendered.
    tn->fullExpand();

    const std::string out = WINDOW_SHOTS_DIR;
    // QImage::save does not create folders, so the path is made first. mkpath also makes missing
    // parents and is content when the folder is already there.
    QDir().mkpath(QString::fromStdString(out));
    // The table ties a page's button to its picture. treePage is false for the compile description
    // alone, which holds a text editor where the others are checked for tree rows. The buttons are
    // read from Form, so the table can be built only once the window exists.
    const struct {
        components::TAsSpeedButton* button;
        const char* file;
        bool treePage;
    } pages[] = {{Form->btnBudgetInfo, "page0-budget.png", true},
                 {Form->btnCompileInfo, "page1-description.png", false},
                 {Form->btnAttrInfo, "page2-attributes.png", true},
                 {Form->btnCalcInfo, "page3-calculation.png", true},
                 {Form->btnTechNorm, "page4-technorm.png", true},
                 {Form->btnOnlineFiling, "page6-filing.png", true}};
    for (const auto& p : pages) {
        // The click brings the page to the front, and the picture is taken of the whole window
        // afterwards, so a button that fails to switch shows up as a picture of the page before.
        p.button->click();
        const QImage img = renderToImage(*Form);
        ASSERT_FALSE(img.isNull());
        EXPECT_TRUE(img.save(QString::fromStdString(out + "/" + p.file), "PNG")) << p.file;
        // The rectangles below are fixed pixel positions in the picture. Pinning the width makes a
        // changed layout or scale fail here, where the cause is plain, and not just as missing
        // ink.
        EXPECT_EQ(img.width(), 1016);
        // Navigation captions, the title line and (on tree pages) the rows carry text.
        EXPECT_GT(inkIn(img, QRect(21, 113, 120, 300)), 200) << p.file;
        EXPECT_GT(inkIn(img, QRect(20, 12, 600, 21)), 200) << p.file;
        if (p.button == Form->btnCompileInfo) {
            // The compile-description editor fills its sheet.
            auto* editor = dynamic_cast<TRichEditForm*>(Man->DescriptionForm.get());
            // The cast gives null when the form is of another type; the assertion ends the test
            // before the pointer is used.
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->parent(), Form->tabCompileInfo);
            EXPECT_TRUE(editor->visible());
        }
        if (p.treePage) {
            EXPECT_GT(inkIn(img, QRect(160, 130, 500, 100)), 200) << p.file;
        }
    }
    EXPECT_EQ(Form->edtMeterCost->text(), "2500.00元/公里");

    // Template editing shows every column of the tree.
    Form->btnBudgetInfo->click();
    // The page is brought to the front first, then switched to template editing for one picture.
    // Here just the saving is checked. The mode is switched off again afterwards, so the form does
    // not stay in it.
    Man->SetTemplateMode(0, true);
    EXPECT_TRUE(renderToImage(*Form).save(QString::fromStdString(out + "/page0-full-layout.png")));
    Man->SetTemplateMode(0, false);
}

// The date and the flag panel as they drop down from a cell of the budget tree.
TEST_F(WindowShotsTest, DropDownPanels) {
    OpenDocument({});
    CreateForm();
    ShowForm();
    TTreeList* t = Form->tlBudgetInfo;
    t->column(12)->setVisible(true);
    // The number returned decides which editor the cell opens: with 10 this test expects the
    // calendar panel, while the test below returns 2 for the same column and expects a multi-line
    // editor. The node is ignored, so the answer holds for all rows.
    t->column(7)->OnGetEditColumn = [](TTreeListColumn&, TTreeListNode*) { return 10; };
    TTreeListNode* row = t->add();
    const std::string out = WINDOW_SHOTS_DIR;
    QDir().mkpath(QString::fromStdString(out));
    // The button rectangles are relative to the panel's own corner, because the panel alone is
    // rendered, not the window around it.
    const struct {
        int column;
        TControl* panel;
        const char* file;
        QRect buttons;  // where the two captions are
    } panels[] = {{7, Form->pnlCalendar, "dropdown-calendar.png", QRect(110, 148, 154, 21)},
                  {12, Form->pnlPopState, "dropdown-flags.png", QRect(12, 75, 86, 18)}};
    for (const auto& p : panels) {
        // The steps build on each other: the cell gets the focus, its editor opens, and then the
        // editor drops its panel. The panel's visibility is asserted before rendering, since a
        // hidden panel could still be painted into a picture.
        t->focusCell(row, p.column);
        ASSERT_TRUE(t->showEditor());
        t->dropDown();
        ASSERT_TRUE(p.panel->widget()->isVisible()) << p.file;
        const QImage img = renderToImage(*p.panel);
        ASSERT_FALSE(img.isNull());
        EXPECT_TRUE(img.save(QString::fromStdString(out + "/" + p.file), "PNG")) << p.file;
        EXPECT_EQ(img.size(), QSize(p.panel->width(), p.panel->height()));
        EXPECT_GT(inkIn(img, p.buttons), 20) << p.file;
        // Closes the editor without a commit, so the next round starts from a row with no editor
        // open in it.
        t->cancelEditor();
    }
}

// The multi-line editor of a budget item open in the window: a framed box over the rows
// below that shows its whole text.
TEST_F(WindowShotsTest, MultiLineEditorOverTheRowsBelow) {
    OpenDocument({});
    CreateForm();
    ShowForm();
    Form->show();
    TTreeList* t = Form->tlBudgetInfo;
    t->column(7)->OnGetEditColumn = [](TTreeListColumn&, TTreeListNode*) { return 2; };
    std::vector<TTreeListNode*> rows;
    // Six rows, of which the second is edited: four rows stay below it for the open box to lie
    // over.
    for (int i = 0; i < 6; ++i) {
        TTreeListNode* r = t->add();
        r->setText(0, std::to_string(i + 1));
        r->setText(1, "项目" + std::to_string(i + 1));
        r->setText(7, "第" + std::to_string(i + 1) + "行的内容");
        rows.push_back(r);
    }
    rows[1]->setText(7, "第一行说明\n第二行说明\n第三行说明\n第四行说明");
    // The click must open the editor by itself, as nothing else here asks for it. The typed text
    // is expected at the end of the old text, so the caret has to start there.
    t->clickCell(rows[1], 7);
    ASSERT_TRUE(t->editing());
    t->typeText("，补充");
    const std::string out = WINDOW_SHOTS_DIR;
    QDir().mkpath(QString::fromStdString(out));
    // The picture has to be taken while the editor is open, before Return closes it.
    const QImage img = renderToImage(*Form);
    EXPECT_TRUE(img.save(QString::fromStdString(out + "/editor-memo.png")));
    QWidget* editor = t->keyboardWidget();
    ASSERT_NE(editor, nullptr);
    // The cell holds four lines, so the box must be at least four line heights tall. With a line
    // spacing of 15 pixels that is 60. Measuring by the editor's own font keeps the check
    // independent of the font installed.
    EXPECT_GE(editor->height(), 4 * editor->fontMetrics().lineSpacing());
    // Return must commit the text and not add a line to it; the comparison below would fail on an
    // extra line break.
    t->pressKey(TKey::Return);
    EXPECT_EQ(rows[1]->text(7), "第一行说明\n第二行说明\n第三行说明\n第四行说明，补充");
}

// The message form stands alone, so no document is opened and no main window is made.
TEST_F(WindowShotsTest, MessageWindow) {
    TMessageForm form;
    form.setCaption("检查必填项");
    // Each later line brings its own "\r\n" in front, so the text ends without an empty line. The
    // heading, eleven missing fields and the closing request make 13 lines.
    std::string text = "[预算、招投标信息]存在未填写的必填项!";
    for (const char* name : {"建设单位", "编制单位", "编制人", "资格证书编号", "编制日期",
                             "计价依据", "定额库", "地区类别", "路线长度", "公路等级", "设计速度"})
        text += std::string("\r\n必填项：[") + name + "]未填写！";
    text += "\r\n请返回界面完成填写";
    form.mmoInfo->setText(text);
    const QImage img = renderToImage(form);
    ASSERT_FALSE(img.isNull());
    const std::string out = WINDOW_SHOTS_DIR;
    QDir().mkpath(QString::fromStdString(out));
    EXPECT_TRUE(img.save(QString::fromStdString(out + "/message-window.png")));
    EXPECT_EQ(img.width(), 386);
    // The first rectangle covers the message text and ends above y = 177. The second starts at y =
    // 189, below it, and needs far less ink because it holds just a short caption.
    EXPECT_GT(inkIn(img, QRect(16, 16, 353, 161)), 500);
    EXPECT_GT(inkIn(img, QRect(296, 189, 75, 25)), 20);
}

}  // namespace
