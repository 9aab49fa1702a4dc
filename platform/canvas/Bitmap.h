#pragma once

#include <vector>

#include "platform/canvas/CanvasApi.h"
#include "platform/canvas/Colors.h"

namespace platform {

// An RGB pixel buffer without a device behind it: glyph strips, small image resources and
// off-screen copies.
class CANVAS_API TBitmap {
public:
    TBitmap() = default;
    TBitmap(int width, int height, TColor fill = clWhite);

    int width() const { return width_; }
    int height() const { return height_; }
    bool isEmpty() const { return width_ <= 0 || height_ <= 0; }

    // Keeps the top-left part that still fits; new pixels get the fill colour.
    void setSize(int width, int height, TColor fill = clWhite);

    // Outside the bitmap: clNone on reading, nothing on writing.
    TColor pixel(int x, int y) const;
    void setPixel(int x, int y, TColor c);
    void fillRect(int left, int top, int right, int bottom, TColor c);

    // Copies src opaquely with its top-left corner at (x, y); only the overlapping part lands.
    void draw(int x, int y, const TBitmap& src);

    friend bool operator==(const TBitmap&, const TBitmap&) = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<TColor> pixels_;
};

}  // namespace platform
