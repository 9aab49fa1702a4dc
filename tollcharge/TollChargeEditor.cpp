// The export of "TollChargeEditor.dll": the area codes of a toll data file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tollcharge/TollChargeApi.h"

namespace {

// The limit is inclusive: a file of exactly 1048576 bytes still passes both tests in readFile.
constexpr std::size_t kMaxFileSize = 1 << 20;
constexpr std::string_view kMarker = "TollCharge.Data\t1";
constexpr std::string_view kHeader = "地区代码\t地区类别\t收费标准\t单位\t说明";

bool readFile(const char* path, std::string& out) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // The checks use the open descriptor, so they concern the very file that is read below;
    // directories and devices are refused.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::size_t>(st.st_size) <= kMaxFileSize;
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            out.append(buf, static_cast<std::size_t>(n));
            ok = out.size() <= kMaxFileSize;  // the file may grow while we read
        }
    }
    ::close(fd);
    return ok;
}

// Walks from lead byte to lead byte. The lead byte gives the length: E5 9C B0 starts with E5, so i
// moves on by 3, while a stray 80 gets length 0 and fails.
bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = b < 0x80                   ? 1
                          : (b >= 0xC2 && b <= 0xDF) ? 2
                          : (b >= 0xE0 && b <= 0xEF) ? 3
                          : (b >= 0xF0 && b <= 0xF4) ? 4
                                                     : 0;
        // The length test comes before the inner loop, which would otherwise read past the end on
        // a sequence cut short.
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

// Empty parts are kept, so "a\t\tb" gives "a", "" and "b", and an empty text gives one empty part.
// The parts are views into s and must not outlive its text.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = s.find(sep);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

// The module splits pick lists at "\" and at blanks outside double quotes: a code may hold
// none of these.
bool validCode(std::string_view code) {
    if (code.empty()) return false;
    for (const char c : code) {
        const auto u = static_cast<unsigned char>(c);
        // Compared as unsigned, because the bytes of Chinese characters would be negative as
        // signed char and fall under 0x20.
        if (u <= 0x20 || u == 0x7F || c == '\\' || c == '"') return false;
    }
    return code.find("\u3000") == std::string_view::npos;  // ideographic space
}

bool validStandard(std::string_view s) {
    // The sign is tested by hand: "-0" would parse to a value that still passes v >= 0.
    if (s.empty() || s.front() == '-' || s.front() == '+') return false;
    double v = 0;
    // The fixed format stops at an exponent, so "1e3" leaves r.ptr at the "e" and fails the end
    // test.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && v >= 0;
}

// The area codes joined with "\", or false when the text is not a toll data file.
bool parse(std::string_view text, std::string& codes) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (!validUtf8(text)) return false;
    // Holds views into text, which the caller keeps alive during the call.
    std::set<std::string_view> seen;
    int line = 0;  // meaningful lines so far
    for (std::string_view l : split(text, '\n')) {
        if (l.ends_with('\r')) l.remove_suffix(1);
        if (l.empty() || l.starts_with('#')) continue;
        ++line;
        if (line == 1) {
            if (l != kMarker) return false;
            continue;
        }
        if (line == 2) {
            if (l != kHeader) return false;
            continue;
        }
        const auto f = split(l, '\t');
        // Code, region class, standard, unit; the remark may be left out.
        if (f.size() < 4 || f.size() > 5) return false;
        if (!validCode(f[0]) || f[1].empty() || !validStandard(f[2]) || f[3].empty()) {
            return false;
        }
        // A repeated code refuses the whole file, not just its second row.
        if (!seen.insert(f[0]).second) return false;
        if (!codes.empty()) codes += '\\';
        codes += f[0];
    }
    // Marker and header are both required; a file with these and no rows is valid and gives an
    // empty list.
    return line >= 2;
}

}  // namespace

// Returns the length of the list in bytes without the terminator, or -1 on failure. A null buffer
// asks for the length alone: "A1\B2" gives 5, so the second call needs room for 6.
extern "C" __attribute__((visibility("default"))) std::int32_t GetAreaCodes(char* buffer,
                                                                            std::int32_t bufferSize,
                                                                            const char* path) {
    if (buffer != nullptr && bufferSize > 0) buffer[0] = '\0';
    try {
        std::string text;
        std::string codes;
        if (path == nullptr || !readFile(path, text) || !parse(text, codes)) return -1;
        // The codes are pieces of a text of at most kMaxFileSize bytes, so the length fits.
        const auto length = static_cast<std::int32_t>(codes.size());
        // A buffer that is too small gets no partial list: it stays the empty string set above,
        // and the returned length tells the caller what is needed.
        if (buffer != nullptr && bufferSize > length) {
            std::memcpy(buffer, codes.data(), codes.size());
            buffer[codes.size()] = '\0';
        }
        return length;
    } catch (...) {
        // Exceptions such as a failed allocation must not cross the C interface.
        return -1;
    }
}
