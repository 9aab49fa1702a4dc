/*
 * Writes documents built in memory to RTF, reads them back and compares the result with what went
 * in. A table of documents feeds one parameterized test that wants an exact match; separate tests
 * search the RTF text for the font table, the Unicode escapes with their code-page fallback and
 * the words that choose a face. The last test compares with the result of normalizedForRoundTrip
 * instead, because the writer fills in values its document leaves open.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"
#include "tests/platform/richedit/RtfPrint.h"
#include "tests/platform/richedit/RtfRoundTrip.h"

using namespace platform::rtf;

namespace {

// Sizes are in points, which RTF writes as half-points: 12 becomes \fs24. The default font is
// named because a run with an empty name reads back as 宋体 and would not compare equal.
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

// The name becomes part of the test's name, so it must be unique and hold just letters, digits or
// underscores, as GoogleTest demands.
struct RoundTrip {
    const char* name;
    Document doc;
};
// Its name in the test names, not its bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

// These documents are compared without normalizing, so they must already have the form the reader
// gives, with a font named for each run. The last case starts with one empty paragraph and ends
// with two, so a lost or added paragraph mark shows.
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
    // € has a byte of its own in the code page; 😀 has none and leaves two question marks.
    EXPECT_EQ(readRtf(withoutUnicode).document.text(), "工程名称：测试项目 No.1，镕\n€??");
}

}  // namespace

namespace {

// Word processors take \f for Latin text only: a Chinese face goes with \dbch\af.
TEST(Writer, ChineseFaceAsWordProcessorsReadIt) {
    CharFormat heiti = format(12, false, false, false, {}, "黑体");
    CharFormat arial = format(12, false, false, false, {}, "Arial");
    CharFormat mixed = arial;
    mixed.asianFontName = "黑体";
    Document doc{
        {paragraph(Alignment::Left, {{"黑体字", heiti}, {"abc", arial}, {"混合", mixed}})}};
    std::string rtf = writeRtf(doc);
    std::smatch m;
    // The font numbers depend on the writer's table, so they are taken from it. BA DA CC E5 is 黑体
    // in code page 936.
    ASSERT_TRUE(std::regex_search(
        rtf, m, std::regex(R"(\{\\f([0-9]+)\\fnil\\fcharset134 \\'ba\\'da\\'cc\\'e5;\})")))
        << rtf;
    // The number is copied out before the next search overwrites m, whose matches point into rtf.
    std::string hei = m[1], ari;
    ASSERT_TRUE(
        std::regex_search(rtf, m, std::regex(R"(\{\\f([0-9]+)\\fnil\\fcharset134 Arial;\})")));
    ari = m[1];
    EXPECT_NE(rtf.find("\\hich\\af" + hei + "\\dbch\\af" + hei + "\\loch\\f" + hei),
              std::string::npos)
        << rtf;
    // A Latin face alone leaves the Chinese face to the reader.
    EXPECT_NE(rtf.find("\\plain\\hich\\af" + ari + "\\loch\\f" + ari + "\\fs24 abc"),
              std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("\\hich\\af" + ari + "\\dbch\\af" + hei + "\\loch\\f" + ari),
              std::string::npos)
        << rtf;
    EXPECT_EQ(readRtf(rtf).document, doc);
}

TEST(Writer, TablesPicturesListsAndKeptGroupsReadBack) {
    Document doc;
    TableRow row;
    // Right edges are positions, not widths: the second cell runs from 1500 to 4000. It is merged
    // with the third, which still needs a paragraph of its own.
    row.cells = {{.rightEdge = 1500},
                 {.rightEdge = 4000, .horizontal = TableCell::Merge::First},
                 {.rightEdge = 5000, .horizontal = TableCell::Merge::Continue}};
    for (const char* text : {"名称", "<#YSMC#>", ""}) {
        Paragraph cell = paragraph(Alignment::Left, {});
        if (*text) cell.runs.push_back({text, format()});
        cell.inTable = cell.endsCell = true;
        doc.paragraphs.push_back(cell);
    }
    // The row hangs on the paragraph that ends its last cell; the cells before it carry endsCell
    // alone.
    doc.paragraphs.back().endsRow = row;
    Paragraph pictures = paragraph(Alignment::Center, {{"图：", format()}});
    Picture png;
    png.kind = Picture::Kind::Png;
    // The length is given because the data holds a zero byte, where a plain literal would end: 4 +
    // 1 + 1 = 6.
    png.data = std::string("\x89PNG\0\x01", 6);
    png.width = 4;
    png.height = 2;
    png.goalWidth = 60;
    png.goalHeight = 30;
    png.scaleX = 150;
    appendPicture(pictures, png, {});
    Picture wmf;
    wmf.rtf = R"({\pict\wmetafile8\picw10\pich10 0102})";
    wmf.width = wmf.height = 10;
    wmf.metafile = "wmf";  // its bytes are kept for showing it
    wmf.data = "\x01\x02";
    appendPicture(pictures, wmf, {});
    doc.paragraphs.push_back(pictures);
    Paragraph item = paragraph(Alignment::Left, {{"第一项", format()}});
    // With no indents of its own, the level 0 item is expected at 360 * 2 = 720 and the level 1
    // item below at 360 * 3 = 1080, both with a first indent of -360.
    item.list = ListItem{.numbered = false, .level = 0};
    doc.paragraphs.push_back(item);
    item.list = ListItem{.numbered = true, .level = 1};
    doc.paragraphs.push_back(item);
    Paragraph note = paragraph(Alignment::Left, {{"正文", format()}});
    // The Chinese text before leaves \uc2; the note was read under \uc1.
    appendKept(note, KeptGroup{KeptGroup::Kind::Footnote, R"({\*\footnote\chftn note})", 1, ""},
               {});
    doc.paragraphs.push_back(note);
    std::string rtf = writeRtf(doc);
    ReadResult back = readRtf(rtf);
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.document, normalizedForRoundTrip(doc)) << rtf;
    EXPECT_NE(rtf.find("\\uc1 {\\*\\footnote\\chftn note}"), std::string::npos) << rtf;
}

}  // namespace
