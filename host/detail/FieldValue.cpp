/*
 * Converts field values between text, integer and float, compares field names without regard to
 * ASCII case, and checks text for valid UTF-8. The conversions report no error: what does not fit
 * becomes 0 or empty text, so a caller that must tell a bad number from a real 0 has to check
 * before converting. FieldAs picks the conversion by the field's type, and FindField rests on
 * SameName.
 */
#include "host/detail/FieldValue.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "host/HostError.h"

namespace hostdetail {

std::string FieldToText(const TFieldValue& value) {
    if (auto* t = std::get_if<std::string>(&value)) return *t;
    if (auto* i = std::get_if<int64_t>(&value)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&value)) {
        char buffer[40];
        // Fifteen digits print 0.1 as "0.1", where seventeen would give 0.10000000000000001; a
        // double that needs more than fifteen does not come back exactly.
        std::snprintf(buffer, sizeof buffer, "%.15g", *d);
        return buffer;
    }
    return {};
}

int64_t FieldToInt(const TFieldValue& value) {
    if (auto* i = std::get_if<int64_t>(&value)) return *i;
    if (auto* d = std::get_if<double>(&value)) {
        // The cast is undefined outside the range of int64_t, which ends near 9.223e18, so NaN,
        // infinities and anything past 9.2e18 give 0. Below that the fraction is cut: -2.7 becomes
        // -2.
        if (!std::isfinite(*d) || std::fabs(*d) > 9.2e18) return 0;
        return static_cast<int64_t>(*d);
    }
    if (auto* t = std::get_if<std::string>(&value)) {
        const char* begin = t->c_str();
        char* end = nullptr;
        errno = 0;
        long long n = std::strtoll(begin, &end, 10);
        // The number has to reach the end of the text: "12" gives 12, but "12x" gives 0, as does a
        // number out of range.
        if (end == begin || *end != '\0' || errno == ERANGE) return 0;
        return n;
    }
    return 0;
}

double FieldToFloat(const TFieldValue& value) {
    if (auto* d = std::get_if<double>(&value)) return *d;
    if (auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
    if (auto* t = std::get_if<std::string>(&value)) {
        const char* begin = t->c_str();
        char* end = nullptr;
        double d = std::strtod(begin, &end);
        if (end == begin || *end != '\0') return 0;
        return d;
    }
    return 0;
}

TFieldValue FieldAs(const TFieldValue& value, TFieldType type) {
    switch (type) {
        case TFieldType::Integer:
            return FieldToInt(value);
        case TFieldType::Float:
            return FieldToFloat(value);
        case TFieldType::Text:
        case TFieldType::Blob:
            return FieldToText(value);
    }
    return {};
}

std::string FoldCase(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool SameName(const std::string& a, const std::string& b) {
    // Folding ASCII letters never changes a length, so names of different sizes cannot match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

int FindField(const std::vector<TFieldDef>& fields, const std::string& name) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (SameName(fields[i].Name, name)) return static_cast<int>(i);
    return -1;
}

}  // namespace hostdetail

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p++;
        if (lead < 0x80) continue;
        int more = 0;
        uint32_t cp = 0, least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1, cp = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2, cp = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3, cp = lead & 0x07, least = 0x10000;
        } else {
            return false;  // a continuation byte first, or a lead no valid text has
        }
        // Checked before the loop, which would otherwise read past the end of a text cut inside a
        // character.
        if (end - p < more) return false;
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E4 BD A0 goes from 0x4 to 0x13D to 0x4F60.
            cp = cp << 6 | (p[i] & 0x3F);
        }
        p += more;
        // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates (ED A0 80 is
        // 0xD800) and values past Unicode's end (F4 90 80 80 is 0x110000).
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    }
    return true;
}

std::string NotUtf8Message(const std::string& record, const std::string& field) {
    return "the " + field + " of " + record +
           " is not valid UTF-8 text and is refused; nothing was written";
}
