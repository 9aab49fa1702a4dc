#pragma once

// Symbols of libplatform_canvas; the components, the platform layer and the plug-in share one copy.
#define CANVAS_API __attribute__((visibility("default")))
