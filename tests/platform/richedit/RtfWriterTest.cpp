#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"
#include "tests/platform/richedit/RtfPrint.h"

using namespace platform::rtf;

namespace {

CharFormat format(double size = 12, bool bold = false, bool italic = false, bool underline = false,
                  std::optional<std::uint32_t> color = {}, std::string font = "宋体") {
    CharFormat f;
    f.fontName = std::move(font);
    f.size = size;
    f.bold = bold;
    f.italic = italic;
    f.underline = underline;
    f.color = color;
    return f;
}

Paragraph paragraph(Alignment a, std::vector<Run> runs) {
    Paragraph p;
    p.alignment = a;
    p.runs = std::move(runs);
    return p;
}

struct RoundTrip {
    const char* name;
    Document doc;
};
// Its name in the test names, not its bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<RoundTrip> kRoundTrips = {
    {"ChineseAndAscii", {{paragraph(Alignment::Left, {{"编制说明：abc 123", format()}})}}},
    {"CharactersRtfReserves", {{paragraph(Alignment::Left, {{"a{b}c\\d;e?", format()}})}}},
    {"TabLineBreakAndNoBreakSpace",
     {{paragraph(Alignment::Left, {{"a\tb\u2028c\u00A0d", format()}})}}},
    {"OutsideCodePage936", {{paragraph(Alignment::Left, {{"ẞ한😀€镕龙", format()}})}}},
    {"Formatting",
     {{paragraph(Alignment::Left, {{"bold", format(12, true)},
                                   {"italic", format(10.5, false, true)},
                                   {"under", format(8, false, false, true)},
                                   {"all", format(72, true, true, true, 0x112233)},
                                   {"red", format(12, false, false, false, 0xFF0000)},
                                   {"arial", format(9, false, false, false, {}, "Arial")},
                                   {"黑体", format(9, false, false, false, {}, "黑体")},
                                   {"odd;name", format(9, false, false, false, {}, "A;B{}")}})}}},
    {"AlignmentsAndEmptyParagraphs",
     {{paragraph(Alignment::Left, {}), paragraph(Alignment::Center, {{"中", format()}}),
       paragraph(Alignment::Right, {{"右", format()}}),
       paragraph(Alignment::Justify, {{"两端", format()}}), paragraph(Alignment::Left, {}),
       paragraph(Alignment::Left, {})}}},
};

class WriterRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(WriterRoundTrip, ReadsBackTheSameDocument) {
    std::string rtf = writeRtf(GetParam().doc);
    ReadResult back = readRtf(rtf);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.document, GetParam().doc) << rtf;
    // Only ASCII goes out: the data survives any 8-bit channel.
    for (unsigned char c : rtf) ASSERT_LT(c, 0x80) << rtf;
}

INSTANTIATE_TEST_SUITE_P(Cases, WriterRoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Writer, HeaderAndChineseFont) {
    Document doc{{paragraph(Alignment::Left, {{"中", format(12, false, false, false, {}, "")}})}};
    std::string rtf = writeRtf(doc);
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg936", 0), 0u) << rtf;
    // 宋体 in code page 936, with the GB2312 charset.
    EXPECT_NE(rtf.find("{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"), std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("\\uc2\\u20013\\'d6\\'d0"), std::string::npos) << rtf;
    EXPECT_EQ(readRtf(rtf).document.paragraphs.at(0).runs.at(0).format.fontName, "宋体");
}

// A reader that knows no \uN (and so also no \ucN) reads the code-page-936 fallback.
TEST(Writer, FallbackAloneGivesTheChineseText) {
    Document doc{{paragraph(Alignment::Left, {{"工程名称：测试项目 No.1，镕", format()}}),
                  paragraph(Alignment::Center, {{"€😀", format()}})}};
    std::string rtf = writeRtf(doc);
    std::string withoutUnicode = std::regex_replace(rtf, std::regex(R"(\\uc?-?[0-9]+ ?)"), "");
    ASSERT_EQ(withoutUnicode.find("\\u"), std::string::npos);
    EXPECT_EQ(readRtf(withoutUnicode).document.text(), "工程名称：测试项目 No.1，镕\n€??");
}

}  // namespace
