// Renders a small window to a PNG: a gradient side panel with a radio group of speed buttons
// and a tree grid of information items. Exits with 1 when the picture cannot be written or
// the Chinese captions came out without glyphs.
#include <QImage>
#include <cstdio>
#include <string>

#include "components/AsButtons.h"
#include "components/AsPanel.h"
#include "platform/Form.h"
#include "platform/Framework.h"
#include "platform/Render.h"
#include "platform/TreeList.h"
#include "tests/support/Ink.h"

using namespace platform;

namespace {

// Text and lines, on the cream panel and the white grid.
int inkIn(const QImage& img, const QRect& r) {
    return testsupport::InkIn(img, r, 110);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "gallery.png";
    // Comes before the form, because Qt needs its application object before fonts and text can be
    // used.
    TApplication::ensureQtApp();

    TForm form;
    form.setCaption("基本信息");
    form.setBounds(0, 0, 720, 360);

    // The form is passed as owner to the panel and the tree, and the panel to its buttons; nothing
    // here deletes them.
    auto* left = new components::TAsPanel(&form);
    left->SetColor(clCream);
    left->SetColorTo(clBtnFace);
    left->SetGradientDirection(components::gdVertical);
    left->setBounds(0, 0, 154, 360);
    left->setAlign(TAlign::Left);

    const char* captions[] = {"预算、招投标信息", "编 制 说 明", "工程特征信息", "费 用 组 成",
                              "技术经济指标"};
    std::vector<components::TAsSpeedButton*> buttons;
    for (int i = 0; i < 5; ++i) {
        auto* b = new components::TAsSpeedButton(left);
        b->SetStyle(components::bsEncarta);
        b->SetFlat(true);
        b->SetTransparent(true);
        b->SetGroupIndex(1);
        b->SetCaption(captions[i]);
        // The tops are 10, 66, 122, 178 and 234, so the last button ends at 269, inside the
        // panel's height of 360. In width the buttons run from 21 to 141 of 154.
        b->setBounds(21, 10 + i * 56, 120, 35);
        buttons.push_back(b);
    }
    buttons[0]->SetDown(true);
    buttons[2]->SetDown(true);  // the group lets one button down at a time

    auto* tree = new TTreeList(&form);
    tree->setAlign(TAlign::Client);
    // The options are changed in place first; applyOptions follows once they and the band caption
    // are set.
    tree->options().showBands = true;
    tree->setBandCaption("预算、招投标信息");
    tree->applyOptions();
    const char* heads[] = {"序号", "名称", "内容"};
    const int widths[] = {40, 160, 300};
    for (int i = 0; i < 3; ++i) {
        auto* c = tree->createColumn(i == 2 ? TColumnKind::Memo : TColumnKind::Plain);
        c->setCaption(heads[i]);
        c->setWidth(widths[i]);
    }
    const char* rows[][3] = {{"1", "工程名称", "国道一〇八线改建工程"},
                             {"1", "建设单位", "某某省交通运输厅"},
                             {"2", "编制单位", "某某设计研究院"},
                             {"2", "地区类别", "二类地区"},
                             {"3", "编制日期", "2009年08月01日"}};
    tree->beginUpdate();
    TTreeListNode* top = nullptr;
    for (int i = 0; i < 5; ++i) {
        // Rows 0 and 2 become top rows, and the others go under the latest one: row 1 under row 0,
        // rows 3 and 4 under row 2. Row 0 has to be a top row, as top is still null before it.
        auto* n = (i == 0 || i == 2) ? (top = tree->add()) : top->addChild();
        for (int c = 0; c < 3; ++c) n->setText(c, rows[i][c]);
    }
    tree->fullExpand();
    tree->endUpdate();
    // Set before rendering so that the picture shows it. Selected cells keep their own colour;
    // child rows become light blue and top rows cream.
    tree->OnCustomDrawCell = [](TTreeList&, TCustomDrawCell& d) {
        if (d.selected) return;
        d.color = d.node->parent() ? rgbColor(195, 246, 255) : rgbColor(252, 249, 240);
    };

    const QImage img = renderToImage(form);
    if (img.isNull() || !img.save(QString::fromStdString(out), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    // The area starts at x = 160, right of the panel that ends at 154. The second area is exactly
    // the bounds of the first button, so both follow the layout above and must move with it.
    const int treeInk = inkIn(img, QRect(160, 40, 540, 100));
    const int buttonInk = inkIn(img, QRect(21, 10, 120, 35));
    std::printf("%s: %dx%d, ink in tree %d, in first button %d\n", out.c_str(), img.width(),
                img.height(), treeInk, buttonInk);
    // Both counts must exceed their limits. The picture is already saved by then, so a failed run
    // still leaves it for inspection.
    return treeInk > 200 && buttonInk > 20 ? 0 : 1;
}
