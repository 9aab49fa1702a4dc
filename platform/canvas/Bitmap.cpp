/*
 * Keeps the pixels row by row in one vector, with (x, y) at y * width_ + x. setSize keeps the
 * vector's length equal to width times height, and the other methods clip against those two before
 * indexing. System colours are resolved by colorToRGB when written, so draw can copy stored values
 * as they are.
 */
#include "platform/canvas/Bitmap.h"

#include <algorithm>

namespace platform {

TBitmap::TBitmap(int width, int height, TColor fill) {
    setSize(width, height, fill);
}

// Negative sizes count as 0. Going from 4x3 to 2x5 keeps the left 2x3 pixels and fills the two new
// rows.
void TBitmap::setSize(int width, int height, TColor fill) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::vector<TColor> next(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                             colorToRGB(fill));
    const int keepW = std::min(width, width_);
    const int keepH = std::min(height, height_);
    // Rows are copied one by one because their start moves with the width: row 1 goes from index 4
    // to index 2 when the width drops from 4 to 2. width_ must hold the old value until this is
    // done.
    for (int y = 0; y < keepH; ++y)
        std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_, keepW,
                    next.begin() + static_cast<std::ptrdiff_t>(y) * width);
    pixels_ = std::move(next);
    width_ = width;
    height_ = height;
}

TColor TBitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return clNone;
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void TBitmap::setPixel(int x, int y, TColor c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = colorToRGB(c);
}

// right and bottom are exclusive: (1, 1, 3, 2) sets pixels (1, 1) and (2, 1).
void TBitmap::fillRect(int left, int top, int right, int bottom, TColor c) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    const TColor rgb = colorToRGB(c);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) pixels_[static_cast<std::size_t>(y) * width_ + x] = rgb;
}

void TBitmap::draw(int x, int y, const TBitmap& src) {
    for (int sy = 0; sy < src.height_; ++sy) {
        const int ty = y + sy;
        if (ty < 0 || ty >= height_) continue;
        for (int sx = 0; sx < src.width_; ++sx) {
            // With x = -1, source column 0 is skipped and column 1 lands in column 0.
            const int tx = x + sx;
            if (tx < 0 || tx >= width_) continue;
            pixels_[static_cast<std::size_t>(ty) * width_ + tx] =
                src.pixels_[static_cast<std::size_t>(sy) * src.width_ + sx];
        }
    }
}

}  // namespace platform
