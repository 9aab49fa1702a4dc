#pragma once
// The module classes are shared by the host executable and every plug-in.
#define INTF_API __attribute__((visibility("default")))

// Raised to the interface version whenever a shared class changes its layout or
// its virtual operations; the host refuses a plug-in built against another one.
constexpr int BASEINFO_INTERFACE_VERSION = 1;
