/*
 * Pins the exact results of the number, text, variant and date helpers of shared/AppFuncs.h,
 * mostly as tables of worked examples. For a table, a case struct carries the input and the
 * expected result, an empty fixture makes it a test parameter, a TEST_P body checks one row and
 * INSTANTIATE_TEST_SUITE_P supplies the rows; PrintTo labels them with the help of quoted and
 * number. Plain TESTs cover what a table shows badly, such as NaN and the sign of zero. The
 * helpers do not share one rounding rule or one answer to bad input, so check a change against the
 * table of the function concerned.
 */
#include "shared/AppFuncs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN is unequal even to itself, so it serves as an input here, while the expected side is a text
// or a check with isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct CapitalsCase {
    double amount;
    // Empty for an amount that has no numerals: one that is not finite or reaches 1e13 once
    // rounded to fen. 9999999999999.994 still rounds to .99 and has a text, 9999999999999.996
    // rounds up to 1e13 and has none.
    const char* expected;
};
// A text as a test name shows it: in quotes, with control characters and bytes that are no
// UTF-8 written \xNN, the rest as it is.
std::string quoted(const std::string& text) {
    std::string result = "\"";
    auto hex = [&](unsigned char byte) {
        const char* digits = "0123456789ABCDEF";
        result += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
    };
    // The loop header has no step: a valid sequence moves i on by its length, a bad byte by one,
    // so the bytes after a bad lead are judged on their own.
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte alone gives the length. 0x80 to 0xC1 and 0xF5 upwards start no sequence
        // and get 0, which makes valid false.
        const size_t length = lead < 0x80                   ? 1
                              : lead >= 0xC2 && lead < 0xE0 ? 2
                              : lead >= 0xE0 && lead < 0xF0 ? 3
                              : lead >= 0xF0 && lead < 0xF5 ? 4
                                                            : 0;
        // The end of the text is checked before a following byte is read. In "a\xE5\xB7" the lead
        // E5 asks for three bytes where two are left, so it is written as \xE5, and then B7, which
        // is no lead byte, as \xB7.
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (!valid || lead < 0x20 || lead == 0x7F) {
            hex(lead);
            ++i;
        } else {
            result.append(text, i, length);
            i += length;
        }
    }
    return result + "\"";
}

// A number in a test name: as many digits as tell it from its neighbours.
std::string number(double value) {
    // The longest result, such as -1.7976931348623157e+308, takes 24 characters and the final
    // null, so nothing is cut.
    char text[32];
    // 17 significant digits identify a double: 1.005 appears as 1.0049999999999999, which shows at
    // once that the stored value lies below the half.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The inputs in the test names, not the bytes of the case.
void PrintTo(const CapitalsCase& c, std::ostream* os) {
    *os << number(c.amount);
}

class AmountToCapitalsTest : public testing::TestWithParam<CapitalsCase> {};

TEST_P(AmountToCapitalsTest, WritesCapitalNumerals) {
    EXPECT_EQ(AmountToCapitals(GetParam().amount), GetParam().expected)
        << "amount " << GetParam().amount;
}

// An amount without fen ends in 整, and the yuan part is left out when it is zero, unless the whole
// amount is. In 1001.01 one 零 stands for the empty hundreds and tens and a second one for the
// empty jiao: 壹仟零壹元零壹分. 0.125 is rounded to 13 fen first and gives 壹角叁分.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, AmountToCapitalsTest,
    testing::Values(
        CapitalsCase{0, "零元整"}, CapitalsCase{0.01, "壹分"}, CapitalsCase{0.1, "壹角整"},
        CapitalsCase{0.125, "壹角叁分"}, CapitalsCase{5, "伍元整"},
        CapitalsCase{10.5, "壹拾元伍角整"}, CapitalsCase{101, "壹佰零壹元整"},
        CapitalsCase{100.05, "壹佰元零伍分"}, CapitalsCase{1001.01, "壹仟零壹元零壹分"},
        CapitalsCase{1234.56, "壹仟贰佰叁拾肆元伍角陆分"},
        CapitalsCase{30050.07, "叁万零伍拾元零柒分"}, CapitalsCase{100000, "壹拾万元整"},
        CapitalsCase{60000000.09, "陆仟万元零玖分"}, CapitalsCase{100000000, "壹亿零元整"},
        CapitalsCase{100000001, "壹亿零零壹元整"}, CapitalsCase{100010000, "壹亿零壹万元整"},
        CapitalsCase{110000000, "壹亿壹仟万元整"}, CapitalsCase{1000000000000, "壹万亿零元整"},
        CapitalsCase{9999999999999.99,
                     "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖"
                     "元玖角玖分"},
        CapitalsCase{-12.3, "负壹拾贰元叁角整"}));

// Rounding to fen, signs and the amounts the numerals cannot express.
INSTANTIATE_TEST_SUITE_P(
    Edges, AmountToCapitalsTest,
    testing::Values(CapitalsCase{0.004, "零元整"}, CapitalsCase{0.005, "壹分"},
                    CapitalsCase{0.125, "壹角叁分"},
                    // The doubles nearest 0.015 and 2.675 lie just below the half fen.
                    CapitalsCase{0.015, "壹分"}, CapitalsCase{2.675, "贰元陆角柒分"},
                    CapitalsCase{2.685, "贰元陆角玖分"}, CapitalsCase{-0.0, "零元整"},
                    // Rounds to nothing: no sign in front of "零元整".
                    CapitalsCase{-0.001, "零元整"}, CapitalsCase{-0.004, "零元整"},
                    CapitalsCase{-0.005, "负壹分"},
                    CapitalsCase{-1234.56, "负壹仟贰佰叁拾肆元伍角陆分"},
                    CapitalsCase{9999999999999.994,
                                 "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾"
                                 "玖元玖角玖分"},
                    CapitalsCase{1e13, ""}, CapitalsCase{-1e13, ""},
                    CapitalsCase{9999999999999.996, ""}, CapitalsCase{1e300, ""},
                    CapitalsCase{kInf, ""}, CapitalsCase{-kInf, ""}, CapitalsCase{kNaN, ""}));

// The fields stand in the order of the arguments of RoundToDigits, digits before value. Both
// convert to each other's type, so a swapped row may still compile and test something else.
struct RoundCase {
    int digits;
    double value;
    double expected;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// struct. Without it the test output would show the raw bytes of the case.
void PrintTo(const RoundCase& c, std::ostream* os) {
    *os << number(c.value) << " to " << c.digits << " digits";
}

class RoundToDigitsTest : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundToDigitsTest, Rounds) {
    const RoundCase& c = GetParam();
    // EXPECT_DOUBLE_EQ lets the two sides differ by up to four units in the last place, which
    // leaves room for scaling errors. It also takes -0.0 for 0.0 and never matches NaN, hence the
    // separate tests for these below.
    EXPECT_DOUBLE_EQ(RoundToDigits(c.digits, c.value), c.expected)
        << "digits " << c.digits << ", value " << c.value;
}

// Halves go upwards on the number line: 2.5 gives 3 but -2.5 gives -2, and -1.005 gives -1 at two
// digits. 1.005 and 2.675 are stored slightly below the half and must still go up, whereas
// AmountToCapitals leaves 2.675 at 67 fen.
INSTANTIATE_TEST_SUITE_P(Examples, RoundToDigitsTest,
                         testing::Values(RoundCase{2, 1.005, 1.01}, RoundCase{2, 2.675, 2.68},
                                         RoundCase{2, 0.125, 0.13}, RoundCase{1, 0.05, 0.1},
                                         RoundCase{0, 2.5, 3}, RoundCase{0, 3.5, 4},
                                         RoundCase{0, -2.5, -2}, RoundCase{2, -1.005, -1},
                                         RoundCase{7, 0.1234565, 0.123457}));

// Halves of negative values go towards zero, values a hair below a positive half still round up,
// out-of-range digits mean 6.
INSTANTIATE_TEST_SUITE_P(
    HalvesAndDigits, RoundToDigitsTest,
    testing::Values(RoundCase{0, -3.5, -3}, RoundCase{0, -1.5, -1}, RoundCase{0, 0.49999999996, 1},
                    RoundCase{0, 0.4999999999, 0}, RoundCase{2, 10.0 / 3, 3.33},
                    RoundCase{2, 400, 400}, RoundCase{2, 0, 0}, RoundCase{-1, 0.12345649, 0.123456},
                    RoundCase{-1, 0.1234565, 0.123457}, RoundCase{6, 2.0000005, 2.000001}));

// Values too large to scale: rounded to a whole number, or kept when even that fails.
INSTANTIATE_TEST_SUITE_P(Fallbacks, RoundToDigitsTest,
                         testing::Values(RoundCase{6, 1e15 + 0.25, 1e15}, RoundCase{2, 1e17, 1e17},
                                         RoundCase{0, 1e300, 1e300}, RoundCase{3, -1e300, -1e300}));

TEST(RoundToDigits, FallbackRoundsWholeWhenScaledValueOverflows) {
    // 123456789012345.6 * 10^6 exceeds 64 bits; the whole-number fallback still applies.
    EXPECT_EQ(RoundToDigits(6, 123456789012345.6), 123456789012346.0);
}

TEST(RoundToDigits, NonFiniteValuesComeBackUnchanged) {
    // Exact comparison works for infinities, as an infinity equals itself.
    EXPECT_EQ(RoundToDigits(2, kInf), kInf);
    EXPECT_EQ(RoundToDigits(0, -kInf), -kInf);
    EXPECT_TRUE(std::isnan(RoundToDigits(2, kNaN)));
}

TEST(RoundToDigits, NeverGivesNegativeZero) {
    // -0.0 == 0.0 holds, so only signbit can tell a negative zero from the wanted result. -0.001
    // at two digits and -0.4 at none both round to zero from below.
    EXPECT_FALSE(std::signbit(RoundToDigits(2, -0.001)));
    EXPECT_FALSE(std::signbit(RoundToDigits(0, -0.4)));
}

struct TruncateCase {
    // Held as std::string because rows are built from sums such as k39 + "工程"; a pointer into such
    // a temporary would dangle by the time the test runs.
    std::string text;
    int maxBytes;
    std::string expected;
};
void PrintTo(const TruncateCase& c, std::ostream* os) {
    *os << quoted(c.text) << " to " << c.maxBytes << " bytes";
}

class TruncateBytesTest : public testing::TestWithParam<TruncateCase> {};

TEST_P(TruncateBytesTest, CutsWithoutSplittingCharacters) {
    const TruncateCase& c = GetParam();
    // The suffix comes on top of the limit and is not counted in it: k40 + "x" at 40 yields forty
    // letters and three dots.
    EXPECT_EQ(TruncateBytes(c.text, "...", c.maxBytes), c.expected)
        << "text " << c.text << ", max " << c.maxBytes;
}

// Exactly as long as the limit of 40, so k40 passes unchanged and one more letter is enough to
// force a cut.
const std::string k40(40, 'a');
// 39 ASCII bytes then Chinese characters: byte 40 is the second half of "工".
const std::string k39(39, 'b');

// The limit counts one for an ASCII character and two for any other, not the three bytes 工 takes
// in UTF-8. A character that straddles the limit is kept whole: "a工程" at 2 has used one, 工 reaches
// three, so "a工" stays and 程 goes. The suffix appears only if something was really cut; with a
// limit of 0 or below it is all that remains of a non-empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, TruncateBytesTest,
    testing::Values(TruncateCase{k40, 40, k40}, TruncateCase{k40 + "x", 40, k40 + "..."},
                    TruncateCase{k39 + "工程", 40, k39 + "工..."},
                    // 41 bytes, but keeping the whole last character leaves nothing to cut.
                    TruncateCase{k39 + "工", 40, k39 + "工"},
                    TruncateCase{k40 + "工", 40, k40 + "..."},
                    // 20 Chinese characters are exactly 40 bytes.
                    TruncateCase{"工程名称工程名称工程名称工程名称工程名称", 40,
                                 "工程名称工程名称工程名称工程名称工程名称"},
                    TruncateCase{"工程名称工程名称工程名称工程名称工程名称A", 40,
                                 "工程名称工程名称工程名称工程名称工程名称..."},
                    TruncateCase{"a工程", 2, "a工..."}, TruncateCase{"ab工程", 2, "ab..."},
                    TruncateCase{"工程", 1, "工..."}, TruncateCase{"工程", 0, "..."},
                    TruncateCase{"", 0, ""}, TruncateCase{"abc", -1, "..."},
                    // A four-byte character counts two, like any non-ASCII character.
                    TruncateCase{"😀😀x", 3, "😀😀..."},
                    // Broken UTF-8 is never read past its end and never cut inside a sequence.
                    TruncateCase{"a\xE5\xB7", 1, "a..."},
                    TruncateCase{"\xB7\xB7\xB7", 2, "\xB7..."}));

struct VariantCase {
    TVariant value;
    int32_t expected;
};
void PrintTo(const VariantCase& c, std::ostream* os) {
    // Indexed by value.index(), so the names must follow the order of the alternatives in
    // TVariant. A new alternative needs its name here, or the index runs past the array.
    static const char* const kinds[] = {"empty", "integer", "number", "text", "Boolean"};
    *os << kinds[c.value.index()] << " " << quoted(VariantToStr(c.value));
}

class VariantToIntTest : public testing::TestWithParam<VariantCase> {};

TEST_P(VariantToIntTest, ReadsIntegerOrZero) {
    EXPECT_EQ(VariantToInt(GetParam().value), GetParam().expected)
        << "text " << VariantToStr(GetParam().value);
}

// Zero answers for whatever is no 32-bit integer, so a caller cannot tell "abc" from "0".
// "2147483648" is one above INT32_MAX and gives 0, while "-2147483648" is just in range. A double
// counts only when it is whole: 4.0 gives 4, 4.5 gives 0 and is not rounded. Boolean true is not
// read as 1.
INSTANTIATE_TEST_SUITE_P(
    Cells, VariantToIntTest,
    testing::Values(VariantCase{TVariant{}, 0}, VariantCase{TVariant{"12"}, 12},
                    VariantCase{TVariant{"12.5"}, 0}, VariantCase{TVariant{""}, 0},
                    VariantCase{TVariant{"-7"}, -7}, VariantCase{TVariant{" 6 "}, 6},
                    VariantCase{TVariant{"abc"}, 0}, VariantCase{TVariant{"12abc"}, 0},
                    VariantCase{TVariant{"0x10"}, 0}, VariantCase{TVariant{"2147483648"}, 0},
                    VariantCase{TVariant{"-2147483648"}, INT32_MIN}, VariantCase{TVariant{7}, 7},
                    VariantCase{TVariant{int64_t{1} << 40}, 0}, VariantCase{TVariant{4.0}, 4},
                    VariantCase{TVariant{4.5}, 0}, VariantCase{TVariant{true}, 0}));

TEST(Variant, LiteralsTakeTheExpectedAlternative) {
    // A string literal also converts to bool, and early std::variant rules preferred that
    // conversion. "1" would then be stored as a Boolean, and the text rows above would exercise
    // the wrong branch.
    EXPECT_TRUE(std::holds_alternative<std::string>(TVariant{"1"}));
    EXPECT_TRUE(std::holds_alternative<int64_t>(TVariant{1}));
    EXPECT_TRUE(std::holds_alternative<double>(TVariant{1.5}));
    EXPECT_TRUE(std::holds_alternative<bool>(TVariant{false}));
}

TEST(VariantToStr, GivesTheCellText) {
    EXPECT_EQ(VariantToStr(TVariant{}), "");
    EXPECT_EQ(VariantToStr(TVariant{int64_t{-42}}), "-42");
    // Expects the same text as FloatToStr gives for this quotient further down; the rounding error
    // of the division must not show.
    EXPECT_EQ(VariantToStr(TVariant{1234567.89 / 10000}), "123.456789");
    EXPECT_EQ(VariantToStr(TVariant{"工程"}), "工程");
    EXPECT_EQ(VariantToStr(TVariant{true}), "True");
    EXPECT_EQ(VariantToStr(TVariant{false}), "False");
}

struct ReplaceCase {
    // Four strings filled by position: a row with two of them swapped still compiles.
    std::string text, oldText, newText, expected;
};
void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << quoted(c.text) << ": " << quoted(c.oldText) << " by " << quoted(c.newText);
}

class ReplaceAllTest : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAllTest, ReplacesEveryOccurrence) {
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(ReplaceAll(c.text, c.oldText, c.newText), c.expected);
}

// The search goes on behind the inserted text. "零零零" turns its first pair into one 零, keeps the
// third and ends as "零零", not "零"; in "ab" with "a" by "aa", looking at the insertion again would
// never end. An empty oldText matches nowhere and leaves the text alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAllTest,
    testing::Values(ReplaceCase{"a-b-c", "-", "+", "a+b+c"},
                    // Non-overlapping, left to right, inserted text not looked at again.
                    ReplaceCase{"零零零", "零零", "零", "零零"},
                    ReplaceCase{"aaaa", "aa", "a", "aa"}, ReplaceCase{"ab", "a", "aa", "aab"},
                    ReplaceCase{"Abc abc", "abc", "x", "Abc x"}, ReplaceCase{"abc", "", "x", "abc"},
                    ReplaceCase{"", "a", "x", ""}, ReplaceCase{"abc", "abc", "", ""},
                    ReplaceCase{"<#ZZJ#>元", "<#ZZJ#>", "100", "100元"},
                    // The last two bytes of "元" are no match; the same bytes standing alone are.
                    ReplaceCase{"元", "\x85\x83", "x", "元"},
                    ReplaceCase{"\x85\x83", "\x85\x83", "x", "x"},
                    ReplaceCase{"a元\x85\x83", "\x85\x83", "x", "a元x"}));

struct FloatTextCase {
    double value;
    const char* expected;
};
void PrintTo(const FloatTextCase& c, std::ostream* os) {
    *os << number(c.value);
}

class FloatToStrTest : public testing::TestWithParam<FloatTextCase> {};

TEST_P(FloatToStrTest, WritesGeneralForm) {
    EXPECT_EQ(FloatToStr(GetParam().value), GetParam().expected);
}

// At most 15 significant digits are written, without trailing zeros, so 0.1 + 0.2, stored as
// 0.30000000000000004, reads "0.3". 999999999999999 is the last whole number in plain form, and
// 1e15 already takes an exponent, written without plus sign or padding. Small values stay plain at
// 0.0001 and have an exponent at 1.5e-6.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatToStrTest,
    testing::Values(FloatTextCase{1234567.89 / 10000, "123.456789"},
                    FloatTextCase{2000000 / 10000.0, "200"}, FloatTextCase{0, "0"},
                    FloatTextCase{-0.0, "0"}, FloatTextCase{1234567.89, "1234567.89"},
                    FloatTextCase{-12.5, "-12.5"}, FloatTextCase{0.1 + 0.2, "0.3"},
                    FloatTextCase{1.0 / 3, "0.333333333333333"},
                    FloatTextCase{2.0 / 3, "0.666666666666667"},
                    FloatTextCase{123456789012345, "123456789012345"},
                    FloatTextCase{999999999999999, "999999999999999"}, FloatTextCase{1e15, "1E15"},
                    FloatTextCase{1234567890123456789.0, "1.23456789012346E18"},
                    FloatTextCase{-1.5e20, "-1.5E20"}, FloatTextCase{0.0001, "0.0001"},
                    FloatTextCase{0.000123, "0.000123"}, FloatTextCase{1.5e-6, "1.5E-6"},
                    FloatTextCase{1e-300, "1E-300"}, FloatTextCase{kInf, "INF"},
                    FloatTextCase{-kInf, "-INF"}, FloatTextCase{kNaN, "NAN"}));

TEST(FloatToStr, ReadsBackToTheSameTextThroughStrToFloatDef) {
    // Texts are compared, not doubles, since 15 digits may lose the last bits of v. A text that
    // could not be read would come back as the default -1, which equals none of these values.
    for (double v : {123.456789, 1234567.89, -0.0001, 1.5e-6, 1.23456789012346e18, 1e-300})
        EXPECT_EQ(FloatToStr(StrToFloatDef(FloatToStr(v), -1)), FloatToStr(v)) << v;
}

struct ReadFloatCase {
    const char* text;
    double expected;
};
void PrintTo(const ReadFloatCase& c, std::ostream* os) {
    *os << quoted(c.text);
}

class StrToFloatDefTest : public testing::TestWithParam<ReadFloatCase> {};

TEST_P(StrToFloatDefTest, ReadsNumberOrDefault) {
    // The default -1 is not the value of any readable row, so an expected -1 means that the text
    // was refused. EXPECT_EQ is exact: reading must give the same double as the literal in the
    // row.
    EXPECT_EQ(StrToFloatDef(GetParam().text, -1), GetParam().expected)
        << "text \"" << GetParam().text << "\"";
}

// The whole text apart from surrounding blanks must be a number; "12元" is not cut down to 12.
// Values outside the range of double, 1e400 and 1e-400, count as unreadable too. "INF" is refused
// although FloatToStr writes it, so infinities do not survive the way through text.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrToFloatDefTest,
    testing::Values(ReadFloatCase{"1234567.89", 1234567.89},
                    ReadFloatCase{"123.456789", 123.456789}, ReadFloatCase{" 12 ", 12},
                    ReadFloatCase{"\t3.5\r\n", 3.5}, ReadFloatCase{"+2", 2},
                    ReadFloatCase{"-2.5", -2.5}, ReadFloatCase{".5", 0.5}, ReadFloatCase{"5.", 5},
                    ReadFloatCase{"1E20", 1e20}, ReadFloatCase{"1.5e-6", 1.5e-6},
                    ReadFloatCase{"2E+3", 2000}, ReadFloatCase{"0", 0},
                    // Not numbers: the default.
                    ReadFloatCase{"", -1}, ReadFloatCase{"   ", -1}, ReadFloatCase{"abc", -1},
                    ReadFloatCase{"1,234.5", -1}, ReadFloatCase{"12元", -1},
                    ReadFloatCase{"1 2", -1}, ReadFloatCase{".", -1}, ReadFloatCase{"-", -1},
                    ReadFloatCase{"+-1", -1}, ReadFloatCase{"1e", -1}, ReadFloatCase{"1e+", -1},
                    ReadFloatCase{"e5", -1}, ReadFloatCase{"0x10", -1}, ReadFloatCase{"INF", -1},
                    ReadFloatCase{"nan", -1}, ReadFloatCase{"1e400", -1},
                    ReadFloatCase{"1e-400", -1}));

TEST(StrToIntDef, ReadsDecimalIntegersOnly) {
    EXPECT_EQ(StrToIntDef("42", -1), 42);
    EXPECT_EQ(StrToIntDef(" +42\t", -1), 42);
    EXPECT_EQ(StrToIntDef("-2147483648", -1), INT32_MIN);
    EXPECT_EQ(StrToIntDef("2147483647", -1), INT32_MAX);
    // The two long numbers lie one step outside the limits tested above, so they must be refused
    // rather than wrapped or clamped.
    for (const char* bad : {"", " ", "2147483648", "-2147483649", "1.0", "+-1", "--1", "-", "1 2",
                            "$10", "0x10", "七"})
        EXPECT_EQ(StrToIntDef(bad, -1), -1) << "text \"" << bad << "\"";
}

struct FormatCase {
    const char* pattern;
    double value;
    const char* expected;
};
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << quoted(c.pattern) << " of " << number(c.value);
}

class FormatFloatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatFloatTest, WritesFixedDecimals) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected)
        << "pattern " << c.pattern << ", value " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFloatTest,
    testing::Values(FormatCase{"0.00", 1000000.0 / 3, "333333.33"},
                    FormatCase{"0.00", 1234.5, "1234.50"}, FormatCase{"0.00", 2.0 / 3, "0.67"},
                    FormatCase{"0.00", 1.005, "1.01"}, FormatCase{"0.00", 2.675, "2.68"},
                    FormatCase{"0.00", 0.005, "0.01"}, FormatCase{"0.00", 0.004, "0.00"},
                    FormatCase{"0.00", 9.995, "10.00"}, FormatCase{"0.00", 999.999, "1000.00"},
                    FormatCase{"0.00", -1.005, "-1.01"}, FormatCase{"0.00", -0.004, "0.00"},
                    FormatCase{"0.00", 0, "0.00"},
                    FormatCase{"0.00", 12345678901234.5, "12345678901234.50"},
                    FormatCase{"0.00", 1e20, "100000000000000000000.00"},
                    FormatCase{"0.000", 2.5, "2.500"}, FormatCase{"0.000", 0.0005, "0.001"},
                    FormatCase{"0.000", 1234.56789, "1234.568"}, FormatCase{"0", 2.5, "3"},
                    FormatCase{"0", -0.4, "0"}, FormatCase{"0.0", 0.05, "0.1"},
                    FormatCase{"0.00", kInf, "INF"}, FormatCase{"0.00", kNaN, "NAN"},
                    // Patterns without fixed decimals fall back to the general form.
                    FormatCase{"#,##0.00", 1234.5, "1234.5"}, FormatCase{"", 0.25, "0.25"}));

TEST(Trim, RemovesBlanksAndControlCharactersAtBothEnds) {
    EXPECT_EQ(Trim("  GCLX \t\r\n"), "GCLX");
    EXPECT_EQ(Trim("\x01\x1F"), "");
    EXPECT_EQ(Trim(""), "");
    EXPECT_EQ(Trim(" 工程 名称 "), "工程 名称");
    EXPECT_EQ(Trim("\xE3\x80\x80x"), "\xE3\x80\x80x");  // the ideographic space is a character
}

TEST(UpperCase, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(UpperCase("gclx-Dqlb_1"), "GCLX-DQLB_1");
    // The last letter is a full-width ａ, several bytes in UTF-8. Changing case byte by byte beyond
    // ASCII could damage it or the Chinese characters.
    EXPECT_EQ(UpperCase("zzjdx工程ａ"), "ZZJDX工程ａ");
}

TEST(FormatItemDate, WritesYearMonthDayInChinese) {
    using namespace std::chrono;
    EXPECT_EQ(FormatItemDate(2009y / August / 1), "2009年08月01日");
    EXPECT_EQ(FormatItemDate(2024y / December / 31), "2024年12月31日");
    // Years are padded to four digits. The tests accept 5 and 9999 and refuse 0 and 10000,
    // although std::chrono itself regards year 0 as valid.
    EXPECT_EQ(FormatItemDate(year(5) / 1 / 2), "0005年01月02日");
    // 2023 is no leap year, so this date does not exist; the answer is an empty text, not a shift
    // to 1 March.
    EXPECT_EQ(FormatItemDate(2023y / February / 29), "");
    EXPECT_EQ(FormatItemDate(year(10000) / 1 / 1), "");
    EXPECT_EQ(FormatItemDate(year(0) / 1 / 1), "");
}

TEST(FormatItemDate, ReadsTheFrameworkDateTimeScale) {
    // The number counts days from 30 December 1899, and its fraction is the time of day, which
    // does not change the date.
    EXPECT_EQ(FormatItemDate(0.0), "1899年12月30日");
    EXPECT_EQ(FormatItemDate(0.75), "1899年12月30日");
    // The whole part is cut towards zero: -1.5 is day -1. Rounding down would make it day -2, the
    // 28th.
    EXPECT_EQ(FormatItemDate(-1.5), "1899年12月29日");  // the fraction is the time of that day
    EXPECT_EQ(FormatItemDate(40026.5), "2009年08月01日");
    EXPECT_EQ(FormatItemDate(2958465.0), "9999年12月31日");
    // One day after the last date with a four-digit year.
    EXPECT_EQ(FormatItemDate(2958466.0), "");
    EXPECT_EQ(FormatItemDate(kNaN), "");
    EXPECT_EQ(FormatItemDate(kInf), "");
}

}  // namespace
