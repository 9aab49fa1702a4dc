#pragma once

// The toll library "TollChargeEditor.dll": installed beside the host executable and loaded by
// full path for one call. It reads the toll data file "Conf/TollCharge.Data" (format in
// tollcharge/README.md) and hands back its area codes.
//
//   int32_t GetAreaCodes(char* buffer, int32_t bufferSize, const char* path);
//
// path:   the toll data file, zero-terminated UTF-8.
// Result: the length in bytes of the area-code text (UTF-8, the codes in file order joined
//         with "\", no terminating zero counted), or -1 when the file is missing, unreadable
//         or not in the format.
// buffer: receives the text and a terminating zero when bufferSize is greater than the
//         result. Otherwise nothing of the text is copied: the call writes at most
//         bufferSize bytes, and buffer[0] is set to zero when bufferSize is positive. A call
//         with a null buffer asks for the length; call again with length + 1 bytes.

#include <cstdint>

inline constexpr const char* kTollChargeLibraryName = "TollChargeEditor.dll";
inline constexpr const char* kGetAreaCodesFunctionName = "GetAreaCodes";

extern "C" {
using GetAreaCodesFn = std::int32_t (*)(char* buffer, std::int32_t bufferSize, const char* path);
}
