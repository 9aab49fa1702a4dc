/*
 * Walks the text once, byte by byte, and returns the first fault met, or nothing. Outside strings
 * a stack of levels follows the open objects and arrays; at each quote control passes to Scan,
 * which reads the whole string and leaves in End the place to go on from. In an object that awaits
 * a key, the text read is checked against the keys already seen there.
 */
#include "app/JsonScan.h"

#include <set>
#include <vector>

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of "\uXXXX" at i, or -1.
long codeUnitAt(const std::string& json, size_t i) {
    // The length test comes first, so the indexing behind it stays inside the text.
    if (i + 6 > json.size() || json[i] != '\\' || json[i + 1] != 'u') return -1;
    long unit = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
        const int digit = hexValue(json[k]);
        if (digit < 0) return -1;
        // Four hex digits build the value from the left: "0041" gives 0, 0, 4, then 4 * 16 + 1 =
        // 65.
        unit = unit * 16 + digit;
    }
    return unit;
}

struct Scan {
    const std::string& Json;
    size_t End = 0;  // just behind the string read last
    std::string Fault;

    // Reads the string that starts at the quote at start; its escapes stand for themselves
    // (enough to tell keys apart). False with Fault set on a NUL or a lone surrogate.
    bool string(size_t start, std::string& text) {
        size_t i = start + 1;
        while (i < Json.size() && Json[i] != '"') {
            if (Json[i] == '\0') return fail(i, "a NUL character in a text");
            if (Json[i] != '\\') {
                text += Json[i++];
                continue;
            }
            const long unit = codeUnitAt(Json, i);
            if (unit < 0) {
                text.append(Json, i, 2);
                i += 2;
                continue;
            }
            if (unit == 0) return fail(i, "a NUL character (\\u0000) in a text");
            // A low surrogate is met here only without its high half, because a valid pair is
            // consumed whole below.
            if (unit >= 0xDC00 && unit <= 0xDFFF) return fail(i, "a lone low surrogate");
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const long low = codeUnitAt(Json, i + 6);
                if (low < 0xDC00 || low > 0xDFFF) return fail(i, "a lone high surrogate");
                text.append(Json, i, 12);
                i += 12;
                continue;
            }
            text.append(Json, i, 6);
            i += 6;
        }
        // For an unterminated string this lies past the end of the text, which ends the caller's
        // loop without a fault.
        End = i + 1;
        return true;
    }

    bool fail(size_t offset, const std::string& what) {
        Fault = "offset " + std::to_string(offset) + ": " + what;
        return false;
    }
};

struct Level {
    bool Object;
    bool ExpectKey;
    std::set<std::string> Keys;
};

}  // namespace

std::optional<std::string> FindJsonFault(const std::string& json) {
    Scan scan{json, 0, {}};
    std::vector<Level> levels;
    size_t i = 0;
    while (i < json.size()) {
        const char c = json[i];
        if (c == '"') {
            std::string text;
            if (!scan.string(i, text)) return scan.Fault;
            if (!levels.empty() && levels.back().Object && levels.back().ExpectKey) {
                // In {"a":1,"a":2} the comma sets ExpectKey again and the second insert fails,
                // giving offset 7. A nested object has its own set, so it may repeat a key of the
                // outer one.
                if (!levels.back().Keys.insert(text).second)
                    return "offset " + std::to_string(i) + ": the key \"" + text +
                           "\" is given twice in one object";
                levels.back().ExpectKey = false;
            }
            i = scan.End;
            continue;
        }
        if (c == '{' || c == '[') {
            levels.push_back({c == '{', c == '{', {}});
        } else if ((c == '}' || c == ']') && !levels.empty()) {
            levels.pop_back();
        } else if (c == ',' && !levels.empty() && levels.back().Object) {
            levels.back().ExpectKey = true;
        } else if (c == '\0') {
            return "offset " + std::to_string(i) + ": a NUL character";
        }
        ++i;
    }
    return std::nullopt;
}
