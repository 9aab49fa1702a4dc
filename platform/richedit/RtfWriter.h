#pragma once

#include <string>

#include "platform/richedit/RichEditApi.h"
#include "platform/richedit/RtfDocument.h"

namespace platform::rtf {

// The font written for runs that name none; it is always in the font table.
inline constexpr const char* kChineseFont = "宋体";

// Writes RTF 1.x that Word, LibreOffice and the Windows rich-edit control read:
// code page 936, every font with the GB2312 charset, characters beyond ASCII as \uN
// with their code-page-936 bytes as the fallback.
RICHEDIT_API std::string writeRtf(const Document& document);

}  // namespace platform::rtf
