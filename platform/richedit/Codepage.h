#pragma once

#include <string>
#include <string_view>

#include "platform/richedit/RichEditApi.h"

// Conversions between UTF-8 and the Windows code pages that RTF files name.
namespace platform::rtf {

// Code page of an RTF \fcharset value; 0 when the charset names none (default charset),
// so the caller falls back to the document's \ansicpg.
RICHEDIT_API int codepageOfCharset(int charset);

// True for the double-byte code pages (932, 936, 949, 950, 1361).
RICHEDIT_API bool isDoubleByteCodepage(int codepage);

// True when b starts a two-byte character in the double-byte code page.
RICHEDIT_API bool isLeadByte(int codepage, unsigned char b);

// Decodes bytes in the code page to UTF-8. Bytes that do not decode become U+FFFD;
// an unknown code page is read as Windows-1252.
RICHEDIT_API std::string decodeCodepage(int codepage, std::string_view bytes);

// Encodes one Unicode code point in the code page; empty when the code page cannot hold it.
RICHEDIT_API std::string encodeCodepage(int codepage, char32_t cp);

// UTF-8 helpers that never read past the end and turn bad sequences into U+FFFD.
RICHEDIT_API void appendUtf8(std::string& out, char32_t cp);
RICHEDIT_API std::u32string utf8ToCodepoints(std::string_view utf8);

}  // namespace platform::rtf
