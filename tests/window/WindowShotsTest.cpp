// Pictures of every page of the window, as a user sees it, with rows in the trees and the
// title lines of a real document. Written to the build's window-shots folder to be looked at;
// the test checks that text was drawn where the navigation, the header and the page are.
#include <QDir>
#include <QImage>

#include "WindowFixture.h"
#include "platform/Render.h"

using namespace windowtest;
using namespace platform;

namespace {

int inkIn(const QImage& img, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 110) ++n;
    return n;
}

void fillInfoTree(TTreeList* tree, const std::vector<std::vector<std::string>>& rows) {
    tree->beginUpdate();
    TTreeListNode* top = nullptr;
    int topNo = 0, childNo = 0;
    for (const auto& r : rows) {
        const bool child = r[0] == ">";
        TTreeListNode* n = child ? top->addChild() : (top = tree->add());
        n->setInt(0, child ? ++childNo : (childNo = 0, ++topNo));
        n->setText(1, r[1]);
        n->setText(7, r[2]);
        n->setText(9, child ? r[1] : "");
    }
    tree->fullExpand();
    tree->endUpdate();
    tree->OnCustomDrawCell = [](TTreeList&, TCustomDrawCell& d) {
        if (d.selected) return;
        d.color = d.node->parent() ? rgbColor(255, 255, 255) : rgbColor(252, 249, 240);
    };
}

class WindowShotsTest : public WindowTest {};

TEST_F(WindowShotsTest, EveryPage) {
    OpenDocument({{.Code = "YSMC", .Content = "国道一〇八线某段改建工程"},
                  {.Code = "YSBH", .Content = "090515"},
                  {.Code = "WJCJSJ", .Content = "2009年05月15日"},
                  {.Code = "WJXGSJ", .Content = "2009年05月19日"},
                  {.Code = "WJJJYJZY", .Content = "公路工程预算"},
                  {.Code = "WJFBJJYJ", .Content = "定额计价"},
                  {.Code = "WJDEK", .Content = "公路工程预算定额(2007)"},
                  {.Code = "DQLB", .Content = "二类地区"},
                  {.Code = "BZDW", .Content = "某某交通规划设计院"},
                  {.Code = "ZJZXBZR", .Content = "张三"},
                  {.Code = "ZJZSBH", .Content = "公路造价(乙)0012"},
                  {.Code = "ZZJ", .Content = "12500000"},
                  {.Code = "JZMJ", .Content = "5000"},
                  {.Code = "JZGMDW", .Content = "公里"}},
                 false);
    CreateForm();
    ShowForm();
    Form->RefreshTitle(nullptr);

    fillInfoTree(Form->tlBudgetInfo, {{"", "项目信息", ""},
                                      {">", "建设项目名称", "国道一〇八线某段改建工程"},
                                      {">", "编制范围", "K12+000～K36+500"},
                                      {">", "地区类别", "二类地区"},
                                      {"", "编制信息", ""},
                                      {">", "编制单位", "某某交通规划设计院"},
                                      {">", "编制日期", "2009年05月15日"}});
    fillInfoTree(Form->tlAttrInfo, {{"", "路线", ""},
                                    {">", "公路等级", "二级公路"},
                                    {">", "路线长度(公里)", "24.5"},
                                    {"", "桥梁", ""},
                                    {">", "大桥(米/座)", "320/2"}});
    fillInfoTree(Form->tlCalcInfo, {{"", "建筑安装工程费", "9876543.21"},
                                    {"", "设备及工具购置费", "120000.00"},
                                    {"", "工程建设其他费用", "654321.00"}});
    fillInfoTree(Form->tlOnlineFiling,
                 {{"", "备案编号", "BA-2009-001"}, {"", "备案单位", "某某交通运输局"}});
    TTreeList* tn = Form->tlTechNorm;
    const char* norms[][7] = {
        {"1", "101", "第一部分 建筑安装工程费", "", "公路公里", "24.500", "9876543.21"},
        {"1.1", "10101", "临时工程", "便道、便桥", "公路公里", "24.500", "345678.00"},
        {"1.2", "10102", "路基工程", "挖方、填方", "公路公里", "24.500", "4567890.12"}};
    TTreeListNode* top = nullptr;
    for (auto& r : norms) {
        TTreeListNode* n =
            std::string(r[0]).find('.') == std::string::npos ? (top = tn->add()) : top->addChild();
        for (int c = 0; c < 6; ++c) n->setText(c, r[c]);
        n->setText(8, r[6]);
        n->setFloat(9, 403124.21);
        n->setText(10, "1.05");
    }
    tn->fullExpand();

    const std::string out = WINDOW_SHOTS_DIR;
    QDir().mkpath(QString::fromStdString(out));
    const struct {
        TAsSpeedButtonControl* button;
        const char* file;
        bool treePage;
    } pages[] = {{Form->btnBudgetInfo, "page0-budget.png", true},
                 {Form->btnCompileInfo, "page1-description.png", false},
                 {Form->btnAttrInfo, "page2-attributes.png", true},
                 {Form->btnCalcInfo, "page3-calculation.png", true},
                 {Form->btnTechNorm, "page4-technorm.png", true},
                 {Form->btnOnlineFiling, "page6-filing.png", true}};
    for (const auto& p : pages) {
        p.button->userClick();
        const QImage img = renderToImage(*Form);
        ASSERT_FALSE(img.isNull());
        EXPECT_TRUE(img.save(QString::fromStdString(out + "/" + p.file), "PNG")) << p.file;
        EXPECT_EQ(img.width(), 1016);
        // Navigation captions, the title line and (on tree pages) the rows carry text.
        EXPECT_GT(inkIn(img, QRect(21, 113, 120, 300)), 200) << p.file;
        EXPECT_GT(inkIn(img, QRect(20, 12, 600, 21)), 200) << p.file;
        if (p.treePage) {
            EXPECT_GT(inkIn(img, QRect(160, 130, 500, 100)), 200) << p.file;
        }
    }
    EXPECT_EQ(Form->edtMeterCost->text(), "2500.00元/公里");
}

}  // namespace
