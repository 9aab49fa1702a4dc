/*
 * Converts UTF-8 to UTF-16 one character at a time and shortens UTF-16 text without splitting a
 * surrogate pair. Decoding picks a length from the lead byte, collects the continuation bytes,
 * then checks the resulting code point. Malformed input never stops the conversion: it yields a
 * replacement character and decoding resumes at the next byte.
 */
#include "exportexcel/Utf16.h"

#include <cstdint>

namespace xls {

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    appendUtf16(s, out);
    return out;
}

void appendUtf16(std::string_view s, std::u16string& out) {
    // Enough for the whole text: no UTF-8 byte yields more than one unit, and four bytes yield
    // two.
    out.reserve(out.size() + s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        char32_t cp = 0;
        std::size_t len = 0;
        // C0 and C1 could only start overlong forms, so they keep len at 0, as stray continuation
        // bytes do.
        if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1F;
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F;
            len = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07;
            len = 4;
        }
        // Also rejects a sequence cut off by the end of the text, before its bytes are read.
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            const unsigned char c = p[i + k];
            if ((c & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (c & 0x3F);
            }
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are malformed too.
        if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF))) {
            ok = false;
        }
        if (!ok) {
            out.push_back(u'\uFFFD');
            // Skips one byte only, so a valid character after a broken sequence survives: E2 82 41
            // gives two U+FFFD and then "A".
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
}

std::u16string truncateUtf16(std::u16string s, std::size_t max) {
    if (s.size() <= max) return s;
    std::size_t cut = max;
    // A high surrogate just before the cut has its partner just after it, so both are dropped.
    if (cut > 0 && s[cut - 1] >= 0xD800 && s[cut - 1] <= 0xDBFF) --cut;
    s.resize(cut);
    return s;
}

}  // namespace xls
