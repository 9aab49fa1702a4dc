#pragma once
// Symbols of the host runtime that the host executable and every plug-in share.
#define HOST_API __attribute__((visibility("default")))
