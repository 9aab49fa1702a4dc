#pragma once

// Symbols of libplatform that the host and the plug-in both reach.
#define PLATFORM_API __attribute__((visibility("default")))
