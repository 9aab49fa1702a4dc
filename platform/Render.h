#pragma once

#include <string>

#include "platform/Api.h"

class QImage;
class QWidget;

namespace platform {

class TControl;

// Paints a control (with its children) as it would appear, without showing it on a screen.
PLATFORM_API QImage renderToImage(TControl& control);
PLATFORM_API QImage renderWidgetToImage(QWidget* widget);
// Writes the picture as PNG; false when the file cannot be written.
PLATFORM_API bool renderToPng(TControl& control, const std::string& path);

}  // namespace platform
