#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/Variant.h"

// Small stateless helpers shared by the module. Texts are UTF-8; where a length in bytes of the
// double-byte code page matters, an ASCII character counts one byte and any other character two.

// The amount (yuan) in Chinese capital numerals, rounded to whole fen with halves away from
// zero: 1234.56 gives "壹仟贰佰叁拾肆元伍角陆分", 0 gives "零元整", a negative amount gets "负"
// in front. An amount that rounds to zero fen gives "零元整" whatever its sign. The numerals have
// no unit above 万亿, so amounts of 10^13 yuan and more, infinities and NaN give the empty text.
std::string AmountToCapitals(double amount);

// The value rounded to `digits` decimals (0 to 6; anything else means 6). 5E-11 is added first,
// so halves of positive values round up: (2, 1.005) gives 1.01, (0, -2.5) gives -2. A value too
// large to scale is rounded to a whole number instead, or returned as it is when even that fails.
double RoundToDigits(int digits, double value);

// The text cut to `maxBytes` bytes with `suffix` appended, unless it fits already. A character is
// never split: when byte `maxBytes` is the second half of a character, that character is kept
// too, so the kept part may be one byte longer than `maxBytes`; when that keeps the whole text,
// the text comes back without suffix.
std::string TruncateBytes(std::string_view text, std::string_view suffix, int maxBytes);

// A cell value as a 32-bit integer: its text read as a decimal integer, 0 for nothing, an empty
// text or anything that is not an integer ("12.5" gives 0).
int32_t VariantToInt(const TVariant& value);

// A cell value as text: nothing gives the empty text, numbers their general form (FloatToStr),
// Booleans "True" or "False".
std::string VariantToStr(const TVariant& value);

// Every occurrence of `oldText` replaced by `newText`: case-sensitive, left to right, not
// overlapping, never matching inside a character. An empty `oldText` changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText);

// The general float-to-text conversion for numbers in items: shortest form with at most 15
// significant digits, '.' as decimal separator, no grouping (1234567.89 / 10000 gives
// "123.456789"). Values with more than 15 digits before the point or below 0.00001 use the
// exponent form ("1E20", "1.5E-6"); infinities and NaN give "INF", "-INF" and "NAN".
std::string FloatToStr(double value);

// The text as a number, or `defaultValue` when it is not one. Blanks at both ends are ignored;
// a sign, a decimal point and an exponent are accepted; grouping, "INF", "NAN" and values
// beyond the range of a double ("1e400", "1e-400") give the default.
double StrToFloatDef(std::string_view text, double defaultValue);

// The text as a decimal 32-bit integer (blanks at both ends ignored, optional sign), or
// `defaultValue` when it is not one or does not fit.
int32_t StrToIntDef(std::string_view text, int32_t defaultValue);

// The value with a fixed number of decimals for the patterns "0", "0.0", "0.00", "0.000", …:
// rounded half away from zero at 15 significant digits, no grouping, no negative zero
// (1234.5 with "0.00" gives "1234.50"). Any other pattern gives the general form (FloatToStr).
std::string FormatFloat(std::string_view pattern, double value);

// The text without spaces and control characters at both ends.
std::string Trim(std::string_view text);

// The text with the ASCII letters a-z in upper case; every other byte is kept.
std::string UpperCase(std::string_view text);

// The date in the items' form 'YYYY"年"MM"月"DD"日"': 1 August 2009 gives "2009年08月01日".
// Dates outside the years 1 to 9999, or that do not exist, give the empty text.
std::string FormatItemDate(std::chrono::year_month_day date);

// The same for a value of the framework's date-time scale: days since 30 December 1899, with
// the time of day as the fraction (0 gives "1899年12月30日").
std::string FormatItemDate(double dateTime);

// Today's local date in the items' form.
std::string TodayItemDate();
