/*
 * Converts colours and fonts between the canvas model and Qt, with font sizes reckoned at 96
 * pixels to 72 points.
 */
#include "platform/Graphics.h"

#include <QColor>
#include <QFont>
#include <algorithm>
#include <cmath>

namespace platform {

QColor toQColor(TColor c) {
    if (c == clNone || c == clDefault) return QColor(Qt::transparent);
    const TColor v = colorToRGB(c);
    return QColor(redOf(v), greenOf(v), blueOf(v));
}

// Alpha is dropped, so the transparent colour made from clNone comes back as black.
TColor fromQColor(const QColor& c) {
    return rgbColor(c.red(), c.green(), c.blue());
}

// -12 gives 12, 15 gives 12, and 0 gives the minimum of 1.
int fontPixelSize(const TFont& f) {
    return std::max(1, f.Height < 0 ? -f.Height : f.Height * 4 / 5);
}

int fontPointSize(const TFont& f) {
    return static_cast<int>(std::lround(fontPixelSize(f) * 72.0 / 96.0));
}

// 9 points are stored as -12, 10 as -13.
void setFontPointSize(TFont& f, int points) {
    f.Height = -static_cast<int>(std::lround(points * 96.0 / 72.0));
}

QFont toQFont(const TFont& f) {
    QFont q;
    q.setFamilies({QString::fromStdString(f.Name), QStringLiteral("WenQuanYi Zen Hei")});
    q.setPixelSize(fontPixelSize(f));
    q.setBold(f.Bold);
    q.setItalic(f.Italic);
    q.setUnderline(f.Underline);
    q.setStrikeOut(f.StrikeOut);
    return q;
}

}  // namespace platform
