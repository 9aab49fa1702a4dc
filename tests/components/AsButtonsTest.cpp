/*
 * Checks how speed buttons draw and react, by sending Qt events to their widgets and reading
 * single pixels from a picture of them. The fixture shows a form with a green panel and hands out
 * buttons whose fill, light and shadow colours differ, so one pixel tells what was painted there.
 * Tables of cases drive the tests for borders, fills, glyphs, placement and styles; the others
 * cover the mouse, groups, popups, gradients and accelerators. A test sets the state first and
 * takes the picture afterwards, since a picture does not follow later changes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "components/AsButtons.h"
#include "components/AsPanel.h"
#include "platform/canvas/QtCanvas.h"
#include "tests/components/WidgetShots.h"

using namespace components;
using namespace platform;

namespace {

// Differs from the colours button() sets, so finding it inside a button means that the button left
// that pixel unpainted.
constexpr TColor kParent = rgbColor(0, 128, 0);
constexpr TColor kKey = rgbColor(1, 2, 3);  // transparent corner of the glyph images

// A shown form with a plain green panel the buttons sit on.
class ButtonFixture : public ::testing::Test {
protected:
    // The application must exist before the first widget. Both panel colours are the same, which
    // gives a uniform background wherever a button lies.
    void SetUp() override {
        ensureQtApp();
        form = std::make_unique<TWinControl>(nullptr);
        form->setBounds(0, 0, 400, 300);
        panel = new TAsPanel(form.get());
        panel->setBounds(0, 0, 400, 300);
        panel->SetColor(kParent);
        panel->SetColorTo(kParent);
        form->show();
    }
    // The style tests lower the colour depth for the whole process; without this reset the tests
    // after them would run with it.
    void TearDown() override { SetDisplayBitsPerPixelOverride(0); }

    // Sets colours of its own, which ends the inheritance of the panel's colour. The test of that
    // inheritance therefore creates its button directly.
    TAsSpeedButton* button(TWinControl* parent = nullptr) {
        auto* b = new TAsSpeedButton(parent ? parent : panel);
        b->SetColor(clWhite);
        b->SetLightColor(clRed);
        b->SetShadowColor(clBlue);
        // The font is fetched as a copy, changed and set back, so the other font properties stay
        // as they were.
        TFont f = b->Font();
        f.Color = clBlack;
        b->SetFont(f);
        b->show();
        return b;
    }

    // The event is sent straight to the widget and handled before the call returns, so the
    // position of the real mouse pointer plays no part.
    static void hover(TAsSpeedButton* b) {
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(b->widget(), &enter);
    }
    static void unhover(TAsSpeedButton* b) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(b->widget(), &leave);
    }
    static void click(TAsSpeedButton* b) {
        QTest::mouseClick(b->widget(), Qt::LeftButton, {}, QPoint(5, 5));
    }

    std::unique_ptr<TWinControl> form;
    TAsPanel* panel = nullptr;
};

// Pixels that differ clearly from a white background, inside the border.
struct Ink {
    // Starts as a null rectangle. Uniting that with the first pixel gives just the pixel, so no
    // special case is needed.
    QRect box;
    int count = 0;
    // Stays 255 when no pixel counts as ink; tests that judge the darkness check the count as
    // well.
    int darkest = 255;
};

Ink inkOf(const QImage& img) {
    Ink ink;
    // The outermost ring of pixels is left out because the border lies there; a change from raised
    // to sunken does not alter the result.
    for (int y = 1; y < img.height() - 1; ++y) {
        for (int x = 1; x < img.width() - 1; ++x) {
            const TColor c = pixelAt(img, x, y);
            // The smallest channel decides, so strong colours count as well as dark ones: pure red
            // (255, 0, 0) gives 0, white gives 255. From 200 upwards a pixel is taken for
            // background, which drops the faint edges of smoothed letters.
            const int level = std::min({redOf(c), greenOf(c), blueOf(c)});
            if (level >= 200) continue;
            ++ink.count;
            ink.darkest = std::min(ink.darkest, level);
            ink.box = ink.box.united(QRect(x, y, 1, 1));
        }
    }
    return ink;
}

TEST_F(ButtonFixture, DefaultsOfANewButton) {
    // Made without a parent and without the fixture's colours, so the values are those of the
    // constructor.
    TAsSpeedButton b;
    EXPECT_EQ(QSize(b.width(), b.height()), QSize(75, 23));
    EXPECT_EQ(b.Alignment(), TAlignment::Left);
    EXPECT_FALSE(b.AllowAllUp());
    EXPECT_EQ(b.ColorWhenDown(), clNone);
    EXPECT_EQ(b.HotTrackColor(), clNone);
    EXPECT_EQ(b.LightColor(), clWhite);
    EXPECT_EQ(b.ShadowColor(), clBlack);
    EXPECT_EQ(b.Layout(), blGlyphLeft);
    EXPECT_EQ(b.Style(), bsNormal);
    EXPECT_EQ(b.NumGlyphs(), 0);
    EXPECT_FALSE(b.Down() || b.Flat() || b.Transparent());
}

// One state of a button with the five pixels it must show. The colours are listed in the order in
// which the test reads them.
struct BorderCase {
    const char* name;
    TAsButtonStyle style;
    bool flat, transparent, hot, down, enabled;
    // corners (0,0), (W-1,0), (0,H-1), (W-1,H-1) and an inner pixel
    TColor topLeft, topRight, bottomLeft, bottomRight, inner;
};
// Its name in the test names, not its bytes.
void PrintTo(const BorderCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ButtonBorderTest : public ButtonFixture, public ::testing::WithParamInterface<BorderCase> {};

TEST_P(ButtonBorderTest, BorderAndBackgroundFollowTheState) {
    const BorderCase& c = GetParam();
    TAsSpeedButton* b = button();
    b->SetStyle(c.style);
    b->SetFlat(c.flat);
    b->SetTransparent(c.transparent);
    b->SetDown(c.down);
    b->setEnabled(c.enabled);
    if (c.hot) hover(b);
    // Makes sure the hover event has arrived, or has not been sent, before the pixels are judged.
    EXPECT_EQ(b->MouseInside(), c.hot);
    const QImage img = shotOnParent(*b->widget());
    const int W = img.width(), H = img.height();
    EXPECT_EQ(pixelAt(img, 0, 0), c.topLeft);
    // The right edge owns this corner and the left edge owns the lower left one. A raised border
    // therefore reads light, shadow, light, shadow, and a sunken one the reverse.
    EXPECT_EQ(pixelAt(img, W - 1, 0), c.topRight);
    EXPECT_EQ(pixelAt(img, 0, H - 1), c.bottomLeft);
    EXPECT_EQ(pixelAt(img, W - 1, H - 1), c.bottomRight);
    // Lies inside the border: the fill colour, or the panel's green when the button is
    // transparent.
    EXPECT_EQ(pixelAt(img, 2, 2), c.inner);
}

// Short names for the table below. They repeat the colours set in button() and have to change
// together with them.
constexpr TColor L = clRed, S = clBlue, F = clWhite, P = kParent;

// A flat button has a border only while hot or down, so its idle corners show the fill, or the
// panel if transparent. The lambda at the end builds the test names, which must be unique and free
// of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    States, ButtonBorderTest,
    ::testing::Values(
        BorderCase{"Raised", bsNormal, false, false, false, false, true, L, S, L, S, F},
        BorderCase{"Sunken", bsNormal, false, false, false, true, true, S, L, S, L, F},
        BorderCase{"FlatIdle", bsNormal, true, false, false, false, true, F, F, F, F, F},
        BorderCase{"FlatHot", bsNormal, true, false, true, false, true, L, S, L, S, F},
        BorderCase{"FlatDown", bsNormal, true, false, false, true, true, S, L, S, L, F},
        BorderCase{"EncartaNavIdle", bsEncarta, true, true, false, false, true, P, P, P, P, P},
        BorderCase{"EncartaNavHot", bsEncarta, true, true, true, false, true, L, S, L, S, P},
        BorderCase{"EncartaNavDown", bsEncarta, true, true, false, true, true, S, L, S, L, P},
        // A disabled button is never pressed.
        BorderCase{"DisabledDown", bsNormal, false, false, false, true, false, L, S, L, S, F}),
    [](const auto& info) { return std::string(info.param.name); });

struct FillCase {
    const char* name;
    // clNone stands for no colour of its own; the button then keeps its normal fill, which is
    // white here.
    TColor hotTrack, whenDown;
    bool hot, down;
    TColor expected;
};
void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.name;
}

class ButtonFillTest : public ButtonFixture, public ::testing::WithParamInterface<FillCase> {};

// Each case sets both colours before the state. HotAndDown decides the precedence: yellow and aqua
// both apply, and aqua must show.
TEST_P(ButtonFillTest, DownColourWinsOverHotColour) {
    const FillCase& c = GetParam();
    TAsSpeedButton* b = button();
    b->SetHotTrackColor(c.hotTrack);
    b->SetColorWhenDown(c.whenDown);
    b->SetDown(c.down);
    if (c.hot) hover(b);
    EXPECT_EQ(pixelAt(shotOnParent(*b->widget()), 3, 3), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, ButtonFillTest,
    ::testing::Values(FillCase{"Plain", clYellow, clAqua, false, false, clWhite},
                      FillCase{"Hot", clYellow, clAqua, true, false, clYellow},
                      FillCase{"Down", clYellow, clAqua, false, true, clAqua},
                      FillCase{"HotAndDown", clYellow, clAqua, true, true, clAqua},
                      FillCase{"HotWithoutColour", clNone, clAqua, true, false, clWhite},
                      FillCase{"DownWithoutColour", clYellow, clNone, false, true, clWhite}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonFixture, PlainButtonTakesItsParentPanelsColour) {
    TAsSpeedButton* b = new TAsSpeedButton(panel);
    b->show();
    EXPECT_EQ(b->Color(), kParent);
    EXPECT_EQ(pixelAt(shotOnParent(*b->widget()), 3, 3), kParent);
    // Setting a colour by hand switches ParentColor off, and from then on the button no longer
    // takes the panel's green.
    b->SetColor(clYellow);
    EXPECT_FALSE(b->ParentColor());
    EXPECT_EQ(pixelAt(shotOnParent(*b->widget()), 3, 3), clYellow);
}

TEST_F(ButtonFixture, PressedNormalCaptionMovesEncartaCaptionTurnsBold) {
    TAsSpeedButton* normal = button();
    normal->SetCaption("Hg");
    const Ink up = inkOf(shotOnParent(*normal->widget()));
    normal->SetDown(true);
    const Ink down = inkOf(shotOnParent(*normal->widget()));
    ASSERT_GT(up.count, 0);
    // Same amount of ink in a box shifted by one pixel each way: the same letters, only moved. The
    // sunken border does not disturb this because inkOf skips the outer ring.
    EXPECT_EQ(down.box, up.box.translated(1, 1));
    EXPECT_EQ(down.count, up.count);

    TAsSpeedButton* encarta = button();
    encarta->SetStyle(bsEncarta);
    encarta->SetCaption("Hg");
    const Ink eUp = inkOf(shotOnParent(*encarta->widget()));
    encarta->SetDown(true);
    const Ink eDown = inkOf(shotOnParent(*encarta->widget()));
    // The upper left corner of the ink stays in place while its amount grows, which tells bolder
    // letters from moved ones.
    EXPECT_EQ(eDown.box.topLeft(), eUp.box.topLeft());
    EXPECT_GT(eDown.count, eUp.count);
}

TEST_F(ButtonFixture, DisabledCaptionIsGray) {
    TAsSpeedButton* b = button();
    b->SetCaption("WM");
    // An enabled caption in black has nearly black pixels, which sets the scale for the gray
    // measured next.
    EXPECT_LT(inkOf(shotOnParent(*b->widget())).darkest, 40);
    b->setEnabled(false);
    const Ink ink = inkOf(shotOnParent(*b->widget()));
    ASSERT_GT(ink.count, 0);
    // gray 128, give or take the rounding of the off-screen copy
    EXPECT_GE(ink.darkest, 127);
    EXPECT_LE(ink.darkest, 130);
}

TEST_F(ButtonFixture, AcceleratorMarkerIsNotShown) {
    TAsSpeedButton* marked = button();
    marked->SetCaption("&Hg");
    TAsSpeedButton* plain = button();
    plain->SetCaption("Hg");
    // The accelerator is underlined: same letters, a few more pixels below them.
    const Ink m = inkOf(shotOnParent(*marked->widget()));
    const Ink p = inkOf(shotOnParent(*plain->widget()));
    EXPECT_EQ(m.box.left(), p.box.left());
    EXPECT_GE(m.count, p.count);
    // A drawn "&" would widen the ink by a whole character. Two extra pixels are allowed for the
    // underline, which may reach a little past the letter.
    EXPECT_LT(m.box.width(), p.box.width() + 3);
}

// ---- groups and the mouse

TEST_F(ButtonFixture, GroupKeepsExactlyOneButtonDown) {
    // Four of the five buttons get group index 1, but otherParent sits on a different panel, and
    // otherGroup has index 2. A group is thus the buttons with the same index on the same parent,
    // and those two must stay down throughout.
    TAsSpeedButton* b1 = button();
    TAsSpeedButton* b2 = button();
    TAsSpeedButton* b3 = button();
    TAsSpeedButton* otherGroup = button();
    auto* otherPanel = new TAsPanel(form.get());
    otherPanel->show();
    TAsSpeedButton* otherParent = button(otherPanel);
    for (TAsSpeedButton* b : {b1, b2, b3, otherParent}) b->SetGroupIndex(1);
    otherGroup->SetGroupIndex(2);
    b1->SetDown(true);
    otherGroup->SetDown(true);
    otherParent->SetDown(true);

    // Pressing b2 releases b1, the only other one that was down in its group.
    click(b2);
    EXPECT_FALSE(b1->Down());
    EXPECT_TRUE(b2->Down());
    EXPECT_FALSE(b3->Down());
    EXPECT_TRUE(otherGroup->Down());
    EXPECT_TRUE(otherParent->Down());

    click(b2);  // clicking the down one again changes nothing
    EXPECT_TRUE(b2->Down());
    EXPECT_FALSE(b1->Down() || b3->Down());

    // Now a click may release the button that is down and leave the group with none.
    b2->SetAllowAllUp(true);
    click(b2);
    EXPECT_FALSE(b1->Down() || b2->Down() || b3->Down());

    b3->SetDown(true);  // the property releases the others as well
    b1->SetDown(true);
    EXPECT_TRUE(b1->Down());
    EXPECT_FALSE(b3->Down());
}

TEST_F(ButtonFixture, UngroupedButtonIsDownOnlyWhilePressed) {
    TAsSpeedButton* b = button();
    b->SetCaption("Go");
    std::vector<std::string> log;
    b->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, b);
        // Records the state at the moment of the call, so the log shows when the button comes up
        // relative to the events.
        log.push_back(b->Down() ? "click(down)" : "click(up)");
    };
    b->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        log.push_back("mousedown " + std::to_string(x) + "," + std::to_string(y));
    };
    b->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) {
        log.push_back(b->Down() ? "mouseup(down)" : "mouseup(up)");
    };
    QTest::mousePress(b->widget(), Qt::LeftButton, {}, QPoint(5, 6));
    EXPECT_TRUE(b->Down());
    const QImage pressed = shotOnParent(*b->widget());
    EXPECT_EQ(pixelAt(pressed, 0, 0), clBlue);  // sunken while held
    QTest::mouseRelease(b->widget(), Qt::LeftButton, {}, QPoint(5, 6));
    EXPECT_FALSE(b->Down());
    // OnClick comes before OnMouseUp, and the button still reads as down in both; it is up only
    // once the release has been handled.
    EXPECT_EQ(log, (std::vector<std::string>{"mousedown 5,6", "click(down)", "mouseup(down)"}));

    // Released outside: no click, but up again.
    log.clear();
    QTest::mousePress(b->widget(), Qt::LeftButton, {}, QPoint(5, 6));
    // The button is 75 pixels wide, so x = 200 lies well outside.
    QTest::mouseRelease(b->widget(), Qt::LeftButton, {}, QPoint(200, 6));
    EXPECT_FALSE(b->Down());
    EXPECT_EQ(log, (std::vector<std::string>{"mousedown 5,6", "mouseup(down)"}));
}

TEST_F(ButtonFixture, HoverCallsEnterAndExit) {
    TAsSpeedButton* b = button();
    std::vector<std::string> log;
    b->OnMouseEnter = [&](TObject*) { log.push_back(b->MouseInside() ? "enter(hot)" : "enter"); };
    b->OnMouseExit = [&](TObject*) { log.push_back(b->MouseInside() ? "exit(hot)" : "exit"); };
    hover(b);
    unhover(b);
    // MouseInside is updated before the handlers run: already true on entering, already false on
    // leaving.
    EXPECT_EQ(log, (std::vector<std::string>{"enter(hot)", "exit"}));
}

TEST_F(ButtonFixture, PopupOpensAtLowerLeftCornerBeforeOnClick) {
    TAsSpeedButton* b = button();
    // Moves the button off the panel's origin; at (0, 0) a mix-up of panel and button coordinates
    // could go unnoticed.
    b->setBounds(30, 40, b->width(), b->height());
    std::vector<std::string> log;
    TPoint openedAt;
    b->SetPopupOpener([&](TPoint at) {
        openedAt = at;
        log.push_back("popup");
    });
    b->OnClick = [&](TObject*) { log.push_back("click"); };
    click(b);
    EXPECT_EQ(log, (std::vector<std::string>{"popup", "click"}));
    // The popup gets screen coordinates. With the default height of 23 the corner is (30, 63) on
    // the panel, mapped to the screen.
    const QPoint corner = panel->widget()->mapToGlobal(QPoint(30, 40 + b->height()));
    EXPECT_EQ(openedAt, (TPoint{corner.x(), corner.y()}));
}

TEST_F(ButtonFixture, ArrowMarksAButtonWithPopup) {
    TAsSpeedButton* b = button();
    const int W = b->width(), H = b->height();
    // Samples 7 by 5 pixels, the arrow with a margin of one all round. For a button of 75 by 23
    // these are x 63 to 69 and y 9 to 13, the same block that the loops at the end read.
    auto arrowPixels = [&](const QImage& img) {
        std::vector<TColor> out;
        for (int y = -1; y < 4; ++y)
            for (int x = -1; x < 6; ++x) out.push_back(pixelAt(img, W - 11 + x, H / 2 - 1 + y));
        return out;
    };
    // Taken without a popup: the block must be blank, or the black pixels found later would prove
    // nothing.
    const std::vector<TColor> none = arrowPixels(shotOnParent(*b->widget()));
    for (TColor c : none) EXPECT_EQ(c, clWhite);

    // An opener that does nothing is enough; its presence alone brings up the arrow.
    b->SetPopupOpener([](TPoint) {});
    const QImage img = shotOnParent(*b->widget());
    // rows of 5, 3 and 1 black pixels, centred, pointing down; white around them
    const char* expected[] = {".......", ".#####.", "..###..", "...#...", "......."};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(pixelAt(img, W - 12 + x, H / 2 - 2 + y),
                      expected[y][x] == '#' ? clBlack : clWhite)
                << x << "," << y;
}

// ---- glyph strips

TBitmap strip(const std::vector<TColor>& images, int size = 8) {
    // Square images side by side in one bitmap: three images of size 8 make a strip of 24 by 8.
    TBitmap bmp(static_cast<int>(images.size()) * size, size);
    int i = 0;
    for (TColor c : images) {
        bmp.fillRect(i * size, 0, (i + 1) * size, size, c);
        // Marks the lower left pixel of every image, here (0, 7), (8, 7) and (16, 7). Its colour
        // is the one left out when the image is drawn.
        bmp.setPixel(i * size, size - 1, kKey);
        ++i;
    }
    return bmp;
}

struct GlyphCase {
    const char* name;
    std::vector<TColor> images;
    bool enabled, hot, down;
    TColor expected;
};
void PrintTo(const GlyphCase& c, std::ostream* os) {
    *os << c.name;
}

class ButtonGlyphTest : public ButtonFixture, public ::testing::WithParamInterface<GlyphCase> {};

TEST_P(ButtonGlyphTest, StateChoosesTheImage) {
    const GlyphCase& c = GetParam();
    TAsSpeedButton* b = button();
    b->SetGlyph(strip(c.images));
    // The test does not set the count: it follows from the shape of the strip, for example 32 by 8
    // for four images.
    EXPECT_EQ(b->NumGlyphs(), static_cast<int>(c.images.size()));
    b->SetDown(c.down);
    b->setEnabled(c.enabled);
    if (c.hot) hover(b);
    // A pressed button moves its glyph by one pixel right and down; a disabled one does not, even
    // when Down is set.
    const int d = (c.down && c.enabled) ? 1 : 0;
    // The glyph stands 4 pixels from the left and is centred in height: (23 - 8) / 2 = 7, so it
    // starts at (4, 7), or at (5, 8) when pressed.
    const int gx = 4 + d, gy = (b->height() - 8) / 2 + d;
    const QImage img = shotOnParent(*b->widget());
    EXPECT_EQ(pixelAt(img, gx + 4, gy + 4), c.expected);
    EXPECT_EQ(pixelAt(img, gx, gy), c.expected);
    // The bottom-left colour of the image is transparent.
    EXPECT_EQ(pixelAt(img, gx, gy + 7), clWhite);
}

// The position gives the meaning: normal, disabled, down, hot.
const std::vector<TColor> four = {clRed, clGray, clNavy, clTeal};

// A state whose image is missing from the strip falls back to the first one: with three images a
// hot button shows red, the normal image. Down goes before hot, and disabled before hot.
INSTANTIATE_TEST_SUITE_P(
    States, ButtonGlyphTest,
    ::testing::Values(
        GlyphCase{"Normal", four, true, false, false, clRed},
        GlyphCase{"Disabled", four, false, false, false, clGray},
        GlyphCase{"DisabledHot", four, false, true, false, clGray},
        GlyphCase{"Down", four, true, false, true, clNavy},
        GlyphCase{"Hot", four, true, true, false, clTeal},
        GlyphCase{"HotAndDown", four, true, true, true, clNavy},
        GlyphCase{"OneImageDisabled", {clRed}, false, false, false, clRed},
        GlyphCase{"OneImageDown", {clRed}, true, false, true, clRed},
        GlyphCase{"ThreeImagesHot", {clRed, clGray, clNavy}, true, true, false, clRed},
        GlyphCase{"ThreeImagesDown", {clRed, clGray, clNavy}, true, false, true, clNavy}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlaceCase {
    const char* name;
    TAsButtonLayout layout;
    TAlignment alignment;
    // Expected left edge of the glyph, worked out for a button 75 wide and a glyph 10 wide.
    int gx;
    int gyKind;  // 0 middle, 1 above the text, 2 below the text
};
void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class ButtonPlaceTest : public ButtonFixture, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(ButtonPlaceTest, GlyphPositionFollowsLayoutAndAlignment) {
    const PlaceCase& c = GetParam();
    TAsSpeedButton* b = button();
    b->setBounds(b->left(), b->top(), 75, 40);
    b->SetGlyph(strip({clRed}, 10));
    b->SetLayout(c.layout);
    b->SetAlignment(c.alignment);
    TImageCanvas measure(1, 1);
    // The text height depends on the fonts of the machine, so it is measured and not written down
    // as a number.
    const int th = measure.textExtent("", b->Font()).Height;  // empty caption: no text width
    // With the text above or below, glyph and text are centred as one block. For a text height of
    // 15 the block starts at (40 - 15 - 10) / 2 = 7, so the glyph is at 7 when above the text and
    // at 7 + 15 = 22 when below.
    const int gy = c.gyKind == 0   ? (40 - 10) / 2
                   : c.gyKind == 1 ? (40 - th - 10) / 2
                                   : (40 - th - 10) / 2 + th;
    const QImage img = shotOnParent(*b->widget());
    // Two opposite corners must be red, and a pixel just left of the glyph and one just above it
    // must be white, which pins the position to the pixel. The lower left corner is avoided
    // because it is transparent.
    EXPECT_EQ(pixelAt(img, c.gx, gy), clRed);
    EXPECT_EQ(pixelAt(img, c.gx + 9, gy + 9), clRed);
    EXPECT_EQ(pixelAt(img, c.gx - 1, gy + 1), clWhite);
    EXPECT_EQ(pixelAt(img, c.gx + 1, gy - 1), clWhite);
}

// The margin is 4 on either side: on the right the glyph starts at 75 - 4 - 10 = 61, and centred
// at (75 - 10) / 2 = 32.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ButtonPlaceTest,
    ::testing::Values(PlaceCase{"LeftLeft", blGlyphLeft, TAlignment::Left, 4, 0},
                      PlaceCase{"LeftRight", blGlyphLeft, TAlignment::Right, 75 - 4 - 10, 0},
                      PlaceCase{"LeftCentre", blGlyphLeft, TAlignment::Center, (75 - 10) / 2, 0},
                      PlaceCase{"RightRight", blGlyphRight, TAlignment::Right, 75 - 4 - 10, 0},
                      PlaceCase{"TopCentre", blGlyphTop, TAlignment::Center, (75 - 10) / 2, 1},
                      PlaceCase{"BottomLeft", blGlyphBottom, TAlignment::Left, 4, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- styles

struct StyleCase {
    const char* name;
    int depth;
    // At design time the requested style is kept even when the display has too few colours for it.
    bool designing;
    TAsButtonStyle requested, result;
};
void PrintTo(const StyleCase& c, std::ostream* os) {
    *os << c.name;
}

class ButtonStyleTest : public ButtonFixture, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(ButtonStyleTest, FancyStylesNeedMoreThanEightBits) {
    const StyleCase& c = GetParam();
    // Depth and design flag have to be in place before the style is requested, as both decide
    // which style is accepted.
    SetDisplayBitsPerPixelOverride(c.depth);
    TAsSpeedButton* b = button();
    b->SetDesigning(c.designing);
    b->SetStyle(c.requested);
    EXPECT_EQ(b->Style(), c.result);
    // Only an accepted modern style centres the caption. When eight bits turn it into the normal
    // style, the alignment stays at the default, left.
    EXPECT_EQ(b->Alignment() == TAlignment::Center, c.result == bsModern);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, ButtonStyleTest,
    ::testing::Values(StyleCase{"TrueColour", 32, false, bsEncarta, bsEncarta},
                      StyleCase{"HighColourModern", 16, false, bsModern, bsModern},
                      StyleCase{"EightBits", 8, false, bsEncarta, bsNormal},
                      StyleCase{"EightBitsModern", 8, false, bsModern, bsNormal},
                      StyleCase{"EightBitsDesigning", 8, true, bsModern, bsModern}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ButtonGradient, ThirtyTwoBandsTopDownLastBandNeverShows) {
    // 31 rows: one band per row, each overlapping the next one's first row.
    TImageCanvas canvas(3, 34, clFuchsia);
    // The rectangle covers rows 2 to 32. Band i starts at row 2 + i with a gray of 255 - 255 * i /
    // 31, so the last band, pure black, would start at row 33, outside the rectangle.
    FillGradient32(canvas, {0, 2, 3, 33}, clWhite, clBlack);
    EXPECT_EQ(canvas.pixel(1, 1), clFuchsia);
    EXPECT_EQ(canvas.pixel(1, 2), clWhite);
    EXPECT_EQ(canvas.pixel(1, 3), rgbColor(246, 246, 246));  // 255 - 255/31 truncated
    // Band 15: 255 * 15 / 31 is 123.4, which leaves 131 after truncation.
    EXPECT_EQ(canvas.pixel(1, 17), rgbColor(131, 131, 131));
    EXPECT_EQ(canvas.pixel(1, 32), rgbColor(8, 8, 8));
    // The rows just above and just below the rectangle keep the canvas colour, so the filling does
    // not spill over.
    EXPECT_EQ(canvas.pixel(1, 33), clFuchsia);
}

TEST_F(ButtonFixture, ModernGradientSplitsAtAQuarterAndMovesWhenPressed) {
    TAsSpeedButton* b = button();
    b->setBounds(b->left(), b->top(), 40,
                 132);  // H div 4 = 33: the upper gradient has one band per row
    // The fill is black and the light colour white, so the upper gradient repeats the grays worked
    // out in the previous test.
    b->SetColor(clBlack);
    b->SetLightColor(clWhite);
    b->SetStyle(bsModern);
    QImage img = shotOnParent(*b->widget());
    EXPECT_EQ(pixelAt(img, 20, 2), clWhite);
    EXPECT_EQ(pixelAt(img, 20, 3), rgbColor(246, 246, 246));
    EXPECT_EQ(pixelAt(img, 20, 32), rgbColor(8, 8, 8));
    EXPECT_EQ(pixelAt(img, 20, 33), clBlack);  // lower gradient: fill back to light, 98 rows
    EXPECT_EQ(pixelAt(img, 20, 35), clBlack);
    // 98 rows over 32 bands give about three rows each: rows 33 to 35 are black, and row 36 starts
    // the second band with 255 / 31, truncated to 8.
    EXPECT_EQ(pixelAt(img, 20, 36), rgbColor(8, 8, 8));
    EXPECT_EQ(pixelAt(img, 1, 60), clBlack);  // inner outline in the fill colour
    EXPECT_EQ(pixelAt(img, 20, 0), clBlue);   // rounded outline in the shadow colour
    EXPECT_EQ(pixelAt(img, 20, 131), clBlue);
    EXPECT_EQ(pixelAt(img, 0, 0), kParent);  // outside the rounded corner

    b->SetDown(true);
    img = shotOnParent(*b->widget());
    // The last visible band of the upper gradient, which was on row 32 before the press.
    EXPECT_EQ(pixelAt(img, 20, 33), rgbColor(8, 8, 8));  // the split moved down by one
    EXPECT_EQ(pixelAt(img, 20, 34), clBlack);
    EXPECT_EQ(pixelAt(img, 1, 60), clBlue);  // inner outline in the shadow colour
}

// ---- accelerator

TEST_F(ButtonFixture, AcceleratorClicksWhileShowingDownAndRestores) {
    TAsSpeedButton* sibling = button();
    TAsSpeedButton* b = button();
    sibling->SetGroupIndex(1);
    b->SetGroupIndex(1);
    // The sibling holds the group's down state, so a click by accelerator that left the group
    // changed would be noticed at the end.
    sibling->SetDown(true);
    b->SetCaption("&Budget");
    int clicks = 0;
    b->OnClick = [&](TObject*) {
        ++clicks;
        // The handler sees the button as down, as with a mouse click, although it is up again once
        // DialogChar returns.
        EXPECT_TRUE(b->Down());
    };
    // A character that does not match is refused with false and calls no handler, so others may
    // still take it.
    EXPECT_FALSE(b->DialogChar(U'x'));
    EXPECT_EQ(clicks, 0);
    // Upper and lower case both match the marked letter.
    EXPECT_TRUE(b->DialogChar(U'b'));
    EXPECT_TRUE(b->DialogChar(U'B'));
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(b->Down());
    EXPECT_TRUE(sibling->Down());  // the group is left as it was

    b->setEnabled(false);
    EXPECT_FALSE(b->DialogChar(U'b'));
    b->setEnabled(true);
    // Hiding the panel is enough: the button itself is still set to visible but cannot be seen, so
    // it must not react.
    panel->hide();
    EXPECT_FALSE(b->DialogChar(U'b'));
    panel->show();
    b->hide();
    EXPECT_FALSE(b->DialogChar(U'b'));
    EXPECT_EQ(clicks, 2);

    TAsSpeedButton* noAccel = button();
    // A doubled "&" stands for the character itself and marks no accelerator, so "b" must not
    // match.
    noAccel->SetCaption("A&&B");
    EXPECT_FALSE(noAccel->DialogChar(U'b'));
}

TEST_F(ButtonFixture, AltWithTheAcceleratorReachesTheButton) {
    TAsSpeedButton* b = button();
    b->SetCaption("&Normal");
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    // Key shortcuts depend on the active window, so the form is made active before any key is
    // sent.
    form->widget()->activateWindow();
    QApplication::setActiveWindow(form->widget());
    // The key goes to the form, not to the button, so the click has to find its way through the
    // accelerator handling.
    QTest::keyClick(form->widget(), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
    b->SetCaption("&Other");  // the old accelerator is released
    QTest::keyClick(form->widget(), Qt::Key_N, Qt::AltModifier);
    QTest::keyClick(form->widget(), Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(clicks, 2);
}

// While loading, the panel's green shows through where the white fill would be; the picture taken
// after it proves that painting resumes.
TEST_F(ButtonFixture, NothingIsPaintedWhileLoading) {
    TAsSpeedButton* b = button();
    b->SetLoading(true);
    EXPECT_EQ(pixelAt(shotOnParent(*b->widget()), 3, 3), kParent);
    b->SetLoading(false);
    EXPECT_EQ(pixelAt(shotOnParent(*b->widget()), 3, 3), clWhite);
}

}  // namespace
