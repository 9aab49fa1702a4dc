/*
 * Passes each drawing call unchanged to a TImageCanvas, which holds everything drawn, and converts
 * its image to a TBitmap on request.
 */
#include "platform/canvas/BitmapCanvas.h"

#include "platform/canvas/QtCanvas.h"

namespace platform {

// An opaque background: a bitmap has no transparent pixels.
TBitmapCanvas::TBitmapCanvas(int width, int height, TColor background)
    : image_(std::make_unique<TImageCanvas>(width, height,
                                            background == clNone ? clWhite : background)) {}

// Defined here because unique_ptr needs the complete TImageCanvas to delete it, and the header
// only declares that class.
TBitmapCanvas::~TBitmapCanvas() = default;

// Each call converts the image anew, so it may come between drawing steps; a bitmap already
// returned does not change with later drawing.
TBitmap TBitmapCanvas::bitmap() {
    return canvas::bitmapFromImage(image_->image());
}

void TBitmapCanvas::fillRect(const TRect& r, TColor color) {
    image_->fillRect(r, color);
}

void TBitmapCanvas::frameRect(const TRect& r, TColor color) {
    image_->frameRect(r, color);
}

void TBitmapCanvas::polyline(std::span<const TPoint> points, TColor color) {
    image_->polyline(points, color);
}

void TBitmapCanvas::roundRect(const TRect& r, int ellipseWidth, int ellipseHeight, TColor color) {
    image_->roundRect(r, ellipseWidth, ellipseHeight, color);
}

TSize TBitmapCanvas::textExtent(const std::string& text, const TFont& font) {
    return image_->textExtent(text, font);
}

void TBitmapCanvas::drawText(const TRect& r, const std::string& text, const TFont& font,
                             unsigned flags) {
    image_->drawText(r, text, font, flags);
}

void TBitmapCanvas::drawBitmap(int x, int y, const TBitmap& bitmap, TColor transparent) {
    image_->drawBitmap(x, y, bitmap, transparent);
}

}  // namespace platform
