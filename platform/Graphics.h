#pragma once

// Colours and fonts of the window code: the model of platform/canvas, with Qt conversions.
#include "platform/Api.h"
#include "platform/canvas/Colors.h"
#include "platform/canvas/Font.h"
#include "platform/canvas/Geometry.h"

class QColor;
class QFont;

namespace platform {

constexpr int GB2312_CHARSET = 134;

// clNone and clDefault give a transparent colour.
PLATFORM_API QColor toQColor(TColor c);
PLATFORM_API TColor fromQColor(const QColor& c);

// Pixel size from Height (a positive cell height loses its internal leading, about a fifth).
PLATFORM_API int fontPixelSize(const TFont& f);
PLATFORM_API int fontPointSize(const TFont& f);
PLATFORM_API void setFontPointSize(TFont& f, int points);
// The Qt font, with the CJK font as fallback for the Windows names.
PLATFORM_API QFont toQFont(const TFont& f);

}  // namespace platform
