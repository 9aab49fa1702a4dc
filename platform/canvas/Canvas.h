#pragma once

#include <span>
#include <string>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Colors.h"
#include "platform/canvas/Font.h"
#include "platform/canvas/Geometry.h"

namespace platform {

// Flags of drawText. Without tfNoPrefix "&" marks the accelerator (drawn underlined) and "&&"
// stands for "&", as in captions.
enum TTextFlag : unsigned {
    tfLeft = 0,
    tfCenter = 1,
    tfRight = 2,
    tfTop = 0,
    tfVCenter = 4,
    tfBottom = 8,
    tfSingleLine = 16,
    tfNoPrefix = 32,
};

// The drawing surface the components paint on: a widget while it paints, or an image.
// Every colour may be a system colour (resolved here) or clNone, which draws nothing.
class CANVAS_API TCanvas {
public:
    virtual ~TCanvas();

    // Solid fill of the rectangle's pixels; an empty or inverted rectangle fills nothing.
    virtual void fillRect(const TRect& r, TColor color) = 0;
    // One-pixel outline of the rectangle's outermost pixels (a rectangle with a clear brush).
    virtual void frameRect(const TRect& r, TColor color) = 0;
    // Lines from point to point with a one-pixel pen. Like line drawing on the original
    // platform, each segment leaves out its end point, so the last point stays unpainted.
    virtual void polyline(std::span<const TPoint> points, TColor color) = 0;
    // Outline with rounded corners of the given ellipse size, over the rectangle's pixels.
    virtual void roundRect(const TRect& r, int ellipseWidth, int ellipseHeight, TColor color) = 0;
    // Extent of the text as given (accelerator markers are not removed).
    virtual TSize textExtent(const std::string& text, const TFont& font) = 0;
    // The text in the font's colour, without background, placed in r by the flags.
    virtual void drawText(const TRect& r, const std::string& text, const TFont& font,
                          unsigned flags) = 0;
    // The bitmap at (x, y); pixels of the transparent colour are left out (clNone: none).
    virtual void drawBitmap(int x, int y, const TBitmap& bitmap, TColor transparent = clNone) = 0;
};

// The text as shown: accelerator markers removed, "&&" becoming "&".
CANVAS_API std::string stripAccelerator(const std::string& caption);

// The accelerator character of a caption (the one after a single "&"), 0 when there is none.
CANVAS_API char32_t acceleratorOf(const std::string& caption);

// Whether the typed character is the caption's accelerator, upper and lower case alike.
CANVAS_API bool isAccel(char32_t key, const std::string& caption);

}  // namespace platform
