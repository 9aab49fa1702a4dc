/*
 * Checks a panel that paints a two-colour gradient behind its children and can take in another
 * control as its docked client, together with the function that draws the gradient. The gradient
 * is first pinned down strip by strip on an in-memory canvas, and the panel is then rendered
 * through its widget and compared with the same numbers. Later tests cover borders, the paint
 * handler, clicks and docking, where the panel's size, its alignment and the client's size
 * interact. Tables of cases drive the parameterised tests, and canvases start out fuchsia so that
 * an untouched pixel can be told from a painted one.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <stdexcept>
#include <vector>

#include "components/AsPanel.h"
#include "platform/canvas/QtCanvas.h"
#include "tests/components/WidgetShots.h"

using namespace components;
using namespace platform;

namespace {

// One grey per strip, in the order in which the strips are painted.
std::vector<TColor> gray(std::initializer_list<int> values) {
    std::vector<TColor> out;
    for (int v : values) out.push_back(rgbColor(v, v, v));
    return out;
}

// Pairs the two lists strip by strip with green at 0. The loop counts by red alone, so blue needs
// at least as many values or the iterator runs past its end.
std::vector<TColor> mix(std::initializer_list<int> red, std::initializer_list<int> blue) {
    std::vector<TColor> out;
    auto b = blue.begin();
    for (int r : red) out.push_back(rgbColor(r, 0, *b++));
    return out;
}

struct GradientCase {
    // Becomes the suffix of the test's name, so within one suite it has to be unique and made of
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    TColor from, to;
    // The expected colour of each strip. Its length also sets how many pixels the gradient spans,
    // so a case needs no separate size.
    std::vector<TColor> strips;
};
// Its name in the test names, not its bytes.
void PrintTo(const GradientCase& c, std::ostream* os) {
    *os << c.name;
}

class FillGradientTest : public ::testing::TestWithParam<GradientCase> {};

// Paints the same strips once as columns and once as rows. The rectangle's right edge is
// exclusive: with 10 strips it runs from x 2 to 12 on a canvas 15 wide, so columns 1 and 12 are
// the nearest neighbours that must stay fuchsia.
TEST_P(FillGradientTest, StripsFollowTheIntegerFormulaInBothDirections) {
    const GradientCase& c = GetParam();
    const int n = static_cast<int>(c.strips.size());
    // Across: strips are columns over the full height; left of R and right of it stay untouched.
    TImageCanvas across(n + 5, 3, clFuchsia);
    FillGradient(across, {2, 0, n + 2, 3}, c.from, c.to, gdHorizontal);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(across.pixel(1, y), clFuchsia);
        EXPECT_EQ(across.pixel(n + 2, y), clFuchsia);
        for (int i = 0; i < n; ++i) EXPECT_EQ(across.pixel(2 + i, y), c.strips[i]) << i;
    }
    // This canvas is exactly as large as the gradient, so every pixel of it is compared.
    TImageCanvas down(4, n, clFuchsia);
    FillGradient(down, {0, 0, 4, n}, c.from, c.to, gdVertical);
    for (int i = 0; i < n; ++i)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(down.pixel(x, i), c.strips[i]) << i;
}

// The ramp is not linear. From black to white over 10 strips it climbs by 21 up to 84, strip 5
// holds the midpoint 95, and the next strip jumps by 53 to 148 before steps of 35 or 36 lead to
// 255. The falling ramp is the complement of each value, for example 255 - 95 = 160.
INSTANTIATE_TEST_SUITE_P(
    Spans, FillGradientTest,
    ::testing::Values(
        GradientCase{"BlackToWhite", clBlack, clWhite,
                     gray({0, 21, 42, 63, 84, 95, 148, 183, 219, 255})},
        GradientCase{"WhiteToBlack", clWhite, clBlack,
                     gray({255, 234, 213, 192, 171, 160, 107, 72, 36, 0})},
        // Channels run independently.
        GradientCase{"RedToBlue", clRed, clBlue,
                     mix({255, 234, 213, 192, 171, 160, 107, 72, 36, 0},
                         {0, 21, 42, 63, 84, 95, 148, 183, 219, 255})},
        // Two pixels: the first colour, then the 37.5 % colour; the second never appears.
        GradientCase{"TwoPixels", clBlack, clWhite, gray({0, 95})},
        GradientCase{"OnePixel", clBlack, clWhite, gray({0})}),
    [](const auto& info) { return std::string(info.param.name); });

// A system colour and the RGB value it resolves to count as equal, so the left half gets one flat
// colour. With clNone on both sides nothing is drawn, and the right half keeps its fuchsia.
TEST(FillGradient, EqualColoursAfterResolvingFillPlainAndNoneFillsNothing) {
    TImageCanvas canvas(6, 2, clFuchsia);
    FillGradient(canvas, {0, 0, 3, 2}, clBtnFace, sysColor(15), gdHorizontal);
    FillGradient(canvas, {3, 0, 6, 2}, clNone, clNone, gdHorizontal);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(canvas.pixel(x, 1), sysColor(15));
    for (int x = 3; x < 6; ++x) EXPECT_EQ(canvas.pixel(x, 1), clFuchsia);
}

class AsPanelTest : public ::testing::Test {
protected:
    // Qt cannot create a widget before an application object exists, so this has to come before
    // the test body builds a panel.
    void SetUp() override { ensureQtApp(); }
};

TEST_F(AsPanelTest, DefaultsOfANewPanel) {
    TAsPanel panel;
    EXPECT_EQ(QSize(panel.width(), panel.height()), QSize(150, 80));
    EXPECT_EQ(panel.Color(), clBtnFace);
    EXPECT_EQ(panel.ColorTo(), clBtnFace);
    EXPECT_EQ(panel.GradientDirection(), gdHorizontal);
    EXPECT_EQ(panel.BorderWidth(), 0);
    EXPECT_EQ(panel.BorderStyle(), TBorderStyle::None);
    EXPECT_TRUE(panel.UseDockManager());
    EXPECT_TRUE(panel.IsToolControl());
}

// The far row and the far column are sampled, which shows that the strips reach across the whole
// panel and not just its first line.
TEST_F(AsPanelTest, WidgetPaintsTheSameGradientAcrossAndDown) {
    TAsPanel across;
    across.setBounds(0, 0, 10, 4);
    across.SetColor(clBlack);
    across.SetColorTo(clWhite);
    const QImage a = renderWidget(*across.widget());
    const auto expected = gray({0, 21, 42, 63, 84, 95, 148, 183, 219, 255});
    for (int i = 0; i < 10; ++i) EXPECT_EQ(pixelAt(a, i, 3), expected[i]) << i;

    TAsPanel down;
    down.setBounds(0, 0, 4, 10);
    down.SetColor(clBlack);
    down.SetColorTo(clWhite);
    down.SetGradientDirection(gdVertical);
    const QImage d = renderWidget(*down.widget());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(pixelAt(d, 3, i), expected[i]) << i;
}

// A panel whose two colours give no visible gradient, and the single colour expected on each of
// its pixels.
struct PlainCase {
    const char* name;
    TColor color, colorTo;
    int borderWidth;
    TColor expected;
};
// GoogleTest finds this overload through the argument's namespace, so it has to stay in the same
// namespace as the struct.
void PrintTo(const PlainCase& c, std::ostream* os) {
    *os << c.name;
}

class AsPanelPlainTest : public ::testing::TestWithParam<PlainCase> {
protected:
    void SetUp() override { ensureQtApp(); }
};

// ASSERT stops at the first wrong pixel, where EXPECT could report up to 240 of them for one
// broken fill.
TEST_P(AsPanelPlainTest, FillsTheWholeClientArea) {
    const PlainCase& c = GetParam();
    TAsPanel panel;
    panel.setBounds(0, 0, 20, 12);
    panel.SetColor(c.color);
    panel.SetColorTo(c.colorTo);
    panel.SetBorderWidth(c.borderWidth);
    const QImage img = renderWidget(*panel.widget());
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(pixelAt(img, x, y), c.expected) << x << "," << y;
}

// The first two cases set a border width of 3 and still expect red up to the panel's edge: the
// width narrows a gradient, but not the plain fill used when the colours are the same or the
// second is clNone.
INSTANTIATE_TEST_SUITE_P(
    Colours, AsPanelPlainTest,
    ::testing::Values(PlainCase{"SameColour", clRed, clRed, 3, clRed},
                      PlainCase{"ColorToNone", clRed, clNone, 3, clRed},
                      // Unequal as colour values, equal as RGB: the gradient fill paints plain.
                      PlainCase{"SystemAgainstLiteral", clBtnFace, sysColor(15), 0, sysColor(15)},
                      PlainCase{"WhiteToWhite", clWhite, clWhite, 0, clWhite}),
    [](const auto& info) { return std::string(info.param.name); });

// The border width has two different effects. The gradient is shifted right by 2 and loses 4 at
// the right and at the bottom, giving 20 by 10 pixels in a 26 by 14 panel, while children are
// inset by 2 on all four sides.
TEST_F(AsPanelTest, BorderWidthNarrowsTheGradientAndInsetsChildren) {
    TAsPanel panel;
    panel.setBounds(0, 0, 26, 14);
    panel.SetColor(clBlack);
    panel.SetColorTo(clWhite);
    panel.SetBorderWidth(2);
    // The gradient runs over x 2 .. 21 (left in by 2, right in by 4) and y 0 .. 9.
    const QImage img = renderWidget(*panel.widget());
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 26; ++x) {
            // Pixels outside the gradient get no paint from the panel and show the fuchsia
            // background of the rendering.
            const bool inside = x >= 2 && x < 22 && y < 10;
            if (!inside) {
                EXPECT_EQ(pixelAt(img, x, y), clFuchsia) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(pixelAt(img, 2, 0), clBlack);
    EXPECT_EQ(pixelAt(img, 21, 9), clWhite);
    EXPECT_EQ(pixelAt(img, 12, 5), rgbColor(95, 95, 95));  // strip 10 of 20 is the midpoint

    // The same area in two notations: QRect takes a width and a height (22 by 10), TRect takes the
    // right and bottom edges (24 and 12).
    EXPECT_EQ(panel.widget()->contentsRect(), QRect(2, 2, 22, 10));
    EXPECT_EQ(panel.AdjustClientRect({0, 0, 26, 14}), (TRect{2, 2, 24, 12}));
    // Bevel width and border width are one value under two names: the 2 set as border width reads
    // back as bevel width, and setting the bevel to 0 clears the border.
    EXPECT_EQ(panel.BevelWidth(), 2);
    panel.SetBevelWidth(0);
    EXPECT_EQ(panel.BorderWidth(), 0);
}

// One combination of border style and Ctl3D, with the window flags, the inset of the client area
// and the colours of the two outermost pixel rings it should give.
struct BorderCase {
    const char* name;
    TBorderStyle style;
    bool ctl3D;
    bool thin, clientEdge;
    int inset;
    TColor outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
};
void PrintTo(const BorderCase& c, std::ostream* os) {
    *os << c.name;
}

class AsPanelBorderTest : public ::testing::TestWithParam<BorderCase> {
protected:
    void SetUp() override { ensureQtApp(); }
};

// Both panel colours are lime, so a pixel of another colour can only come from the border. The
// inset counts on each side: an inset of 2 leaves 26 by 16 of the 30 by 20 panel.
TEST_P(AsPanelBorderTest, BorderStyleAndCtl3DChooseTheEdge) {
    const BorderCase& c = GetParam();
    TAsPanel panel;
    panel.setBounds(0, 0, 30, 20);
    panel.SetColor(clLime);
    panel.SetColorTo(clLime);
    panel.SetCtl3D(c.ctl3D);
    panel.SetBorderStyle(c.style);

    const TCreateParams params = panel.CreateParams();
    EXPECT_EQ(params.ThinBorder, c.thin);
    EXPECT_EQ(params.ClientEdge, c.clientEdge);
    // The redraw flags and the class name do not depend on the border, so they are fixed here and
    // not part of the case.
    EXPECT_FALSE(params.HRedraw);
    EXPECT_FALSE(params.VRedraw);
    EXPECT_EQ(params.WinClassName, "Afx:400000:29:9:715572:0");
    EXPECT_EQ(panel.widget()->contentsRect(),
              QRect(c.inset, c.inset, 30 - 2 * c.inset, 20 - 2 * c.inset));

    const QImage img = renderWidget(*panel.widget());
    EXPECT_EQ(pixelAt(img, 0, 0), c.outerTopLeft);
    EXPECT_EQ(pixelAt(img, 29, 19), c.outerBottomRight);
    EXPECT_EQ(pixelAt(img, 1, 1), c.innerTopLeft);
    EXPECT_EQ(pixelAt(img, 28, 18), c.innerBottomRight);
    // The first pixel inside the border already belongs to the fill.
    EXPECT_EQ(pixelAt(img, c.inset, c.inset), clLime);
}

// With a Single border, Ctl3D picks between a flat line one pixel wide, where the inner ring is
// already lime, and a sunken edge two pixels wide with four colours. The None case has Ctl3D on,
// which shows that it draws no edge by itself.
INSTANTIATE_TEST_SUITE_P(
    Styles, AsPanelBorderTest,
    ::testing::Values(BorderCase{"None", TBorderStyle::None, true, false, false, 0, clLime, clLime,
                                 clLime, clLime},
                      BorderCase{"SingleFlat", TBorderStyle::Single, false, true, false, 1,
                                 sysColor(6), sysColor(6), clLime, clLime},
                      BorderCase{"SingleSunken", TBorderStyle::Single, true, false, true, 2,
                                 sysColor(16), sysColor(20), sysColor(21), sysColor(22)},
                      // The border styles of forms give a panel no border.
                      BorderCase{"DialogIsNone", TBorderStyle::Dialog, true, false, false, 0,
                                 clLime, clLime, clLime, clLime}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AsPanelTest, OnPaintRunsAfterTheFillWithTheCanvas) {
    TAsPanel panel;
    panel.setBounds(0, 0, 10, 10);
    panel.SetColor(clBlack);
    panel.SetColorTo(clWhite);
    int calls = 0;
    panel.OnPaint = [&](TObject* sender) {
        ++calls;
        EXPECT_EQ(sender, &panel);
        // A failing ASSERT leaves only the handler, not the test, but it does keep the next line
        // from using a null canvas.
        ASSERT_NE(panel.Canvas(), nullptr);
        panel.Canvas()->fillRect({0, 0, 1, 1}, clRed);
    };
    const QImage img = renderWidget(*panel.widget());
    EXPECT_EQ(calls, 1);
    // Red over the black first strip proves that the handler ran after the fill; the pixel below
    // it still shows the fill. Once painting is over the panel no longer hands out a canvas.
    EXPECT_EQ(pixelAt(img, 0, 0), clRed);
    EXPECT_EQ(pixelAt(img, 0, 1), clBlack);
    EXPECT_EQ(panel.Canvas(), nullptr);
}

// The canvas is valid only while Paint runs. It must be the very one passed in, and it has to be
// cleared both on a normal return and when the handler throws, or later code would hold a pointer
// to a canvas that may be gone.
TEST_F(AsPanelTest, OnPaintGetsTheCanvasOfADirectPaintAndNoStaleOneAfterAnError) {
    TAsPanel panel;
    panel.setBounds(0, 0, 4, 4);
    panel.SetColor(clBlack);
    panel.SetColorTo(clBlack);
    TImageCanvas canvas(4, 4, clFuchsia);
    TCanvas* seen = nullptr;
    panel.OnPaint = [&](TObject*) {
        seen = panel.Canvas();
        if (seen) seen->fillRect({0, 0, 1, 1}, clRed);
    };
    panel.Paint(canvas);
    EXPECT_EQ(seen, &canvas);
    EXPECT_EQ(canvas.pixel(0, 0), clRed);
    EXPECT_EQ(canvas.pixel(1, 1), clBlack);
    EXPECT_EQ(panel.Canvas(), nullptr);

    panel.OnPaint = [&](TObject*) { throw std::runtime_error("handler failed"); };
    // Paint is called directly here, so the exception does not have to travel through Qt's event
    // delivery, which does not support that.
    EXPECT_THROW(panel.Paint(canvas), std::runtime_error);
    EXPECT_EQ(panel.Canvas(), nullptr);
}

TEST_F(AsPanelTest, ClickInsideCallsOnClick) {
    TWinControl form(nullptr);
    auto* panel = new TAsPanel(&form);
    form.setBounds(0, 0, 200, 100);
    form.show();
    int clicks = 0;
    panel->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, panel);
        ++clicks;
    };
    QTest::mouseClick(panel->widget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    // Only the left button counts as a click, so the counter stays at 1.
    QTest::mouseClick(panel->widget(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
}

// The panel's geometry before and after a 60 by 40 client is dropped on it, as x, y, width and
// height in a 400 by 300 form.
struct DockCase {
    const char* name;
    bool autoSize;
    TAlign align;
    QRect before;
    QRect after;
};
void PrintTo(const DockCase& c, std::ostream* os) {
    *os << c.name;
}

class AsPanelDockTest : public ::testing::TestWithParam<DockCase> {
protected:
    void SetUp() override { ensureQtApp(); }
};

// After the drop the client has the panel as its parent and fills its contents rectangle, whatever
// size the panel ended up with.
TEST_P(AsPanelDockTest, EmptySideTakesTheClientsSize) {
    const DockCase& c = GetParam();
    TWinControl form(nullptr);
    form.setBounds(0, 0, 400, 300);
    auto* panel = new TAsPanel(&form);
    panel->setAlign(c.align);
    panel->setBounds(c.before.x(), c.before.y(), c.before.width(), c.before.height());
    panel->SetAutoSize(c.autoSize);
    auto* client = new TWinControl(&form);
    client->setBounds(0, 0, 60, 40);

    form.show();
    panel->DockDrop(client);
    EXPECT_EQ(panel->widget()->geometry(), c.after);
    EXPECT_EQ(client->parent(), panel);
    EXPECT_EQ(panel->DockClient(), client);
    EXPECT_EQ(client->widget()->geometry(), panel->widget()->contentsRect());
    // Growing the panel by 10 each way shows that the client keeps following later size changes,
    // not just the drop.
    panel->setBounds(panel->left(), panel->top(), panel->width() + 10, panel->height() + 10);
    EXPECT_EQ(client->widget()->geometry(), panel->widget()->contentsRect());
}

// Records whether the panel would size itself to its children while the client shows up in it.
class AutoSizeProbe : public QObject {
public:
    explicit AutoSizeProbe(TAsPanel* panel) : panel_(panel) {}
    std::vector<bool> answers;

protected:
    // The filter sees an event before the client itself does, so the answer is taken in the middle
    // of the drop. Returning false lets the event go on to the client.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
            int w = 0, h = 0;
            answers.push_back(panel_->CanAutoSize(w, h));
        }
        return false;
    }

private:
    // Not owned; the panel has to outlive the probe's use as a filter.
    TAsPanel* panel_;
};

// During the drop the panel must refuse to size itself to its children, although auto size is on.
// Afterwards it agrees again and reports the client's width of 60.
TEST_F(AsPanelTest, NoAutoSizeWhileAClientIsDockedIn) {
    TWinControl form(nullptr);
    form.setBounds(0, 0, 400, 300);
    auto* panel = new TAsPanel(&form);
    panel->setAlign(TAlign::Left);
    panel->setBounds(0, 0, 0, 300);
    panel->SetAutoSize(true);
    auto* client = new TWinControl(&form);
    client->setBounds(0, 0, 60, 40);
    form.show();

    AutoSizeProbe probe(panel);
    client->widget()->installEventFilter(&probe);
    panel->DockDrop(client);
    // Removed right after the drop, so that the answers cover nothing but the docking.
    client->widget()->removeEventFilter(&probe);
    // Without a recorded event the loop below would pass without checking anything.
    ASSERT_FALSE(probe.answers.empty());
    for (bool answer : probe.answers) EXPECT_FALSE(answer);
    int w = 0, h = 0;
    EXPECT_TRUE(panel->CanAutoSize(w, h));
    EXPECT_EQ(w, 60);
}

// Taking in itself or the control that contains it would close a loop in the chain of parents.
// Both drops must therefore change nothing, neither the client nor the parents.
TEST_F(AsPanelTest, ThePanelOrAnAncestorIsNoClient) {
    TWinControl form(nullptr);
    auto* outer = new TAsPanel(&form);
    auto* inner = new TAsPanel(outer);
    form.show();
    inner->DockDrop(inner);
    inner->DockDrop(outer);
    EXPECT_EQ(inner->DockClient(), nullptr);
    EXPECT_EQ(inner->parent(), outer);
    EXPECT_EQ(outer->parent(), &form);
}

// Only an empty side grows, and only along the docking direction: LeftEmpty takes the width 60 but
// keeps its height 300. At the bottom and the right the panel also moves so that its outer edge
// stays put, as in 300 - 40 = 260 and 400 - 60 = 340. A panel already 30 wide, or one without auto
// size, keeps its bounds.
INSTANTIATE_TEST_SUITE_P(
    Aligns, AsPanelDockTest,
    ::testing::Values(
        DockCase{"LeftEmpty", true, TAlign::Left, {0, 0, 0, 300}, {0, 0, 60, 300}},
        DockCase{"LeftSized", true, TAlign::Left, {0, 0, 30, 300}, {0, 0, 30, 300}},
        DockCase{"TopEmpty", true, TAlign::Top, {0, 0, 400, 0}, {0, 0, 400, 40}},
        DockCase{"BottomEmpty", true, TAlign::Bottom, {0, 300, 400, 0}, {0, 260, 400, 40}},
        DockCase{"RightEmpty", true, TAlign::Right, {400, 0, 0, 300}, {340, 0, 60, 300}},
        DockCase{"NoAutoSize", false, TAlign::Left, {0, 0, 0, 300}, {0, 0, 0, 300}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
