// Popup menus with their opening event, context menus on controls, toolbars and their items.
#include <gtest/gtest.h>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QToolBar>

#include "platform/Form.h"
#include "platform/Framework.h"
#include "platform/Menus.h"
#include "platform/Toolbar.h"
#include "platform/TreeList.h"
#include "platform/TreeListView.h"
#include "platform/canvas/Bitmap.h"

using namespace platform;

namespace {

// Adds its items in the order add, del, separator, code. The separator takes a place in the Qt
// menu too, so code is action 3 there, and the tests index actions() by these positions. Members
// are destroyed in reverse order, so the menu goes before the form whose controls were given it.
class Menus : public ::testing::Test {
protected:
    void SetUp() override {
        TApplication::ensureQtApp();
        form = std::make_unique<TForm>();
        form->setBounds(0, 0, 300, 200);
        add = menu.addItem("增加节点");
        del = menu.addItem("删除");
        menu.addSeparator();
        code = menu.addItem("显示代码列");
    }
    std::unique_ptr<TForm> form;
    TPopupMenu menu;
    TMenuItem *add, *del, *code;
};

TEST_F(Menus, OpeningEventRunsBeforeTheMenuShows) {
    // Starts as true so that the check after popup() also fails if the handler never runs.
    bool shownDuringEvent = true;
    menu.OnPopup = [&](TObject* s) {
        EXPECT_EQ(s, &menu);
        shownDuringEvent = menu.isOpen();
        del->setEnabled(false);
        code->setCaption("隐藏代码列");
        add->setVisible(false);
    };
    menu.popup(10, 10);
    EXPECT_FALSE(shownDuringEvent);
    EXPECT_TRUE(menu.isOpen());
    // Four entries less the hidden add leave del, the separator and code. A disabled item still
    // counts as shown.
    EXPECT_EQ(menu.shownItems().size(), 3u);
    // The Qt menu keeps an action for the hidden item, so the indexes do not shift: 0 is add, 1 is
    // del and 3 is code.
    auto actions = menu.qmenu()->actions();
    EXPECT_FALSE(actions[0]->isVisible());
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_EQ(actions[3]->text(), "隐藏代码列");

    int clicks = 0;
    TObject* sender = nullptr;
    for (auto* i : {add, del, code}) i->OnClick = [&](TObject* s) { ++clicks, sender = s; };
    del->click();  // disabled
    add->click();  // hidden
    EXPECT_EQ(clicks, 0);
    // Goes in through the Qt action instead of click(), so this covers the way back from Qt to
    // OnClick, with the item itself as sender, and the closing of the menu after a choice.
    actions[3]->trigger();  // the user chooses it in the real menu
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(sender, code);
    EXPECT_FALSE(menu.isOpen());
}

TEST_F(Menus, RightClickOnAControlOpensItsMenu) {
    auto* panel = new TPanel(form.get());
    panel->setPopupMenu(&menu);
    int opened = 0;
    menu.OnPopup = [&](TObject*) { ++opened; };
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5),
                        panel->widget()->mapToGlobal(QPoint(5, 5)));
    // sendEvent delivers synchronously, so the handler has run and the counter can be checked at
    // once.
    QApplication::sendEvent(panel->widget(), &e);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(menu.popupComponent(), panel);
    menu.closeMenu();

    // On a tree the click also focuses the row under the mouse.
    auto* tree = new TTreeList(form.get());
    tree->setAlign(TAlign::Client);
    tree->createColumn();
    tree->add()->setText(0, "a");
    auto* b = tree->add();
    b->setText(0, "b");
    tree->setPopupMenu(&menu);
    form->show();
    // Lays the rows out now; visualRect below needs the finished layout to give the place of row
    // b.
    tree->view()->doItemsLayout();
    const QPoint at = tree->view()->visualRect(tree->model()->indexOf(b)).center();
    QContextMenuEvent te(QContextMenuEvent::Mouse, at, tree->view()->viewport()->mapToGlobal(at));
    // The event goes to the viewport, not to the view, because visualRect gives viewport
    // coordinates. Row b is the second row, so focus landing there shows that the position was
    // used.
    QApplication::sendEvent(tree->view()->viewport(), &te);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(tree->focusedNode(), b);
    EXPECT_EQ(menu.popupComponent(), tree);
    // The menu still remembers the tree as the control it last opened for; destroying the tree
    // must clear that pointer, or popupComponent() would return a dangling one.
    delete tree;
    EXPECT_EQ(menu.popupComponent(), nullptr) << "a freed control is not handed out";
}

TEST(Toolbar, ItemsOfEveryKind) {
    TApplication::ensureQtApp();
    TForm form;
    form.setBounds(0, 0, 600, 300);
    auto* dock = new TDock(&form);
    auto* bar = new TToolbar(dock);
    EXPECT_EQ(dock->height(), 26);
    EXPECT_EQ(bar->width(), 600) << "a full-size toolbar takes the dock's width";

    TImageList images;
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::red);
    images.add(icon);
    bar->setImages(&images);
    auto* excel = bar->addButton("导出Excel");
    excel->setImageIndex(0);
    excel->setDisplayMode(TDisplayMode::ImageAndText);
    excel->setHint("导出到Excel文件");
    int clicks = 0;
    excel->OnClick = [&](TObject*) { ++clicks; };
    bar->addSeparator();
    bar->addLabel("当期指数:");
    auto* norm = bar->addEdit({}, 121);
    auto* cost = bar->addEdit({}, 121);
    cost->setReadOnly(true);
    auto* combo = bar->addComboBox({"9", "10", "12"});
    auto* spin = bar->addSpinEdit(1, 72);

    // Action 0 is the Excel button, the first item added. Triggering it must reach the same
    // OnClick as click() does.
    bar->qtoolbar()->actions()[0]->trigger();
    EXPECT_EQ(clicks, 1);
    excel->setEnabled(false);
    excel->click();
    EXPECT_EQ(clicks, 1) << "a disabled button does not click";

    norm->setText("1.1");
    EXPECT_EQ(norm->text(), "1.1");
    EXPECT_TRUE(cost->readOnly());
    combo->setText("12");
    EXPECT_EQ(combo->itemIndex(), 2);
    // The range given above is 1 to 72, so 99 is cut to 72.
    spin->setValue(99);
    EXPECT_EQ(spin->value(), 72);
    EXPECT_EQ(norm->editor()->width(), 121);
}

TEST(Toolbar, ImageListTakesBitmapsWithATransparentColour) {
    TApplication::ensureQtApp();
    TImageList images;
    TBitmap glyph(4, 4, clFuchsia);
    // The glyph starts out fuchsia all over. Pixel (0, 0) stays so and (1, 1) turns green, and the
    // checks below read these two.
    glyph.fillRect(1, 1, 3, 3, clGreen);
    // add returns the index of the new image. The same glyph goes in twice, as 0 with fuchsia
    // keyed out and as 1 without a key, where fuchsia must stay an opaque colour.
    EXPECT_EQ(images.add(glyph, clFuchsia), 0);
    EXPECT_EQ(images.add(glyph), 1);
    const QImage keyed = images.icon(0).pixmap(4, 4).toImage();
    EXPECT_EQ(keyed.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(keyed.pixelColor(1, 1), QColor(0, 0x80, 0));
    const QImage opaque = images.icon(1).pixmap(4, 4).toImage();
    EXPECT_EQ(opaque.pixelColor(0, 0), QColor(0xFF, 0, 0xFF));
}

// Three buttons share group 1 and a fourth has no group. In the group, checking one releases the
// one that was down, and a click on the down button changes nothing; the lone button toggles, so
// two clicks bring it back to up.
TEST(Toolbar, RadioGroupReleasesTheOthers) {
    TApplication::ensureQtApp();
    TForm form;
    auto* bar = new TToolbar(&form);
    std::vector<TToolItem*> b;
    for (int i = 0; i < 3; ++i) {
        b.push_back(bar->addButton(std::to_string(i)));
        b.back()->setGroupIndex(1);
        b.back()->autoCheck = true;
    }
    auto* alone = bar->addButton("x");
    alone->autoCheck = true;
    b[0]->setChecked(true);
    b[2]->click();
    EXPECT_FALSE(b[0]->checked());
    EXPECT_TRUE(b[2]->checked());
    b[2]->click();
    EXPECT_TRUE(b[2]->checked()) << "clicking the down button of a group keeps it down";
    // Buttons were added in order, so action 1 is b[1]. A trigger from Qt must release b[2] just
    // as click() would.
    bar->qtoolbar()->actions()[1]->trigger();
    EXPECT_TRUE(b[1]->checked());
    EXPECT_FALSE(b[2]->checked());
    alone->click();
    alone->click();
    EXPECT_FALSE(alone->checked());
    EXPECT_TRUE(b[1]->checked()) << "a button of no group leaves the group alone";
}

}  // namespace
