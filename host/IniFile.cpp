/*
 * Reads a whole INI file into memory when constructed and answers lookups from that copy. The text
 * is brought to UTF-8, cut into lines and stored under folded section names, while keys keep their
 * spelling and order. Lookups fold the names they are given in the same way, and ReadInteger
 * parses what ReadString finds. A missing file, section or key leads to the default or an empty
 * list, not to an error.
 */
#include "host/IniFile.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

bool ValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the first byte tell how many bytes follow: 0xE4 >> 4 is 14, so two. The
        // 9 marks a byte that cannot start a character, such as 0x80.
        size_t extra = c < 0x80         ? 0
                       : (c >> 5) == 6  ? 1
                       : (c >> 4) == 14 ? 2
                       : (c >> 3) == 30 ? 3
                                        : 9;
        // 0xC0 and 0xC1 could only start an overlong form of an ASCII character.
        if (extra == 9 || (extra == 1 && c < 0xC2)) return false;
        // A character cut off by the end of the text fails here, before the loop below would read
        // past it.
        if (extra && i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += extra + 1;
    }
    return true;
}

// GBK (as GB18030, its superset) to UTF-8; undecodable bytes are dropped.
std::string FromGbk(const std::string& s) {
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    // Without a converter the bytes go back unchanged.
    if (cd == reinterpret_cast<iconv_t>(-1)) return s;
    std::string out;
    std::string in = s;
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (rc == static_cast<size_t>(-1)) {
            // E2BIG only means that the buffer is full. iconv has already moved inPtr and inLeft
            // on, so the next round continues with an empty buffer.
            if (errno == E2BIG) continue;
            // An invalid or cut-off sequence: skip one byte and go on.
            ++inPtr;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

// Dropping '\r' also removes what a Windows line end leaves after the split at '\n'.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

}  // namespace

// Only ASCII letters change, so the bytes of longer UTF-8 characters stay whole and the locale
// plays no part.
std::string TIniFile::Fold(const std::string& text) {
    std::string out = Trim(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

TIniFile::TIniFile(const std::string& path) {
    std::string name = path;
    for (char& c : name)
        if (c == '\\') c = '/';
    std::ifstream file(name, std::ios::binary);
    if (!file) return;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return;
    IsLoaded = true;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    else if (!ValidUtf8(text))
        text = FromGbk(text);

    // Stays null until the first section header; keys above it are skipped.
    std::vector<std::pair<std::string, std::string>>* section = nullptr;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            // "[Main] note" gives "Main"; without a closing bracket the rest of the line is the
            // title.
            size_t close = line.find(']');
            std::string title =
                line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            // A repeated header finds the same list, so its keys are added to the earlier ones. A
            // header without keys still makes the section exist.
            section = &Sections[Fold(title)];
            continue;
        }
        if (!section) continue;
        // The first '=' divides the line: "a=b=c" gives key "a" and value "b=c".
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        // One matching pair of quotes is removed after trimming, so blanks inside them survive.
        // The size test keeps a lone quote from counting as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        section->emplace_back(key, value);
    }
}

bool TIniFile::SectionExists(const std::string& section) const {
    return Sections.count(Fold(section)) > 0;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    auto found = Sections.find(Fold(section));
    if (found == Sections.end()) return defaultValue;
    const std::string wanted = Fold(key);
    // Among duplicate keys the first in the file wins.
    for (const auto& entry : found->second)
        if (Fold(entry.first) == wanted) return entry.second;
    return defaultValue;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key,
                          int defaultValue) const {
    std::string text = ReadString(section, key, "");
    if (text.empty()) return defaultValue;
    int base = 10;
    std::string digits = text;
    bool negative = false;
    // The sign is taken off before the base is chosen, so "-$10" becomes 16 in base 16 and then
    // -16.
    if (digits[0] == '-' || digits[0] == '+') {
        negative = digits[0] == '-';
        digits.erase(0, 1);
    }
    if (digits.size() > 1 && digits[0] == '$') {
        base = 16;
        digits.erase(0, 1);
    } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.erase(0, 2);
    }
    // strtoll would itself accept blanks or another sign, so "+-5" and "- 5" are turned away here.
    if (digits.empty() || !std::isalnum(static_cast<unsigned char>(digits[0]))) return defaultValue;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(digits.c_str(), &end, base);
    // Anything left over, as in "12ab", makes the whole value invalid.
    if (*end != '\0' || errno == ERANGE) return defaultValue;
    if (negative) value = -value;
    // The range is tested after the sign is applied, so "-2147483648" is accepted and "2147483648"
    // gives the default.
    if (value < INT_MIN || value > INT_MAX) return defaultValue;
    return static_cast<int>(value);
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    auto found = Sections.find(Fold(section));
    if (found == Sections.end()) return keys;
    for (const auto& entry : found->second) keys.push_back(entry.first);
    return keys;
}
