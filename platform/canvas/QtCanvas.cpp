/*
 * Draws rectangles, lines, text and bitmaps on whatever QPainter the subclass's painter() hands
 * out, converting colours, fonts and bitmaps to Qt's types on the way. Straight lines and frames
 * are built from filled rectangles, which fixes exactly which pixels they cover. The image canvas
 * opens its painter on the first drawing call and ends it before the image is read, so drawing and
 * reading can alternate.
 */
#include "platform/canvas/QtCanvas.h"

#include <QFontMetrics>
#include <QString>
#include <cstdlib>

namespace platform {

namespace canvas {

// The special values are caught first because colorToRGB returns them as they are, and their low
// bytes would then come out as opaque white or black.
QColor toQColor(TColor c) {
    if (c == clNone || c == clDefault) return QColor(0, 0, 0, 0);
    const TColor rgb = colorToRGB(c);
    return QColor(redOf(rgb), greenOf(rgb), blueOf(rgb));
}

// Only alpha 0 becomes clNone; a partly transparent colour loses its alpha and keeps its channels.
TColor fromQColor(const QColor& c) {
    if (c.alpha() == 0) return clNone;
    return rgbColor(c.red(), c.green(), c.blue());
}

QFont toQFont(const TFont& font) {
    QFont f;
    // The Windows font names the window asks for are not on Linux; the CJK font stands in.
    f.setFamilies({QString::fromStdString(font.Name), QStringLiteral("WenQuanYi Zen Hei"),
                   QStringLiteral("Noto Sans CJK SC")});
    // Height -12 gives 12 pixels, and a cell height of 15 gives 15 * 4 / 5 = 12. Qt needs a size
    // above zero, so Height 0 ends up as 1.
    f.setPixelSize(std::max(1, font.Height < 0 ? -font.Height : font.Height * 4 / 5));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    return f;
}

TBitmap bitmapFromImage(const QImage& image) {
    // A fixed 32-bit format lets each scan line be read as QRgb, whatever format came in.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    TBitmap bmp(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            bmp.setPixel(x, y, rgbColor(qRed(line[x]), qGreen(line[x]), qBlue(line[x])));
    }
    return bmp;
}

QImage imageFromBitmap(const TBitmap& bitmap, TColor transparent) {
    QImage img(bitmap.width(), bitmap.height(), QImage::Format_ARGB32);
    // Pixels are compared with the resolved key, so a system colour can serve as the transparent
    // one. clNone stays as it is and so matches no RGB pixel.
    const TColor key = transparent == clNone ? clNone : colorToRGB(transparent);
    for (int y = 0; y < bitmap.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            const TColor c = bitmap.pixel(x, y);
            line[x] = c == key ? qRgba(0, 0, 0, 0) : qRgb(redOf(c), greenOf(c), blueOf(c));
        }
    }
    return img;
}

}  // namespace canvas

using canvas::fromQColor;
using canvas::imageFromBitmap;
using canvas::toQColor;
using canvas::toQFont;

void TPainterCanvas::fillRect(const TRect& r, TColor color) {
    if (color == clNone || r.isEmpty()) return;
    painter().fillRect(QRect(r.Left, r.Top, r.width(), r.height()), toQColor(color));
}

// The one-pixel border lies inside r, as the right and bottom strips start one pixel before the
// excluded edges.
void TPainterCanvas::frameRect(const TRect& r, TColor color) {
    if (color == clNone || r.isEmpty()) return;
    fillRect({r.Left, r.Top, r.Right, r.Top + 1}, color);
    fillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, color);
    fillRect({r.Left, r.Top, r.Left + 1, r.Bottom}, color);
    fillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, color);
}

// Paints from the start point up to, but not including, the end point, in either direction; equal
// points paint nothing.
void TPainterCanvas::line(TPoint from, TPoint to, const QColor& color) {
    QPainter& p = painter();
    if (from.Y == to.Y) {
        // Running left, the excluded end is the smaller x: from 5 to 2 covers 3 to 5, while from 2
        // to 5 covers 2 to 4.
        const int x0 = from.X < to.X ? from.X : to.X + 1;
        const int x1 = from.X < to.X ? to.X - 1 : from.X;
        if (x0 <= x1) p.fillRect(QRect(x0, from.Y, x1 - x0 + 1, 1), color);
        return;
    }
    if (from.X == to.X) {
        const int y0 = from.Y < to.Y ? from.Y : to.Y + 1;
        const int y1 = from.Y < to.Y ? to.Y - 1 : from.Y;
        if (y0 <= y1) p.fillRect(QRect(from.X, y0, 1, y1 - y0 + 1), color);
        return;
    }
    // Bresenham, stopping before the end point.
    int x = from.X, y = from.Y;
    const int dx = std::abs(to.X - x), dy = -std::abs(to.Y - y);
    const int sx = x < to.X ? 1 : -1, sy = y < to.Y ? 1 : -1;
    int err = dx + dy;
    // From (0,0) to (2,1), err starts at 2 - 1 = 1. After (0,0) both tests pass and lead to (1,1);
    // after that only x moves, which reaches the end point and stops.
    while (x != to.X || y != to.Y) {
        p.fillRect(QRect(x, y, 1, 1), color);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Each segment leaves out its end, which the next one paints as its start, so only the last point
// of the whole run stays unpainted. Fewer than two points draw nothing.
void TPainterCanvas::polyline(std::span<const TPoint> points, TColor color) {
    if (color == clNone) return;
    const QColor c = toQColor(color);
    for (std::size_t i = 1; i < points.size(); ++i) line(points[i - 1], points[i], c);
}

void TPainterCanvas::roundRect(const TRect& r, int ellipseWidth, int ellipseHeight, TColor color) {
    if (color == clNone || r.isEmpty()) return;
    QPainter& p = painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(toQColor(color), 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the QRect's size, hence the - 1 to stay inside r.
    // The ellipse sizes are full diameters and Qt takes radii, hence the halves.
    p.drawRoundedRect(QRect(r.Left, r.Top, r.width() - 1, r.height() - 1), ellipseWidth / 2.0,
                      ellipseHeight / 2.0, Qt::AbsoluteSize);
    p.restore();
}

// Measures against the painter's own device so that the result fits what drawText paints there.
// The height is the font's, so empty text still has one.
TSize TPainterCanvas::textExtent(const std::string& text, const TFont& font) {
    const QFontMetrics fm(toQFont(font), painter().device());
    return {fm.horizontalAdvance(QString::fromStdString(text)), fm.height()};
}

void TPainterCanvas::drawText(const TRect& r, const std::string& text, const TFont& font,
                              unsigned flags) {
    if (text.empty() || font.Color == clNone) return;
    int qtFlags = Qt::TextDontClip;
    // When several flags of one axis are set, centring wins over right or bottom.
    qtFlags |= (flags & tfCenter)  ? Qt::AlignHCenter
               : (flags & tfRight) ? Qt::AlignRight
                                   : Qt::AlignLeft;
    qtFlags |= (flags & tfVCenter)  ? Qt::AlignVCenter
               : (flags & tfBottom) ? Qt::AlignBottom
                                    : Qt::AlignTop;
    if (flags & tfSingleLine) qtFlags |= Qt::TextSingleLine;
    // The sense is inverted: unless tfNoPrefix is set, an ampersand is not shown but underlines
    // the character after it.
    if (!(flags & tfNoPrefix)) qtFlags |= Qt::TextShowMnemonic;
    QPainter& p = painter();
    p.save();
    p.setFont(toQFont(font));
    p.setPen(toQColor(font.Color));
    p.drawText(QRect(r.Left, r.Top, r.width(), r.height()), qtFlags, QString::fromStdString(text));
    p.restore();
}

void TPainterCanvas::drawBitmap(int x, int y, const TBitmap& bitmap, TColor transparent) {
    if (bitmap.isEmpty()) return;
    painter().drawImage(QPoint(x, y), imageFromBitmap(bitmap, transparent));
}

TImageCanvas::TImageCanvas(int width, int height, TColor background)
    : image_(std::max(width, 0), std::max(height, 0), QImage::Format_ARGB32_Premultiplied) {
    // A new QImage holds undefined pixels, so it has to be filled before anything is drawn.
    image_.fill(toQColor(background));
}

TImageCanvas::~TImageCanvas() {
    if (painter_.isActive()) painter_.end();
}

// Begins again after image() has ended the painter. A fresh painter has default state, so no
// drawing call may count on a pen or font left by an earlier one.
QPainter& TImageCanvas::painter() {
    if (!painter_.isActive()) painter_.begin(&image_);
    return painter_;
}

// The reference is to the live image: later drawing goes into the same one.
const QImage& TImageCanvas::image() {
    if (painter_.isActive()) painter_.end();
    return image_;
}

TColor TImageCanvas::pixel(int x, int y) {
    const QImage& img = image();
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return clNone;
    return fromQColor(img.pixelColor(x, y));
}

}  // namespace platform
