#include "platform/Graphics.h"

#include <QColor>
#include <QFont>
#include <array>
#include <cmath>

namespace platform {

namespace {

// The classic desktop scheme, so pixels read back from images are stable on every machine.
constexpr std::array<TColor, 25> systemColorTable{
    rgb(200, 200, 200),  // scroll bar
    rgb(0, 0, 0),        // background
    rgb(153, 180, 209),  // active caption
    rgb(191, 205, 219),  // inactive caption
    rgb(240, 240, 240),  // menu
    rgb(255, 255, 255),  // window
    rgb(100, 100, 100),  // window frame
    rgb(0, 0, 0),        // menu text
    rgb(0, 0, 0),        // window text
    rgb(0, 0, 0),        // caption text
    rgb(180, 180, 180),  // active border
    rgb(244, 247, 252),  // inactive border
    rgb(171, 171, 171),  // app work space
    rgb(51, 153, 255),   // highlight
    rgb(255, 255, 255),  // highlight text
    rgb(240, 240, 240),  // button face
    rgb(160, 160, 160),  // button shadow
    rgb(109, 109, 109),  // gray text
    rgb(0, 0, 0),        // button text
    rgb(67, 78, 84),     // inactive caption text
    rgb(255, 255, 255),  // button highlight
    rgb(105, 105, 105),  // 3D dark shadow
    rgb(227, 227, 227),  // 3D light
    rgb(0, 0, 0),        // info text
    rgb(255, 255, 225),  // info background
};

}  // namespace

TColor colorToRgb(TColor c) {
    if (c == clNone || c == clDefault) return clWhite;
    if (c & sysColorFlag) {
        const auto index = c & 0xFFu;
        return index < systemColorTable.size() ? systemColorTable[index] : clBlack;
    }
    return c & 0x00FFFFFFu;
}

QColor toQColor(TColor c) {
    if (c == clNone) return QColor(Qt::transparent);
    const TColor v = colorToRgb(c);
    return QColor(redOf(v), greenOf(v), blueOf(v));
}

TColor fromQColor(const QColor& c) {
    return rgb(c.red(), c.green(), c.blue());
}

int TFont::pointSize() const {
    const int pixels = height < 0 ? -height : height;
    return static_cast<int>(std::lround(pixels * 72.0 / 96.0));
}

void TFont::setPointSize(int points) {
    height = -static_cast<int>(std::lround(points * 96.0 / 72.0));
}

QFont TFont::toQFont() const {
    QFont f;
    QStringList families{QString::fromStdString(name), QStringLiteral("WenQuanYi Zen Hei")};
    f.setFamilies(families);
    // Positive heights include the internal leading, which is about a fifth of the cell.
    const int pixels = height < 0 ? -height : std::max(1, height * 4 / 5);
    f.setPixelSize(std::max(1, pixels));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

}  // namespace platform
