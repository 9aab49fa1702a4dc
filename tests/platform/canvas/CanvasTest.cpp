/*
 * Checks the drawing layer from the bottom up: colour values and caption markers first, then
 * bitmaps, and finally painting onto image and bitmap canvases. The painting tests draw small
 * shapes and read single pixels back, mostly on both sides of an edge, to pin down which pixels
 * belong to a shape. Tests that go through Qt's painting use the fixture, which provides the
 * application object; the plain colour, caption and bitmap tests do without it.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <string>

#include "platform/canvas/BitmapCanvas.h"
#include "platform/canvas/QtCanvas.h"

using namespace platform;

namespace {

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Static, because QGuiApplication keeps references to argc and argv for as long as it
        // lives. The application is made by the first test that needs it and then shared by the
        // rest.
        static int argc = 1;
        static char arg0[] = "platform_canvas_tests";
        static char* argv[] = {arg0, nullptr};
        if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    }
};

TEST(Colors, SystemColoursResolveThroughTheTableOthersStay) {
    EXPECT_EQ(colorToRGB(clBtnFace), sysColor(15));
    EXPECT_EQ(colorToRGB(clHighlight), sysColor(13));
    EXPECT_EQ(colorToRGB(clWindow), clWhite);
    EXPECT_EQ(colorToRGB(clCream), clCream);
    EXPECT_EQ(colorToRGB(clNone), clNone);
    // Index 200 is outside the table of system colours and gives black.
    EXPECT_EQ(colorToRGB(kSystemColorFlag | 200), clBlack);
    // Red is in the lowest byte, so 1, 2, 3 reads 0x030201 and not 0x010203.
    EXPECT_EQ(rgbColor(1, 2, 3), 0x030201u);
    EXPECT_EQ(redOf(clCream), 0xFF);
    EXPECT_EQ(greenOf(clCream), 0xFB);
    EXPECT_EQ(blueOf(clCream), 0xF0);
}

struct AccelCase {
    std::string caption;
    std::string shown;
    char32_t accel;
};

// Pairs are resolved from the left: in A&&&B the first two make one literal ampersand and the
// third marks B. A lone marker at the end is dropped and marks nothing. The accelerator keeps the
// case it has in the caption.
TEST(Accelerator, MarkersAndDoubledAmpersands) {
    const AccelCase cases[] = {
        {"&Budget", "Budget", U'B'},
        {"Save &as", "Save as", U'a'},
        {"A&&B", "A&B", 0},
        {"A&&&B", "A&B", U'B'},
        {"预算(&Y)", "预算(Y)", U'Y'},
        {"&预算", "预算", U'预'},
        {"Trailing&", "Trailing", 0},
        {"", "", 0},
    };
    for (const AccelCase& c : cases) {
        EXPECT_EQ(stripAccelerator(c.caption), c.shown) << c.caption;
        EXPECT_EQ(acceleratorOf(c.caption), c.accel) << c.caption;
    }
}

TEST(Accelerator, TypedCharacterMatchesInEitherCase) {
    struct Case {
        char32_t key;
        const char* caption;
        bool match;
    };
    // Case is ignored beyond ASCII too, as ä and Ä show. In the last case both the key and the
    // missing accelerator are 0, and that must not count as a match.
    const Case cases[] = {
        {U'b', "&Budget", true}, {U'B', "&budget", true}, {U'u', "&Budget", false},
        {U'b', "A&&B", false},   {U'预', "&预算", true},  {U'ä', "&Änderung", true},
        {0, "Budget", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAccel(c.key, c.caption), c.match) << c.caption << " " << unsigned(c.key);
}

TEST(Bitmap, ResizeKeepsTopLeftAndDrawClips) {
    TBitmap bmp(4, 2, clRed);
    bmp.setPixel(3, 1, clBlue);
    // From 4x2 to 2x3: the blue pixel in column 3 is cut off and the new third row gets the fill
    // colour. Reading outside the bitmap gives clNone.
    bmp.setSize(2, 3, clLime);
    EXPECT_EQ(bmp.pixel(1, 1), clRed);
    EXPECT_EQ(bmp.pixel(0, 2), clLime);
    EXPECT_EQ(bmp.pixel(2, 0), clNone);

    TBitmap src(3, 1, clYellow);
    src.setPixel(0, 0, clBlue);
    TBitmap dst(2, 2, clWhite);
    // At x = -1 the blue pixel 0 falls off the left edge, and the yellow pixels 1 and 2 land at x
    // = 0 and 1.
    dst.draw(-1, 1, src);  // only the last two pixels of src land
    EXPECT_EQ(dst.pixel(0, 1), clYellow);
    EXPECT_EQ(dst.pixel(1, 1), clYellow);
    EXPECT_EQ(dst.pixel(0, 0), clWhite);
}

TEST_F(CanvasTest, LinesLeaveOutTheirEndPoints) {
    TImageCanvas c(6, 6, clWhite);
    // The corner at 0,0 ends the first segment but starts the second, so it is painted; 5,0 ends
    // the whole path and stays white.
    const TPoint path[] = {{0, 5}, {0, 0}, {5, 0}};
    c.polyline(path, clRed);
    EXPECT_EQ(c.pixel(0, 5), clRed);
    EXPECT_EQ(c.pixel(0, 0), clRed);
    EXPECT_EQ(c.pixel(4, 0), clRed);
    EXPECT_EQ(c.pixel(5, 0), clWhite);

    // Drawn from right to left, it is still the last point that is left out, not the rightmost
    // one.
    const TPoint back[] = {{5, 5}, {1, 5}};
    c.polyline(back, clBlue);
    EXPECT_EQ(c.pixel(5, 5), clBlue);
    EXPECT_EQ(c.pixel(2, 5), clBlue);
    EXPECT_EQ(c.pixel(1, 5), clWhite);

    TImageCanvas d(4, 4, clWhite);
    const TPoint diagonal[] = {{0, 0}, {3, 3}};
    d.polyline(diagonal, clBlack);
    EXPECT_EQ(d.pixel(0, 0), clBlack);
    EXPECT_EQ(d.pixel(2, 2), clBlack);
    EXPECT_EQ(d.pixel(3, 3), clWhite);
    // The pixel beside the diagonal must stay pure white, so lines are drawn without smoothing.
    EXPECT_EQ(d.pixel(1, 0), clWhite);
}

TEST_F(CanvasTest, FillsAndFramesCoverExactlyTheRectangle) {
    TImageCanvas c(8, 6, clWhite);
    // Right and bottom are exclusive: this covers x 1 to 2 and y 1 to 3. The system colour is
    // resolved on the way, hence sysColor(16).
    c.fillRect({1, 1, 3, 4}, clBtnShadow);
    c.fillRect({5, 5, 4, 6}, clRed);  // inverted: nothing
    c.fillRect({0, 0, 8, 6}, clNone);
    EXPECT_EQ(c.pixel(1, 1), sysColor(16));
    EXPECT_EQ(c.pixel(2, 3), sysColor(16));
    EXPECT_EQ(c.pixel(3, 3), clWhite);
    EXPECT_EQ(c.pixel(2, 4), clWhite);
    // This pixel would turn red if the inverted rectangle were put in order instead of skipped.
    EXPECT_EQ(c.pixel(4, 5), clWhite);

    TImageCanvas f(6, 5, clWhite);
    f.frameRect({1, 1, 5, 4}, clBlue);
    EXPECT_EQ(f.pixel(1, 1), clBlue);
    EXPECT_EQ(f.pixel(4, 3), clBlue);
    EXPECT_EQ(f.pixel(2, 2), clWhite);
    EXPECT_EQ(f.pixel(5, 4), clWhite);
}

TEST_F(CanvasTest, BitmapsDrawWithATransparentColour) {
    TBitmap bmp(2, 2, clRed);
    bmp.setPixel(0, 1, clWhite);
    TImageCanvas c(4, 4, clLime);
    c.drawBitmap(1, 1, bmp, clWhite);
    EXPECT_EQ(c.pixel(1, 1), clRed);
    EXPECT_EQ(c.pixel(2, 2), clRed);
    // White counts as transparent here, so the lime ground shows through. The same bitmap drawn
    // without that colour covers it.
    EXPECT_EQ(c.pixel(1, 2), clLime);
    c.drawBitmap(1, 1, bmp);
    EXPECT_EQ(c.pixel(1, 2), clWhite);

    const TBitmap back = canvas::bitmapFromImage(c.image());
    EXPECT_EQ(back.pixel(2, 2), clRed);
    EXPECT_EQ(back.pixel(0, 0), clLime);
}

// Runs one drawing routine against both canvas kinds and compares every pixel, so any difference
// in edges or colours between them shows.
TEST_F(CanvasTest, BitmapCanvasGivesWhatAnImageCanvasPaints) {
    auto draw = [](TCanvas& c) {
        c.fillRect({1, 1, 9, 7}, clGreen);
        c.frameRect({1, 1, 9, 7}, clNavy);
        const TPoint line[] = {{2, 2}, {8, 2}};
        c.polyline(line, clWhite);
        TBitmap dot(1, 1, clRed);
        c.drawBitmap(5, 5, dot);
    };
    TBitmapCanvas onBitmap(10, 8, clFuchsia);
    draw(onBitmap);
    TImageCanvas onImage(10, 8, clFuchsia);
    draw(onImage);
    const TBitmap bmp = onBitmap.bitmap();
    ASSERT_EQ(bmp.width(), 10);
    ASSERT_EQ(bmp.height(), 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(bmp.pixel(x, y), onImage.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(bmp.pixel(0, 0), clFuchsia);
    EXPECT_EQ(bmp.pixel(5, 5), clRed);

    // A bitmap has no transparent pixels: clNone as background gives white. Drawing goes on
    // after a look at the bitmap.
    TBitmapCanvas plain(2, 2, clNone);
    EXPECT_EQ(plain.bitmap().pixel(1, 1), clWhite);
    plain.fillRect({1, 1, 2, 2}, clBlue);
    EXPECT_EQ(plain.bitmap().pixel(1, 1), clBlue);
}

TEST_F(CanvasTest, TextUsesTheFontColourAndGrowsWithTheFont) {
    TImageCanvas c(60, 30, clWhite);
    TFont font;
    font.Color = clRed;
    const TSize small = c.textExtent("工程", font);
    font.Height = -24;
    const TSize large = c.textExtent("工程", font);
    EXPECT_GT(small.Width, 0);
    EXPECT_GT(large.Width, small.Width);
    EXPECT_GT(large.Height, small.Height);
    c.drawText({0, 0, 60, 30}, "工程", font, tfLeft);
    bool red = false;
    // Glyph shapes depend on the installed fonts, so the test looks for one pixel in the full font
    // colour and not at a certain place.
    for (int y = 0; y < 30 && !red; ++y)
        for (int x = 0; x < 60 && !red; ++x) red = c.pixel(x, y) == clRed;
    EXPECT_TRUE(red);
}

}  // namespace
