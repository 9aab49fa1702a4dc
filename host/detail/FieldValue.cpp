/*
 * Converts field values between text, integer and float, and finds fields by name regardless of
 * ASCII letter case. Content that does not fit raises no error but falls back to 0, and an empty
 * value gives empty text or 0.
 */
#include "host/detail/FieldValue.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace hostdetail {

std::string FieldToText(const TFieldValue& value) {
    if (auto* t = std::get_if<std::string>(&value)) return *t;
    if (auto* i = std::get_if<int64_t>(&value)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&value)) {
        char buffer[40];
        // Fifteen significant digits hide binary rounding: 0.1 gives "0.1" and 2.0 gives "2".
        std::snprintf(buffer, sizeof buffer, "%.15g", *d);
        return buffer;
    }
    return {};
}

int64_t FieldToInt(const TFieldValue& value) {
    if (auto* i = std::get_if<int64_t>(&value)) return *i;
    if (auto* d = std::get_if<double>(&value)) {
        // Casting a double beyond the int64_t range is undefined, so the limit lies just below
        // 2^63. Within it the fraction is cut off: -2.7 gives -2.
        if (!std::isfinite(*d) || std::fabs(*d) > 9.2e18) return 0;
        return static_cast<int64_t>(*d);
    }
    if (auto* t = std::get_if<std::string>(&value)) {
        const char* begin = t->c_str();
        char* end = nullptr;
        // strtoll leaves errno alone on success, so an old ERANGE would be mistaken for a new one.
        errno = 0;
        long long n = std::strtoll(begin, &end, 10);
        // The whole text must be a number: "", "12a" and "12 " give 0, while " 12" gives 12.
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
        // As in FieldToInt, trailing characters spoil the number: "1.5x" gives 0.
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
    // Only the bytes A to Z change, so the locale plays no part and UTF-8 sequences stay whole.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool SameName(const std::string& a, const std::string& b) {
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
    // With duplicate names the first field wins.
    for (size_t i = 0; i < fields.size(); ++i)
        if (SameName(fields[i].Name, name)) return static_cast<int>(i);
    return -1;
}

}  // namespace hostdetail
