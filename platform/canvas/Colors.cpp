#include "platform/canvas/Colors.h"

#include <array>

namespace platform {

namespace {

// The classic light scheme of the desktop the system was made for, by system colour index.
constexpr std::array<TColor, 31> kSysColors = {
    rgbColor(200, 200, 200),  // scroll bar
    rgbColor(0, 0, 0),        // desktop
    rgbColor(153, 180, 209),  // active caption
    rgbColor(191, 205, 219),  // inactive caption
    rgbColor(240, 240, 240),  // menu
    rgbColor(255, 255, 255),  // window
    rgbColor(100, 100, 100),  // window frame
    rgbColor(0, 0, 0),        // menu text
    rgbColor(0, 0, 0),        // window text
    rgbColor(0, 0, 0),        // caption text
    rgbColor(180, 180, 180),  // active border
    rgbColor(244, 247, 252),  // inactive border
    rgbColor(171, 171, 171),  // application workspace
    rgbColor(0, 120, 215),    // highlight
    rgbColor(255, 255, 255),  // highlight text
    rgbColor(240, 240, 240),  // button face
    rgbColor(160, 160, 160),  // button shadow
    rgbColor(109, 109, 109),  // gray text
    rgbColor(0, 0, 0),        // button text
    rgbColor(0, 0, 0),        // inactive caption text
    rgbColor(255, 255, 255),  // button highlight
    rgbColor(105, 105, 105),  // 3-D dark shadow
    rgbColor(227, 227, 227),  // 3-D light
    rgbColor(0, 0, 0),        // info text
    rgbColor(255, 255, 225),  // info background
    rgbColor(0, 0, 0),        // (unused index)
    rgbColor(0, 102, 204),    // hot light
    rgbColor(185, 209, 234),  // gradient active caption
    rgbColor(215, 228, 242),  // gradient inactive caption
    rgbColor(0, 120, 215),    // menu highlight
    rgbColor(240, 240, 240),  // menu bar
};

}  // namespace

TColor sysColor(int index) {
    if (index < 0 || index >= static_cast<int>(kSysColors.size())) return clBlack;
    return kSysColors[static_cast<std::size_t>(index)];
}

TColor colorToRGB(TColor c) {
    if (isSystemColor(c)) return sysColor(static_cast<int>(c & 0xFF));
    return c;
}

}  // namespace platform
