#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

#include "platform/canvas/Canvas.h"

namespace platform {

// Conversions the canvas paints with; in their own namespace so that the platform layer's
// helpers of the same names stay separate functions.
namespace canvas {

CANVAS_API QColor toQColor(TColor c);  // system colours resolved; clNone is fully transparent
CANVAS_API TColor fromQColor(const QColor& c);  // fully transparent gives clNone
// Pixel size from Height; a positive cell height loses its internal leading, about a fifth.
CANVAS_API QFont toQFont(const TFont& font);
CANVAS_API TBitmap bitmapFromImage(const QImage& image);
CANVAS_API QImage imageFromBitmap(const TBitmap& bitmap, TColor transparent = clNone);

}  // namespace canvas

// The canvas operations on a QPainter, pixel-exact: no antialiasing for lines and fills.
class CANVAS_API TPainterCanvas : public TCanvas {
public:
    void fillRect(const TRect& r, TColor color) override;
    void frameRect(const TRect& r, TColor color) override;
    void polyline(std::span<const TPoint> points, TColor color) override;
    void roundRect(const TRect& r, int ellipseWidth, int ellipseHeight, TColor color) override;
    TSize textExtent(const std::string& text, const TFont& font) override;
    void drawText(const TRect& r, const std::string& text, const TFont& font,
                  unsigned flags) override;
    void drawBitmap(int x, int y, const TBitmap& bitmap, TColor transparent = clNone) override;

protected:
    virtual QPainter& painter() = 0;

private:
    void line(TPoint from, TPoint to, const QColor& color);
};

// Paints through a painter someone else holds, e.g. a widget's in its paint event.
class CANVAS_API TQtCanvas : public TPainterCanvas {
public:
    explicit TQtCanvas(QPainter& painter) : painter_(painter) {}

protected:
    QPainter& painter() override { return painter_; }

private:
    QPainter& painter_;
};

// A canvas over its own image: off-screen copies, and tests that read exact pixels.
class CANVAS_API TImageCanvas : public TPainterCanvas {
public:
    // clNone as background gives a fully transparent image.
    TImageCanvas(int width, int height, TColor background = clWhite);
    ~TImageCanvas() override;

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

    // RGB value of a pixel; clNone where nothing opaque was painted or outside the image.
    TColor pixel(int x, int y);
    // Finishes pending drawing and gives the image.
    const QImage& image();

protected:
    QPainter& painter() override;

private:
    QImage image_;
    QPainter painter_;
};

}  // namespace platform
