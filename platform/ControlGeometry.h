#pragma once

// Rectangles of the controls from left, top, width and height; internal to platform/.
#include <algorithm>

#include "platform/canvas/Geometry.h"

namespace platform {

inline TRect ltwh(int left, int top, int width, int height) {
    return TRect{left, top, left + std::max(0, width), top + std::max(0, height)};
}

}  // namespace platform
