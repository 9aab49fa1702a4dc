/*
 * Turns amounts, numbers, cell values, dates and texts into the forms items show, and parses such
 * texts back, keeping no state between calls. Number output runs through toDecimal, which reduces
 * a double to at most 15 significant digits; FloatToStr and fixedText then lay those digits out as
 * general or fixed text. Cell values become text in VariantToStr, and VariantToInt parses that
 * text again. TruncateBytes and ReplaceAll step through UTF-8 with charLength, so they work on
 * whole characters, and AmountToCapitals depends on the exact order of its ReplaceAll calls.
 */
#include "shared/AppFuncs.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace {

// Indexed by the digit's value, so kDigits[7] is 柒.
constexpr std::array<std::string_view, 10> kDigits = {"零", "壹", "贰", "叁", "肆",
                                                      "伍", "陆", "柒", "捌", "玖"};
// Unit of the k-th digit from the right: fen, jiao, yuan, then powers of ten up to 10^12 yuan.
constexpr std::array<std::string_view, 15> kPositions = {
    "分", "角", "元", "拾", "佰", "仟", "万", "拾", "佰", "仟", "亿", "拾", "佰", "仟", "万"};

// UTF-8 continuation bytes have the bit form 10xxxxxx: 0xBB masked with 0xC0 gives 0x80.
bool isContinuationByte(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length in bytes of the UTF-8 character starting at `pos`. Broken sequences never take more
// bytes than really continue them, and a stray byte is a character of its own.
size_t charLength(std::string_view text, size_t pos) {
    // Where char is signed, bytes from 0x80 up would be negative and miss every comparison below.
    const auto lead = static_cast<unsigned char>(text[pos]);
    size_t expected = 1;
    // Lead bytes 0xF8 to 0xFF fall into the next branch and count as one byte; stray continuation
    // bytes (0x80 to 0xBF) reach no branch and keep 1.
    if (lead >= 0xF0 && lead <= 0xF7)
        expected = 4;
    else if (lead >= 0xE0)
        expected = (lead <= 0xEF) ? 3 : 1;
    else if (lead >= 0xC0)
        expected = 2;
    size_t len = 1;
    // Stops at the end of the text or the first byte that does not continue: E4 BD 41 gives 2, and
    // the 'A' starts a character of its own.
    while (len < expected && pos + len < text.size() &&
           isContinuationByte(static_cast<unsigned char>(text[pos + len])))
        ++len;
    return len;
}

// Without the unsigned cast, the bytes of Chinese characters could be negative and be trimmed as
// blanks.
bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// The result is a view into `text` and must not outlive it. A text of nothing but blanks gives an
// empty view.
std::string_view trimmed(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// A finite non-zero magnitude as 15 significant digits without trailing zeros, with the power
// of ten of the first digit: 123.456789 gives "123456789" and 2.
struct Decimal {
    // digits[i] stands for the power of ten exponent - i.
    std::string digits;
    int exponent = 0;
};

// `magnitude` must be finite and above zero: a minus sign would end up among the digits. Both
// callers deal with zero, infinities and NaN first and pass the absolute value.
Decimal toDecimal(double magnitude) {
    char buf[40];
    // 14 decimals plus the leading digit make 15 significant digits, which drops binary noise: 0.1
    // + 0.2 gives "3" and -1. The longest result has 21 characters, so the buffer cannot run out.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
    const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    const size_t e = text.find('e');
    Decimal d;
    d.digits.reserve(15);
    for (char c : text.substr(0, e))
        if (c != '.') d.digits += c;
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    const std::string_view exp = text.substr(e + 1);
    // from_chars accepts a minus sign but no plus sign, so the '+' of "e+02" has to be skipped.
    std::from_chars(exp.data() + (exp[0] == '+' ? 1 : 0), exp.data() + exp.size(), d.exponent);
    return d;
}

std::string nonFiniteText(double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// Fixed form with exactly `decimals` decimals, rounded half away from zero on the digits.
std::string fixedText(double value, int decimals) {
    if (!std::isfinite(value)) return nonFiniteText(value);
    std::string digits;
    int exponent = 0;
    if (value != 0) {
        Decimal d = toDecimal(std::fabs(value));
        digits = std::move(d.digits);
        exponent = d.exponent;
        // 123.456789 with 2 decimals has exponent 2 and keeps 5 digits: "12345" is followed by a
        // 6, so the result is 123.46.
        const int keep = exponent + 1 + decimals;  // significant digits left after rounding
        // The first digit lies beyond the rounding digit, so nothing is left: 0.001 with 1 decimal
        // gives keep = -1. With keep = 0 the first digit still decides: 0.006 with 2 decimals
        // becomes 0.01.
        if (keep < 0) {
            digits.clear();
        } else if (keep < static_cast<int>(digits.size())) {
            // Rounding looks at the decimal digits, not the binary value: 1.005 is stored slightly
            // below a half, yet its digits "1005" give 1.01.
            const bool up = digits[static_cast<size_t>(keep)] >= '5';
            digits.resize(static_cast<size_t>(keep));
            if (up) {
                int i = keep - 1;
                // Carries through nines. When all kept digits were nines, a new leading 1 moves
                // the first digit up one power: 9.996 with 2 decimals goes from "999" to "1000"
                // with exponent 1, giving 10.00.
                while (i >= 0 && digits[static_cast<size_t>(i)] == '9')
                    digits[static_cast<size_t>(i--)] = '0';
                if (i >= 0) {
                    ++digits[static_cast<size_t>(i)];
                } else {
                    digits.insert(digits.begin(), '1');
                    ++exponent;
                }
            }
        }
    }
    // Also true when no digit is left, so -0.001 with 2 decimals gives "0.00" without a sign.
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    // Digit at power of ten p, '0' outside the kept digits.
    auto digitAt = [&](int p) {
        const int index = exponent - p;
        return (index >= 0 && index < static_cast<int>(digits.size()))
                   ? digits[static_cast<size_t>(index)]
                   : '0';
    };
    std::string out;
    if (value < 0 && !zero) out += '-';
    // Starting at the units or higher gives values below one their leading zero.
    for (int p = std::max(exponent, 0); p >= 0; --p) out += digitAt(p);
    if (decimals > 0) {
        out += '.';
        for (int p = -1; p >= -decimals; --p) out += digitAt(p);
    }
    return out;
}

// Decimals asked for by a pattern "0", "0.0", "0.00", …; -1 for any other pattern.
int patternDecimals(std::string_view pattern) {
    if (pattern == "0") return 0;
    // "0." has no zero after the point and counts as another pattern.
    if (pattern.size() < 3 || pattern.substr(0, 2) != "0.") return -1;
    for (char c : pattern.substr(2))
        if (c != '0') return -1;
    return static_cast<int>(pattern.size()) - 2;
}

// The upper bound is exclusive: 2^63 itself is one more than an int64_t can hold.
bool fitsInt64(long double x) {
    return x >= -9223372036854775808.0L && x < 9223372036854775808.0L;  // false for NaN
}

}  // namespace

// Every digit is first written with its unit, zeros included; the replacements then collapse the
// zeros. 1005 yuan starts as 壹仟零佰零拾伍元零角零分 and ends as 壹仟零伍元整.
std::string AmountToCapitals(double amount) {
    if (!std::isfinite(amount)) return {};
    long double x = amount;
    const bool negative = x < 0;
    if (negative) x = -x;
    // Extended precision keeps the fen of amounts such as 0.005 from falling just below a half.
    const long double fen = std::roundl(x * 100.0L);
    // 10^15 fen has 16 digits, one more than kPositions has units, so this check also keeps the
    // index below in range.
    if (fen >= 1e15L) return {};

    char buf[20];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(fen));
    const std::string_view s(buf, static_cast<size_t>(res.ptr - buf));

    std::string r;
    // A sign only for an amount that is still there after rounding.
    if (negative && fen != 0) r = "负";
    for (size_t i = 0; i < s.size(); ++i) {
        r += kDigits[static_cast<size_t>(s[i] - '0')];
        r += kPositions[s.size() - 1 - i];
    }
    r = ReplaceAll(r, "零仟", "零");
    r = ReplaceAll(r, "零佰", "零");
    r = ReplaceAll(r, "零拾", "零");
    r = ReplaceAll(r, "零角", "零");
    r = ReplaceAll(r, "零分", "整");
    // ReplaceAll does not look at its own output again, so one pass only halves a run of zeros.
    // Runs have at most four (up to the next 万, 亿 or 元), which two passes bring to one.
    r = ReplaceAll(r, "零零", "零");
    r = ReplaceAll(r, "零零", "零");
    // 亿, 万 and 元 must survive a zero in their own place, so here the zero goes and the unit stays:
    // 壹拾零万 becomes 壹拾万. This needs the runs of zeros to be single already.
    r = ReplaceAll(r, "零亿", "亿");
    r = ReplaceAll(r, "零万", "万");
    r = ReplaceAll(r, "零元", "元");
    // Zero fen is the single digit "0", written 零分 and replaced by 整 above.
    if (r == "整") return "零元整";
    // 亿万 is what remains when all four digits of the 万 group are zero. 100005000 yuan reaches this
    // point as 壹亿万伍仟元零整 and ends as 壹亿零伍仟元整.
    r = ReplaceAll(r, "亿万", "亿零");
    return ReplaceAll(r, "零整", "整");
}

double RoundToDigits(int digits, double value) {
    // Lifts halves that binary storage puts just below: 1.005 times 100 would round to 100, with
    // the addition it is 100.500000005 and rounds to 101.
    const double v = static_cast<double>(static_cast<long double>(value) + 5E-11L);
    if (digits < 0 || digits > 6) digits = 6;
    if (digits > 0) {
        long double scale = 1;
        for (int i = 0; i < digits; ++i) scale *= 10;
        const long double scaled = std::nearbyintl(static_cast<long double>(v) * scale);
        // Adding 0.0 turns a negative zero into a plain one. When the scaled value does not fit,
        // as with 1E13 and 6 digits, the whole-number rounding below takes over.
        if (fitsInt64(scaled)) return static_cast<double>(scaled / scale + 0.0L);
    }
    const long double whole = std::nearbyintl(static_cast<long double>(v));
    if (fitsInt64(whole)) return static_cast<double>(whole + 0.0L);
    return v;
}

std::string TruncateBytes(std::string_view text, std::string_view suffix, int maxBytes) {
    // Keep every character that starts before byte maxBytes of the double-byte form.
    size_t width = 0;
    // `keep` counts UTF-8 bytes, `width` double-byte ones. "AB中文" with maxBytes 3 keeps 中, which
    // starts at width 2: keep is 5 and the total width 6.
    size_t keep = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t len = charLength(text, pos);
        // The signed comparison makes a negative maxBytes keep nothing; a non-empty text then
        // gives the suffix alone.
        if (static_cast<long long>(width) < maxBytes) keep = pos + len;
        width += (len == 1 && static_cast<unsigned char>(text[pos]) < 0x80) ? 1 : 2;
        pos += len;
    }
    // Also unchanged when the one extra byte for a whole character keeps everything: a suffix
    // would mark a cut that did not happen.
    if ((maxBytes >= 0 && static_cast<size_t>(maxBytes) >= width) || keep == text.size())
        return std::string(text);
    std::string out(text.substr(0, keep));
    out += suffix;
    return out;
}

// Going through the text means a float 3.0 gives 3, while Booleans and integers beyond 32 bits
// give 0.
int32_t VariantToInt(const TVariant& value) {
    return StrToIntDef(VariantToStr(value), 0);
}

std::string VariantToStr(const TVariant& value) {
    // std::visit needs a matching overload for each alternative of TVariant, so a new alternative
    // needs one here too.
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return FloatToStr(v); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
    };
    return std::visit(Visitor{}, value);
}

std::string ReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText) {
    // An empty text is found at every position, and the loop below would never advance.
    if (oldText.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t from = 0;  // start of the text not yet copied
    size_t pos = 0;   // always at the start of a character
    while (true) {
        const size_t hit = text.find(oldText, pos);
        if (hit == std::string_view::npos) break;
        while (pos < hit) pos += charLength(text, pos);
        // Nothing has been copied yet and `from` is unchanged; the search goes on at the next
        // character.
        if (pos != hit) continue;  // the hit starts inside a character
        out.append(text.substr(from, hit - from));
        out.append(newText);
        from = pos = hit + oldText.size();
    }
    out.append(text.substr(from));
    return out;
}

std::string FloatToStr(double value) {
    if (!std::isfinite(value)) return nonFiniteText(value);
    // Also covers negative zero, and keeps zero away from toDecimal.
    if (value == 0) return "0";
    const Decimal d = toDecimal(std::fabs(value));
    std::string out = value < 0 ? "-" : "";
    const int count = static_cast<int>(d.digits.size());
    // 0.00001 has exponent -5 and is still written out; 0.000009 has -6 and becomes "9E-6".
    if (d.exponent >= 15 || d.exponent < -5) {
        out += d.digits[0];
        if (count > 1) {
            out += '.';
            out.append(d.digits, 1);
        }
        out += 'E';
        out += std::to_string(d.exponent);
    } else if (d.exponent < 0) {
        out += "0.";
        // 0.00123 has digits "123" and exponent -3, so two zeros go between the point and the
        // digits.
        out.append(static_cast<size_t>(-d.exponent - 1), '0');
        out += d.digits;
    } else {
        const int intDigits = d.exponent + 1;
        // 1200 has digits "12" and four places before the point, so two zeros are added; 12.5 has
        // fewer places than digits and is split after "12".
        if (count <= intDigits) {
            out += d.digits;
            out.append(static_cast<size_t>(intDigits - count), '0');
        } else {
            out.append(d.digits, 0, static_cast<size_t>(intDigits));
            out += '.';
            out.append(d.digits, static_cast<size_t>(intDigits));
        }
    }
    return out;
}

double StrToFloatDef(std::string_view text, double defaultValue) {
    const std::string_view t = trimmed(text);
    size_t i = 0;
    const bool minus = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // The number starts behind the sign because from_chars rejects a '+'; the minus is applied at
    // the end.
    const size_t numberStart = i;
    size_t mantissaDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++mantissaDigits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++mantissaDigits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
    if (mantissaDigits == 0) return defaultValue;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return defaultValue;
    }
    if (i != t.size()) return defaultValue;

    // The syntax is checked above; from_chars only has to give the nearest value.
    const std::string_view number = t.substr(numberStart);
    double result = 0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), result);
    if (res.ec != std::errc() || res.ptr != number.data() + number.size()) return defaultValue;
    return minus ? -result : result;
}

int32_t StrToIntDef(std::string_view text, int32_t defaultValue) {
    std::string_view t = trimmed(text);
    if (!t.empty() && t[0] == '+') {
        t.remove_prefix(1);
        // Once the '+' is gone, from_chars would read "+-5" as -5.
        if (!t.empty() && t[0] == '-') return defaultValue;
    }
    int32_t result = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), result);
    // The whole text must be used up: "12.5" stops at the point and gives the default, as do an
    // empty text and a value out of range.
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return defaultValue;
    return result;
}

std::string FormatFloat(std::string_view pattern, double value) {
    const int decimals = patternDecimals(pattern);
    return decimals < 0 ? FloatToStr(value) : fixedText(value, decimals);
}

std::string Trim(std::string_view text) {
    return std::string(trimmed(text));
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string FormatItemDate(std::chrono::year_month_day date) {
    const int year = static_cast<int>(date.year());
    // The year limits keep the "%04d" field at exactly four digits.
    if (!date.ok() || year < 1 || year > 9999) return {};
    char buf[40];
    const int month = static_cast<int>(static_cast<unsigned>(date.month()));
    const int day = static_cast<int>(static_cast<unsigned>(date.day()));
    const int n = std::snprintf(buf, sizeof buf, "%04d年%02d月%02d日", year, month, day);
    return std::string(buf, static_cast<size_t>(n));
}

std::string FormatItemDate(double dateTime) {
    // Beyond these bounds no day of the years 1 to 9999 is left anyway.
    if (!(dateTime > -1e7 && dateTime < 1e7)) return {};
    using namespace std::chrono;
    const sys_days epoch = sys_days(1899y / December / 30);
    // The fraction is the time of day on either side of zero, so the day is cut towards zero:
    // -1.25 is 29 December 1899, where rounding down would give the 28th. The bounds above also
    // turn NaN away, which keeps the cast defined.
    const auto day = static_cast<int>(std::trunc(dateTime));
    return FormatItemDate(year_month_day(epoch + days(day)));
}

std::string TodayItemDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    return FormatItemDate(
        std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                    std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                    std::chrono::day{static_cast<unsigned>(local.tm_mday)}});
}
