// Pictures of controls without a screen: layout, colours of tree cells and CJK glyphs.
#include <gtest/gtest.h>
#include <QImage>
#include <QTemporaryDir>

#include "platform/Form.h"
#include "platform/Framework.h"
#include "platform/Render.h"
#include "platform/TreeList.h"
#include "platform/TreeListView.h"
#include "tests/support/Ink.h"

using namespace platform;

namespace {

// Pixels clearly darker than the background: the ink of a text.
int inkIn(const QImage& img, const QRect& r) {
    return testsupport::InkIn(img, r, 128);
}

QImage glyphs(TForm& form, const std::string& text) {
    auto* l = new TLabel(&form);
    l->setTransparent(true);
    TFont f;  // "宋体", which this system does not have: the fallback must draw it
    f.Height = -24;
    l->setFont(f);
    l->setCaption(text);
    return renderToImage(*l);
}

TEST(Render, ChineseTextShowsRealGlyphs) {
    TApplication::ensureQtApp();
    TForm form;
    form.setBounds(0, 0, 200, 100);
    const QImage a = glyphs(form, "中");
    const QImage b = glyphs(form, "国");
    ASSERT_FALSE(a.isNull());
    EXPECT_GT(inkIn(a, a.rect()), 20);
    EXPECT_GT(inkIn(b, b.rect()), 20);
    // Missing glyphs would come out as the same empty box for both characters.
    EXPECT_NE(a.copy(0, 0, std::min(a.width(), b.width()), a.height()),
              b.copy(0, 0, std::min(a.width(), b.width()), b.height()));
}

TEST(Render, TreeCellColoursAndPng) {
    TApplication::ensureQtApp();
    TForm form;
    form.setBounds(0, 0, 300, 120);
    auto* tree = new TTreeList(&form);
    tree->setAlign(TAlign::Client);
    tree->options().showBands = true;
    tree->setBandCaption("预算、招投标信息");
    tree->applyOptions();
    auto* c = tree->createColumn();
    c->setWidth(120);
    tree->createColumn()->setWidth(120);
    auto* top = tree->add();
    top->setText(0, "工程名称");
    top->addChild()->setText(0, "编号");
    tree->fullExpand();
    tree->OnCustomDrawCell = [](TTreeList&, TCustomDrawCell& d) {
        if (!d.selected)
            d.color = d.node->parent() ? rgbColor(195, 246, 255) : rgbColor(252, 249, 240);
    };
    const QImage img = renderToImage(form);
    ASSERT_EQ(img.size(), QSize(300, 120));
    // Second column: no text, so its middle shows the cell colour.
    auto cellPixel = [&](TTreeListNode* n) {
        QRect r = tree->view()->visualRect(tree->model()->indexOf(n, 1));
        const QPoint p = tree->view()->viewport()->mapTo(form.widget(), r.center() + QPoint(30, 0));
        return QColor(img.pixel(p));
    };
    EXPECT_EQ(cellPixel(top), QColor(252, 249, 240));
    EXPECT_EQ(cellPixel(top->item(0)), QColor(195, 246, 255));
    EXPECT_GT(inkIn(img, QRect(0, 0, 300, 18)), 20) << "the band caption is drawn";

    // A folder of its own: another user's or run's picture of the same name is no concern.
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath("platform-render-test.png").toStdString();
    ASSERT_TRUE(renderToPng(form, path));
    QImage back(QString::fromStdString(path));
    EXPECT_EQ(back.size(), QSize(300, 120));
    EXPECT_FALSE(renderToPng(form, "/nonexistent-dir/x.png"));
}

}  // namespace
