#pragma once

#include <string>

#include "platform/canvas/Colors.h"

namespace platform {

// A font as the framework describes it. A negative Height is the character height in pixels
// (without internal leading), a positive one the cell height.
struct TFont {
    std::string Name = "宋体";
    int Height = -12;
    TColor Color = clWindowText;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int Charset = 1;  // default character set; 134 is GB2312

    friend bool operator==(const TFont&, const TFont&) = default;
};

}  // namespace platform
