// The custom control: painting through the canvas (frame, client area, off-screen copy) and
// the mouse and accelerator as real Qt events deliver them.
#include <gtest/gtest.h>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <string>
#include <vector>

#include "platform/CustomControl.h"
#include "platform/Form.h"
#include "platform/Framework.h"
#include "platform/Menus.h"
#include "platform/canvas/QtCanvas.h"

using namespace platform;

namespace {

// Turns the button into a word for the log; the return after the switch covers a value that is
// none of the three.
std::string buttonName(TMouseButton b) {
    switch (b) {
        case TMouseButton::Left:
            return "left";
        case TMouseButton::Right:
            return "right";
        case TMouseButton::Middle:
            return "middle";
    }
    return "?";
}

// Logs what it is told and paints a frame and a client area of its own colours.
class Probe : public TCustomControl {
public:
    // The handlers capture this and are stored in the probe itself, so they do not outlive it.
    // Each one adds a line to the log, such as "down left [shift L] 5,6", and the tests compare
    // the log as a whole.
    explicit Probe(TWinControl* parent) : TCustomControl(parent) {
        OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState shift, int x, int y) {
            // The sender is named only when it is not the probe, so a wrong sender breaks the
            // comparison in tests that otherwise look only at buttons and places.
            log.push_back("down " + buttonName(b) + shiftText(shift) + at(x, y) +
                          (s == this ? "" : " (other sender)"));
        };
        OnMouseUp = [this](TObject*, TMouseButton b, TShiftState shift, int x, int y) {
            log.push_back("up " + buttonName(b) + shiftText(shift) + at(x, y));
        };
        OnMouseMove = [this](TObject*, TShiftState shift, int x, int y) {
            log.push_back("move" + shiftText(shift) + at(x, y));
        };
        OnClick = [this](TObject*) { log.push_back("click"); };
        OnDblClick = [this](TObject*) { log.push_back("dblclick"); };
    }

    std::vector<std::string> log;
    int paints = 0;
    // The next three fields are read through the virtual methods below, so a test can change them
    // between two paints or events on the same probe.
    int frame = 0;
    bool buffered = false;
    bool takesContextMenu = false;
    std::vector<char32_t> chars;

    bool DialogChar(char32_t key) override {
        chars.push_back(key);
        return true;
    }

protected:
    void Paint(TCanvas& canvas) override {
        ++paints;
        // Far beyond the client area: the frame must stay.
        canvas.fillRect({-50, -50, 500, 500}, clBlue);
        // A single pixel at 0,0 marks the origin the canvas was given. With a frame of 3 it must
        // land at 3,3 of the control.
        canvas.fillRect({0, 0, 1, 1}, clYellow);
    }
    int frameWidth() const override { return frame; }
    // The red covers the whole control, client area included. The client colours can show only if
    // Paint draws after this or the canvas keeps the frame out of that area.
    void PaintFrame(TCanvas& canvas) override { canvas.fillRect({0, 0, width(), height()}, clRed); }
    bool paintBuffered() const override { return buffered; }
    void MouseEnter() override { log.push_back("enter"); }
    void MouseLeave() override { log.push_back("leave"); }
    bool ContextPopup(int x, int y) override {
        log.push_back("context" + at(x, y));
        return takesContextMenu;
    }

private:
    static std::string at(int x, int y) {
        return " " + std::to_string(x) + "," + std::to_string(y);
    }
    static std::string shiftText(TShiftState s) {
        std::string t;
        // The order of this table is the order of the words in the log, so Ctrl and Alt with the
        // middle button held read "[alt ctrl M]" however they were passed.
        const std::pair<TShiftState, const char*> names[] = {
            {ssShift, "shift"}, {ssAlt, "alt"},  {ssCtrl, "ctrl"},    {ssLeft, "L"},
            {ssRight, "R"},     {ssMiddle, "M"}, {ssDouble, "double"}};
        for (const auto& [flag, name] : names)
            if (s & flag) t += std::string(" ") + name;
        // Each name was added with a blank before it, and substr(1) drops the first one. With no
        // flags set the brackets are left out too.
        return t.empty() ? "" : " [" + t.substr(1) + "]";
    }
};

class CustomControl : public ::testing::Test {
protected:
    // The pixel and mouse tests rely on the probe being 40 by 30: its last pixel is 39,29, and x =
    // 100 lies outside it. The form owns the probe, which is why a plain pointer is enough.
    void SetUp() override {
        TApplication::ensureQtApp();
        form = std::make_unique<TForm>();
        form->setBounds(0, 0, 200, 100);
        probe = new Probe(form.get());
        probe->setBounds(10, 10, 40, 30);
    }
    // Paints the control into an image, so no window has to be shown. The black ground differs
    // from the three colours the probe uses, so a spot that was never painted fails the check.
    QImage shot() {
        QImage img(probe->widget()->size(), QImage::Format_ARGB32);
        img.fill(Qt::black);
        probe->widget()->render(&img);
        return img;
    }
    static TColor px(const QImage& img, int x, int y) {
        return canvas::fromQColor(img.pixelColor(x, y));
    }
    std::unique_ptr<TForm> form;
    Probe* probe = nullptr;
};

TEST_F(CustomControl, PaintGetsTheClientAreaInsideTheFrameDirectOrBuffered) {
    struct Case {
        int frame;
        bool buffered;
    };
    // The same pixels are expected with and without the off-screen copy; only the frame width
    // moves them.
    for (const Case c : {Case{0, false}, Case{3, false}, Case{0, true}, Case{3, true}}) {
        SCOPED_TRACE(std::to_string(c.frame) + (c.buffered ? " buffered" : " direct"));
        probe->frame = c.frame;
        probe->buffered = c.buffered;
        const QImage img = shot();
        const int f = c.frame;
        EXPECT_EQ(px(img, f, f), clYellow);  // the client origin
        EXPECT_EQ(px(img, f + 1, f), clBlue);
        // The last pixel of the client area: 36,26 with a frame of 3, and 39,29 without one.
        EXPECT_EQ(px(img, 39 - f, 29 - f), clBlue);
        if (f > 0) {
            EXPECT_EQ(px(img, 0, 0), clRed);
            // With a frame of 3 this is x = 2, the innermost column of the left frame, at about
            // half the height. The check at 40 - f looks at x = 37, the first column of the right
            // frame. Both would turn blue if the large fill in Paint were not clipped.
            EXPECT_EQ(px(img, f - 1, 15), clRed);
            EXPECT_EQ(px(img, 39, 29), clRed);
            EXPECT_EQ(px(img, 40 - f, 15), clRed);
        }
    }
}

TEST_F(CustomControl, RepaintPaintsAtOnceInvalidateLater) {
    form->show();
    // The paints caused by showing the form have to be over before the count is taken, or they
    // would mix with the ones under test.
    QApplication::processEvents();
    const int before = probe->paints;
    probe->repaint();
    EXPECT_EQ(probe->paints, before + 1);
    probe->invalidate();
    // Nothing has been painted yet: invalidate() only asks for a paint, which comes once events
    // are processed.
    EXPECT_EQ(probe->paints, before + 1);
    QApplication::processEvents();
    EXPECT_EQ(probe->paints, before + 2);
}

TEST_F(CustomControl, MouseButtonsClickAndShiftState) {
    QWidget* w = probe->widget();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 6));
    QTest::mouseClick(w, Qt::RightButton, Qt::ShiftModifier, QPoint(7, 8));
    QTest::mouseClick(w, Qt::MiddleButton, Qt::ControlModifier | Qt::AltModifier, QPoint(1, 2));
    // Two rules show here. The click comes before the release and only for the left button. The
    // released button is still among the flags of its own "up" entry, although Qt no longer lists
    // it as held at that point.
    EXPECT_EQ(probe->log, (std::vector<std::string>{
                              "down left [L] 5,6", "click", "up left [L] 5,6",
                              "down right [shift R] 7,8", "up right [shift R] 7,8",
                              "down middle [alt ctrl M] 1,2", "up middle [alt ctrl M] 1,2"}));

    // Released outside the control: no click.
    probe->log.clear();
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(5, 6));
    // The probe is 40 wide, so x = 100 is outside. The release is still reported, with its place
    // measured from the control's corner.
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(100, 6));
    EXPECT_EQ(probe->log, (std::vector<std::string>{"down left [L] 5,6", "up left [L] 100,6"}));

    // A double click is no click, nor is the release that follows it; its press says so.
    probe->log.clear();
    QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(3, 4));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(3, 4));
    // Only the press carries the double flag; the release after it shows plain L.
    EXPECT_EQ(probe->log, (std::vector<std::string>{"dblclick", "down left [L double] 3,4",
                                                    "up left [L] 3,4"}));
}

TEST_F(CustomControl, MoveEnterAndLeave) {
    QWidget* w = probe->widget();
    QEnterEvent enter(QPointF(2, 2), QPointF(12, 12), QPointF(12, 12));
    QCoreApplication::sendEvent(w, &enter);
    // Qt gives a move no button of its own, so the right button is passed as held. The log must
    // take its R from the held buttons.
    QMouseEvent move(QEvent::MouseMove, QPointF(9, 7), w->mapToGlobal(QPointF(9, 7)), Qt::NoButton,
                     Qt::RightButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(w, &move);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
    EXPECT_EQ(probe->log, (std::vector<std::string>{"enter", "move [shift R] 9,7", "leave"}));
}

TEST_F(CustomControl, ContextMenuGoesToTheControlOrOnToItsParent) {
    int parentSaw = 0;
    // Sits on the form and counts the context menu events that get that far. It returns false, so
    // it does not change what happens to them.
    struct ParentProbe : QObject {
        int& n;
        explicit ParentProbe(int& c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::ContextMenu) ++n;
            return false;
        }
    } parentProbe(parentSaw);
    form->widget()->installEventFilter(&parentProbe);
    for (const bool takes : {false, true}) {
        probe->takesContextMenu = takes;
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(4, 5),
                            probe->widget()->mapToGlobal(QPoint(4, 5)));
        // Qt passes a context menu event on to the parent widget when the control leaves it
        // unaccepted. The first round must therefore reach the form and the second must not.
        QApplication::sendEvent(probe->widget(), &e);
    }
    form->widget()->removeEventFilter(&parentProbe);
    EXPECT_EQ(probe->log, (std::vector<std::string>{"context 4,5", "context 4,5"}));
    EXPECT_EQ(parentSaw, 1);  // only the one the control left
}

TEST_F(CustomControl, DefaultContextPopupOpensThePopupMenuAtThePoint) {
    // A bare TCustomControl is used because Probe overrides ContextPopup, and the default is what
    // is tested here.
    auto* plain = new TCustomControl(form.get());
    plain->setBounds(60, 10, 40, 30);
    TPopupMenu menu;
    menu.addItem("one");
    plain->setPopupMenu(&menu);
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(4, 5),
                        plain->widget()->mapToGlobal(QPoint(4, 5)));
    QApplication::sendEvent(plain->widget(), &e);
    // The menu is already open when sendEvent returns, so opening it does not wait for a choice.
    EXPECT_TRUE(menu.isOpen());
    EXPECT_EQ(menu.popupComponent(), plain);
    // An open popup would take the mouse and keys of whatever runs next.
    menu.closeMenu();
}

TEST_F(CustomControl, ClientToScreenFollowsTheParents) {
    form->setBounds(30, 40, 200, 100);
    form->show();
    QApplication::processEvents();
    // Qt's own mapping is the reference, so the test holds wherever the window system puts the
    // form.
    const QPoint g = probe->widget()->mapToGlobal(QPoint(3, 4));
    EXPECT_EQ(probe->clientToScreen({3, 4}), (TPoint{g.x(), g.y()}));
    EXPECT_EQ(probe->clientToScreen({0, 0}).X + 3, probe->clientToScreen({3, 4}).X);
}

TEST_F(CustomControl, EnabledAndShownCountTheParents) {
    EXPECT_TRUE(probe->enabledInWindow());
    form->setEnabled(false);
    // enabled() is the control's own setting and stays true; enabledInWindow() also needs the
    // parents to be enabled.
    EXPECT_TRUE(probe->enabled());
    EXPECT_FALSE(probe->enabledInWindow());
    form->setEnabled(true);

    EXPECT_FALSE(probe->onScreen());  // the window is not shown yet
    form->show();
    EXPECT_TRUE(probe->onScreen());
    probe->hide();
    EXPECT_FALSE(probe->onScreen());
}

TEST_F(CustomControl, AltWithTheAcceleratorReachesDialogChar) {
    form->show();
    // Qt runs a shortcut only in the active window, so without this the key could go by unnoticed.
    QApplication::setActiveWindow(form->widget());
    probe->setAccelerator(U'n');
    // The key goes to the form and not to the probe; only the accelerator can bring it to
    // DialogChar.
    QTest::keyClick(form->widget(), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(probe->chars, (std::vector<char32_t>{U'n'}));

    probe->setAccelerator(U'o');  // the old one is released
    QTest::keyClick(form->widget(), Qt::Key_N, Qt::AltModifier);
    QTest::keyClick(form->widget(), Qt::Key_O, Qt::AltModifier);
    // Alt+N was pressed again as well. Had the old accelerator remained, a second 'n' would stand
    // before the 'o'.
    EXPECT_EQ(probe->chars, (std::vector<char32_t>{U'n', U'o'}));

    // Zero means no accelerator, so the Alt+O that worked above adds nothing now.
    probe->setAccelerator(0);
    QTest::keyClick(form->widget(), Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(probe->chars.size(), 2u);
    EXPECT_EQ(probe->accelerator(), 0u);
}

}  // namespace
