#pragma once

#include <memory>

#include "platform/canvas/Canvas.h"

namespace platform {

class TImageCanvas;

// A canvas whose drawing becomes a bitmap: small pictures drawn in code (toolbar glyphs)
// by code that has no image type of its own.
class CANVAS_API TBitmapCanvas : public TCanvas {
public:
    TBitmapCanvas(int width, int height, TColor background = clWhite);
    ~TBitmapCanvas() override;

    // What was drawn so far.
    TBitmap bitmap();

    void fillRect(const TRect& r, TColor color) override;
    void frameRect(const TRect& r, TColor color) override;
    void polyline(std::span<const TPoint> points, TColor color) override;
    void roundRect(const TRect& r, int ellipseWidth, int ellipseHeight, TColor color) override;
    TSize textExtent(const std::string& text, const TFont& font) override;
    void drawText(const TRect& r, const std::string& text, const TFont& font,
                  unsigned flags) override;
    void drawBitmap(int x, int y, const TBitmap& bitmap, TColor transparent = clNone) override;

private:
    std::unique_ptr<TImageCanvas> image_;
};

}  // namespace platform
