#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Api.h"

class QColor;
class QFont;

namespace platform {

// A colour as the window code writes it: 0x00BBGGRR for RGB values, a system colour
// (sysColorFlag | index) resolved from one table, or clNone.
using TColor = std::uint32_t;

constexpr TColor rgb(int r, int g, int b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int redOf(TColor c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int greenOf(TColor c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int blueOf(TColor c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

constexpr TColor sysColorFlag = 0x80000000u;
constexpr TColor clNone = 0x1FFFFFFFu;
constexpr TColor clDefault = 0x20000000u;

constexpr TColor clBlack = rgb(0, 0, 0);
constexpr TColor clWhite = rgb(255, 255, 255);
constexpr TColor clSilver = rgb(192, 192, 192);
constexpr TColor clGray = rgb(128, 128, 128);
constexpr TColor clRed = rgb(255, 0, 0);
constexpr TColor clBlue = rgb(0, 0, 255);
constexpr TColor clNavy = rgb(0, 0, 128);
constexpr TColor clCream = rgb(255, 251, 240);
constexpr TColor clSkyBlue = rgb(166, 202, 240);
constexpr TColor clMoneyGreen = rgb(192, 220, 192);

// System colours; their values come from systemColorTable().
constexpr TColor clScrollBar = sysColorFlag | 0;
constexpr TColor clBackground = sysColorFlag | 1;
constexpr TColor clActiveCaption = sysColorFlag | 2;
constexpr TColor clInactiveCaption = sysColorFlag | 3;
constexpr TColor clMenu = sysColorFlag | 4;
constexpr TColor clWindow = sysColorFlag | 5;
constexpr TColor clWindowFrame = sysColorFlag | 6;
constexpr TColor clMenuText = sysColorFlag | 7;
constexpr TColor clWindowText = sysColorFlag | 8;
constexpr TColor clCaptionText = sysColorFlag | 9;
constexpr TColor clActiveBorder = sysColorFlag | 10;
constexpr TColor clInactiveBorder = sysColorFlag | 11;
constexpr TColor clAppWorkSpace = sysColorFlag | 12;
constexpr TColor clHighlight = sysColorFlag | 13;
constexpr TColor clHighlightText = sysColorFlag | 14;
constexpr TColor clBtnFace = sysColorFlag | 15;
constexpr TColor clBtnShadow = sysColorFlag | 16;
constexpr TColor clGrayText = sysColorFlag | 17;
constexpr TColor clBtnText = sysColorFlag | 18;
constexpr TColor clInactiveCaptionText = sysColorFlag | 19;
constexpr TColor clBtnHighlight = sysColorFlag | 20;
constexpr TColor cl3DDkShadow = sysColorFlag | 21;
constexpr TColor cl3DLight = sysColorFlag | 22;
constexpr TColor clInfoText = sysColorFlag | 23;
constexpr TColor clInfoBk = sysColorFlag | 24;

// RGB value of any colour (system colours resolved); clNone and clDefault give white.
PLATFORM_API TColor colorToRgb(TColor c);
PLATFORM_API QColor toQColor(TColor c);
PLATFORM_API TColor fromQColor(const QColor& c);

enum class TFontCharset { Default, Ansi, GB2312 };

// A font as the window code sets it. Height < 0 is the character height in pixels,
// Height > 0 the cell height; the default is 9 points at 96 dpi.
struct PLATFORM_API TFont {
    std::string name = "宋体";
    int height = -12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    TColor color = clWindowText;
    TFontCharset charset = TFontCharset::GB2312;

    int pointSize() const;
    void setPointSize(int points);
    QFont toQFont() const;
    bool operator==(const TFont&) const = default;
};

}  // namespace platform
