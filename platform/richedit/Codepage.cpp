/*
 * Converts text between UTF-8 and the code pages RTF names, and maps RTF charset numbers to those
 * pages. decodeCodepage() and encodeCodepage() get an iconv descriptor from converter(), which
 * caches one per code page and direction for the running thread. A cached descriptor can still
 * hold state from its last use, so both functions reset it before converting. The UTF-8 helpers
 * work without iconv and supply the replacement character wherever input does not form a valid
 * code point.
 */
#include "platform/richedit/Codepage.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <memory>

namespace platform::rtf {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Unlisted numbers, including the 0 that codepageOfCharset() returns for an unnamed charset, end
// up as CP1252.
const char* iconvName(int codepage) {
    switch (codepage) {
        case 437:
            return "CP437";
        case 850:
            return "CP850";
        case 874:
            return "CP874";
        case 932:
            return "CP932";
        case 936:
            return "CP936";
        case 949:
            return "CP949";
        case 950:
            return "CP950";
        case 1250:
            return "CP1250";
        case 1251:
            return "CP1251";
        case 1252:
            return "CP1252";
        case 1253:
            return "CP1253";
        case 1254:
            return "CP1254";
        case 1255:
            return "CP1255";
        case 1256:
            return "CP1256";
        case 1257:
            return "CP1257";
        case 1258:
            return "CP1258";
        case 1361:
            return "JOHAB";
        case 10000:
            return "MACINTOSH";
        case 65001:
            return "UTF-8";
        default:
            return "CP1252";
    }
}

struct IconvCloser {
    void operator()(void* cd) const {
        if (cd != nullptr) iconv_close(static_cast<iconv_t>(cd));
    }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

// iconv descriptors are not thread-safe, so every thread keeps its own.
iconv_t converter(int codepage, bool toUtf8) {
    // The map owns the descriptors and closes them when the thread ends, so callers must not close
    // what they get.
    thread_local std::map<std::pair<int, bool>, IconvHandle> cache;
    auto key = std::make_pair(codepage, toUtf8);
    auto it = cache.find(key);
    if (it == cache.end()) {
        const char* name = iconvName(codepage);
        iconv_t cd = toUtf8 ? iconv_open("UTF-8", name) : iconv_open(name, "UTF-8");
        // A failed open is stored as null, so it is not tried again and callers have one value to
        // test for.
        void* stored = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
        it = cache.emplace(key, IconvHandle(stored)).first;
    }
    return static_cast<iconv_t>(it->second.get());
}

}  // namespace

int codepageOfCharset(int charset) {
    switch (charset) {
        case 0:
            return 1252;
        case 2:
            return 1252;  // symbol fonts: bytes kept as Latin-1 like glyph codes
        case 77:
            return 10000;
        case 128:
            return 932;
        case 129:
            return 949;
        case 130:
            return 1361;
        // GB2312 in name only: Windows reads this charset as code page 936 (GBK).
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 254:
            return 437;
        case 255:
            return 850;
        default:
            return 0;
    }
}

bool isDoubleByteCodepage(int codepage) {
    return codepage == 932 || codepage == 936 || codepage == 949 || codepage == 950 ||
           codepage == 1361;
}

// The ranges differ by code page, so the same byte can be a whole character in one and half of one
// in another: 0xB1 is a single-byte katakana in 932 but a lead byte in 936.
bool isLeadByte(int codepage, unsigned char b) {
    switch (codepage) {
        case 932:
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case 936:
        case 949:
        case 950:
            return b >= 0x81 && b <= 0xFE;
        case 1361:
            return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xF9);
        default:
            return false;
    }
}

// Surrogates and values above 0x10FFFF are written as U+FFFD, so the output stays valid UTF-8. For
// example, 0x20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u32string utf8ToCodepoints(std::string_view s) {
    std::u32string out;
    // One byte yields at most one code point, so this reservation is enough even for wholly
    // invalid input.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // a value that cannot start a sequence.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out += kReplacement;
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Smallest code point each length may encode, indexed by length. It rejects overlong
        // forms: C0 80 decodes to 0, which is below 0x80.
        static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += kReplacement;
            // Only the lead byte is skipped, so the bytes after it get their own chance: E2 41 42
            // gives U+FFFD, then A and B.
            ++i;
            continue;
        }
        out += cp;
        i += len;
    }
    return out;
}

std::string decodeCodepage(int codepage, std::string_view bytes) {
    std::string out;
    if (bytes.empty()) return out;
    iconv_t cd = converter(codepage, true);
    if (cd == nullptr) {
        // Without a converter, ASCII is still readable; other bytes turn into U+FFFD.
        for (unsigned char b : bytes) appendUtf8(out, b < 0x80 ? b : kReplacement);
        return out;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.reserve(bytes.size() * 2);
    char buffer[4096];
    auto* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Append before looking at the result, because a call that stops on an error may already
        // have converted part of the input.
        out.append(buffer, outPtr - buffer);
        if (rc != static_cast<size_t>(-1)) break;
        // The buffer was full; iconv has advanced in and inLeft, so the next round continues with
        // an emptied buffer.
        if (errno == E2BIG) continue;
        // A byte that does not decode (or a character cut off at the end) becomes one
        // replacement character; decoding goes on with the next byte.
        appendUtf8(out, kReplacement);
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // A converter may hold a character back until it sees what follows; this last call without
    // input writes it out.
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, outPtr - buffer);
    return out;
}

std::string encodeCodepage(int codepage, char32_t cp) {
    if (cp < 0x80) return std::string(1, static_cast<char>(cp));
    iconv_t cd = converter(codepage, false);
    if (cd == nullptr) return {};
    std::string utf8;
    appendUtf8(utf8, cp);
    // U+FFFD stands for something unreadable, so outside UTF-8 it counts as not encodable.
    if (cp == kReplacement && codepage != 65001) return {};
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* in = utf8.data();
    size_t inLeft = utf8.size();
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    // Failure means the code page lacks the character, reported as an empty string. When it works,
    // 0x4E2D in 936 gives the two bytes D6 D0.
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return {};
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    return std::string(buffer, outPtr - buffer);
}

}  // namespace platform::rtf
