/*
 * Reads the "&" markers of captions: stripAccelerator gives the text without them, acceleratorOf
 * finds the marked character, and isAccel compares it with a typed key. Both scans take "&&" as a
 * pair, so its second half never starts a marker.
 */
#include "platform/canvas/Canvas.h"

#include <QChar>

namespace platform {

TCanvas::~TCanvas() = default;

// "S&ave && exit" becomes "Save & exit"; a lone "&" at the end is dropped too.
std::string stripAccelerator(const std::string& caption) {
    std::string out;
    out.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

namespace {

// Decodes one UTF-8 sequence at s[i]; malformed bytes count as themselves.
char32_t decodeAt(const std::string& s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // Gives the low six bits of a continuation byte, or -1 past the end or for another kind of
    // byte.
    auto cont = [&](std::size_t k) -> int {
        if (i + k >= s.size()) return -1;
        const auto b = static_cast<unsigned char>(s[i + k]);
        return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
    };
    if (b0 < 0x80) return b0;
    if ((b0 & 0xE0) == 0xC0) {
        const int c1 = cont(1);
        // The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9.
        if (c1 >= 0) return static_cast<char32_t>(((b0 & 0x1F) << 6) | c1);
    } else if ((b0 & 0xF0) == 0xE0) {
        const int c1 = cont(1), c2 = cont(2);
        if (c1 >= 0 && c2 >= 0) return static_cast<char32_t>(((b0 & 0x0F) << 12) | (c1 << 6) | c2);
    } else if ((b0 & 0xF8) == 0xF0) {
        const int c1 = cont(1), c2 = cont(2), c3 = cont(3);
        if (c1 >= 0 && c2 >= 0 && c3 >= 0)
            return static_cast<char32_t>(((b0 & 0x07) << 18) | (c1 << 12) | (c2 << 6) | c3);
    }
    return b0;
}

}  // namespace

char32_t acceleratorOf(const std::string& caption) {
    // Stops before the last byte, as an "&" there has nothing to mark.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return decodeAt(caption, i + 1);
    }
    return 0;
}

bool isAccel(char32_t key, const std::string& caption) {
    const char32_t accel = acceleratorOf(caption);
    // Without the test for 0, a key of 0 would match a caption that has no accelerator.
    return accel != 0 && QChar::toUpper(key) == QChar::toUpper(accel);
}

}  // namespace platform
