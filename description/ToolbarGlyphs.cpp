/*
 * Draws the description editor's toolbar pictures in code and appends them to an image list, so no
 * image resources are loaded here. A table maps picture indices to small painting functions, which
 * share helpers for lines, pages, disks, letters and paragraphs. The filling function walks the
 * indices in order, gives each picture a fresh canvas, runs the painter if the table has one, and
 * adds the result either way.
 */
#include "description/ToolbarGlyphs.h"

#include <array>
#include <functional>
#include <map>

#include "platform/Toolbar.h"
#include "platform/canvas/Bitmap.h"
#include "platform/canvas/BitmapCanvas.h"

using namespace platform;

namespace {

constexpr int kSize = 16;
// The last index filled, inclusive; a painter keyed above it would never be reached.
constexpr int kLastGlyph = 89;
// No picture paints this colour: it stands for the transparent background.
constexpr TColor kGlyphBack = clFuchsia;

TRect box(int left, int top, int right, int bottom) {
    return TRect{left, top, right, bottom};
}

void line(TCanvas& c, int x1, int y1, int x2, int y2, TColor color) {
    // polyline leaves the end point out; draw one step further.
    const int dx = (x2 > x1) - (x2 < x1);
    // Each difference of comparisons is -1, 0 or 1, so the stroke from (6, 14) to (14, 6) is
    // passed on as ending at (15, 5).
    const int dy = (y2 > y1) - (y2 < y1);
    std::array<TPoint, 2> points{TPoint{x1, y1}, TPoint{x2 + dx, y2 + dy}};
    c.polyline(points, color);
}

// A sheet of paper with text lines, the base of several pictures.
void page(TCanvas& c, int left, int top, int right, int bottom) {
    c.fillRect(box(left, top, right, bottom), clWhite);
    c.frameRect(box(left, top, right, bottom), clGray);
    // For a page from 1, 1 to 11, 15 this gives text lines at y = 4, 6, 8, 10 and 12, from x = 3
    // to 8.
    for (int y = top + 3; y < bottom - 2; y += 2) line(c, left + 2, y, right - 3, y, clNavy);
}

void floppy(TCanvas& c) {
    // The order matters: the navy body goes first, and the later rectangles paint over it.
    c.fillRect(box(1, 1, 15, 15), clNavy);
    c.fillRect(box(4, 1, 12, 7), clWhite);
    c.fillRect(box(9, 2, 11, 6), clNavy);
    c.fillRect(box(3, 9, 13, 15), clSilver);
}

void letter(TCanvas& c, const char* text, bool bold, bool italic, bool underline) {
    TFont font;
    font.Name = "Times New Roman";
    font.Height = -14;
    font.Bold = bold;
    font.Italic = italic;
    font.Underline = underline;
    font.Color = clBlack;
    c.drawText(box(0, 0, kSize, kSize), text, font,
               tfCenter | tfVCenter | tfSingleLine | tfNoPrefix);
}

// Lines of a paragraph; offset gives where each line starts for its width.
void paragraph(TCanvas& c, const std::function<int(int width)>& offset) {
    const std::array<int, 5> widths{12, 8, 12, 8, 12};
    for (size_t i = 0; i < widths.size(); ++i) {
        // Right alignment passes 12 - w, so a line of width 8 starts at 2 + 4 = 6 and ends at 13,
        // level with the lines of width 12.
        const int x = 2 + offset(widths[i]);
        const int y = 3 + static_cast<int>(i) * 2;
        line(c, x, y, x + widths[i] - 1, y, clBlack);
    }
}

const std::map<int, std::function<void(TCanvas&)>>& painters() {
    // Built on the first call and kept, so the lookups for later indices reuse it.
    static const std::map<int, std::function<void(TCanvas&)>> map{
        {2, [](TCanvas& c) { floppy(c); }},
        {4,
         [](TCanvas& c) {  // browse: a page under a magnifier
             page(c, 1, 1, 11, 15);
             c.roundRect(box(7, 5, 14, 12), 7, 7, clBlack);
             line(c, 12, 11, 14, 14, clBlack);
         }},
        {5,
         [](TCanvas& c) {  // print
             page(c, 4, 1, 12, 7);
             c.fillRect(box(1, 7, 15, 13), clSilver);
             c.frameRect(box(1, 7, 15, 13), clBlack);
             c.fillRect(box(4, 11, 12, 15), clWhite);
             c.frameRect(box(4, 11, 12, 15), clBlack);
             c.fillRect(box(12, 8, 14, 9), clLime);
         }},
        {14, [](TCanvas& c) { letter(c, "B", true, false, false); }},
        {15, [](TCanvas& c) { letter(c, "I", false, true, false); }},
        {16, [](TCanvas& c) { letter(c, "U", false, false, true); }},
        {22, [](TCanvas& c) { paragraph(c, [](int) { return 0; }); }},
        {23, [](TCanvas& c) { paragraph(c, [](int w) { return (12 - w) / 2; }); }},
        {24, [](TCanvas& c) { paragraph(c, [](int w) { return 12 - w; }); }},
        {87,
         [](TCanvas& c) {  // edit: a page and a pencil
             page(c, 1, 1, 11, 15);
             // Three parallel diagonals, each one pixel further right and down, make the pencil's
             // thickness.
             for (int i = 0; i < 3; ++i) line(c, 6 + i, 14, 14, 6 + i, clMaroon);
             line(c, 5, 15, 6, 14, clBlack);
         }},
        {88,
         [](TCanvas& c) {  // template: a page with a folded corner
             page(c, 2, 1, 14, 15);
             c.fillRect(box(10, 1, 14, 5), clSilver);
             line(c, 10, 1, 10, 4, clGray);
             line(c, 10, 4, 13, 4, clGray);
         }},
        {89,
         [](TCanvas& c) {  // save as: a disk and a pen
             floppy(c);
             for (int i = 0; i < 2; ++i) line(c, 8 + i, 15, 15, 8 + i, clYellow);
         }},
    };
    return map;
}

}  // namespace

void fillDescriptionGlyphs(TImageList& images) {
    // Starting at the current count keeps pictures already in the list and makes a repeated call
    // add nothing.
    for (int i = images.count(); i <= kLastGlyph; ++i) {
        TBitmapCanvas canvas(kSize, kSize, kGlyphBack);
        auto it = painters().find(i);
        if (it != painters().end()) it->second(canvas);
        // Added even when nothing was painted: the blank at 3, for example, keeps the next picture
        // at 4.
        images.add(canvas.bitmap(), kGlyphBack);
    }
}
