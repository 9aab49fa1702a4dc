/*
 * Feeds RTF string literals to readRtf and checks the resulting model: decoded text, fonts,
 * character and paragraph formatting, tables, pictures, lists, kept groups and fields. Where clean
 * input is expected, the tests go through the read helper, which also fails on an error message;
 * the tests for refused and damaged input call readRtf directly, because a message is a legitimate
 * outcome there. Cases that only compare text sit in a table driving one parameterised test. The
 * last test also writes its document out and reads it again, so it covers reader and writer
 * together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"
#include "tests/platform/richedit/RtfPrint.h"
#include "tests/platform/richedit/RtfRoundTrip.h"

using platform::rtf::Alignment;
using platform::rtf::Document;
using platform::rtf::readRtf;

namespace {

// An empty error is required as well as ok, because the reader can succeed and still report that
// it mended something. The checks are EXPECT because gtest's ASSERT macros need a void function,
// so after a failure the caller goes on with whatever document came back.
Document read(const std::string& rtf) {
    auto result = readRtf(rtf);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.error, "");
    return result.document;
}

struct TextCase {
    // Becomes part of the gtest name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    std::string rtf;
    std::string text;  // paragraphs joined by '\n'
};
// Its name in the test names, not its bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

// What Word, LibreOffice and the Windows control write for Chinese text, cut down to the
// words that matter.
const std::string kWordFonts =
    R"({\fonttbl{\f0\fbidi \froman\fcharset0\fprq2{\*\panose 02020603050405020304}Times New Roman;})"
    R"({\f13\fbidi \fnil\fcharset134\fprq2{\*\panose 02010600030101010101}\'cb\'ce\'cc\'e5{\*\falt SimSun};}})";

const std::vector<TextCase> kTextCases = {
    {"HexPairsInTheFontsCharset",
     R"({\rtf1\ansi\ansicpg936\deff0{\fonttbl{\f0\fnil\fcharset134 \'cb\'ce\'cc\'e5;}}\f0\fs24 \'d6\'d0\'ce\'c4\par})",
     "中文"},
    {"HexPairsFallBackToAnsiCodePage",
     R"({\rtf1\ansi\ansicpg936{\fonttbl{\f0\fnil Arial;}}\f0 \'d6\'d0\par})", "中"},
    {"Charset134IsWiderThanGb2312",
     R"({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset134 SimSun;}}\f0 \'e9\'46\'80\par})", "镕€"},
    {"LatinFontDecodesAsWindows1252",
     R"({\rtf1\ansi\ansicpg936{\fonttbl{\f0\fnil\fcharset0 Arial;}{\f1\fnil\fcharset134 SimSun;}})"
     R"(\f0 caf\'e9 \f1 \'d6\'d0\par})",
     "café 中"},
    {"WordNamesTheDoubleByteFontApart",
     "{\\rtf1\\ansi\\ansicpg936\\uc2\\deff0" + kWordFonts +
         R"(\pard\plain \loch\f0\hich\af0\dbch\af13 {\b\dbch\af13 \'b1\'e0\'d6\'c6}{\loch\f0 AB}\par})",
     "编制AB"},
    {"WindowsRichEditControl",
     "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl{\\f0\\fswiss"
     "\\fcharset134 MS Sans Serif;}{\\f1\\fnil\\fprq2\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\r\n"
     "\\viewkind4\\uc1\\pard\\lang2052\\f0\\fs16\\'b1\\'e0\\'d6\\'c6<#YSMC#>\\f1\\'cb\\'"
     "b5\\par\r\n}\r\n\0",
     "编制<#YSMC#>说"},
    {"UnicodeWithOneFallbackCharacter", R"({\rtf1\ansi\uc1\u20013?\u25991?\par})", "中文"},
    {"UnicodeWithHexPairFallback", R"({\rtf1\ansi\ansicpg936\uc2\u20013\'d6\'d0\u25991\'ce\'c4})",
     "中文"},
    {"UnicodeNegativeAndAbove32767", R"({\rtf1\ansi\u-24679?\u40857?})", "龙龙"},
    {"SurrogatePair", R"({\rtf1\ansi\uc1\u-10179?\u-8704?})", "😀"},
    {"SurrogatePairSplitByUcChange", R"({\rtf1\ansi\uc1\u-10179?\uc0\u-8704 x})", "😀x"},
    {"LoneSurrogateBecomesReplacement", R"({\rtf1\ansi\u-10179?A})",
     "\xEF\xBF\xBD"
     "A"},
    {"LoneSurrogateAtParagraphEnd", R"({\rtf1\ansi\u-10179?\par\u-10179?})",
     "\xEF\xBF\xBD\n\xEF\xBF\xBD"},
    {"UcIsScopedToItsGroup", R"({\rtf1\ansi{\uc2\u20013\'d6\'d0}\u25991?AB})", "中文AB"},
    {"UcZeroSkipsNothing", R"({\rtf1\ansi\uc0\u20013 A})", "中A"},
    {"RawEightBitBytes", "{\\rtf1\\ansi\\ansicpg936 \xd6\xd0\\'ce\xc4}", "中文"},
    {"FallbackIsNotTextEvenAsRawBytes", "{\\rtf1\\ansi\\ansicpg936\\uc2\\u20013\xd6\xd0X}", "中X"},
    {"EscapedCharacters", R"({\rtf1\ansi a\{b\}c\\d})", "a{b}c\\d"},
    {"TabLineAndSpecials", R"({\rtf1\ansi a\tab b\line c\~d\emdash\lquote})",
     "a\tb\u2028c\u00A0d\u2014\u2018"},
    {"ParagraphsAndFinalMark", R"({\rtf1\ansi a\par b\par})", "a\nb"},
    {"TextAfterLastMarkIsAParagraph", R"({\rtf1\ansi a\par b})", "a\nb"},
    {"EmptyParagraphsKept", R"({\rtf1\ansi a\par\par b\par\par})", "a\n\nb\n"},
    {"BackslashNewlineIsAParagraph", "{\\rtf1\\ansi a\\\nb}", "a\nb"},
    {"LineEndsInTheDataAreNotText", "{\\rtf1\\ansi a\r\nb\nc}", "abc"},
    {"StarredUnknownDestinationSkipped", R"({\rtf1\ansi A{\*\unknowndest hidden {nested} text}B})",
     "AB"},
    {"UnknownControlWordsIgnored", R"({\rtf1\ansi A\foobar12 B\zzz C})", "ABC"},
    {"KnownDestinationsSkipped",
     R"({\rtf1\ansi{\info{\title T}{\author W}}{\stylesheet{\s0 Normal;}}{\header H}A})", "A"},
    {"PictureWithBinaryBraces", R"({\rtf1\ansi A{\pict\wmetafile8\bin5 }{}}x}B})", "AB"},
    {"BinaryInTextIsNotText", R"({\rtf1\ansi a\bin3 xyzb})", "ab"},
    {"UnicodeCopyOfUpr", R"({\rtf1\ansi{\upr{ansi copy}{\*\ud{\uc1\u20013?}}}})", "中"},
    {"FieldResultKept", R"({\rtf1\ansi{\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt link}}})",
     "link"},
    {"FontNameFromUnicode", R"({\rtf1\ansi{\fonttbl{\f0\fnil \u23435?\u20307?;}}\f0 x})", "x"},
};

class ReaderText : public testing::TestWithParam<TextCase> {};

// Compares text alone, so a case here can pass with wrong fonts or formatting; the tests below
// check those.
TEST_P(ReaderText, GivesTheCharacters) {
    EXPECT_EQ(read(GetParam().rtf).text(), GetParam().text);
}

// The lambda names each instance after its case, as in
// Cases/ReaderText.GivesTheCharacters/SurrogatePair; without it gtest would number them, and
// adding a case in the middle would shift the names.
INSTANTIATE_TEST_SUITE_P(Cases, ReaderText, testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Reader, FontTableNamesAndCharsets) {
    Document doc = read("{\\rtf1\\ansi\\ansicpg936\\deff0" + kWordFonts +
                        R"({\fonttbl{\f2\fnil \u23435?\u20307?;}})"
                        R"(\f13 \'d6\'d0\f0 A{\f2 B}C\par})");
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    const auto& runs = doc.paragraphs[0].runs;
    // The closing brace after B brings \f0 back, so C starts a fourth run instead of joining B.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].format.fontName, "宋体");
    EXPECT_EQ(runs[0].text, "中");
    EXPECT_EQ(runs[1].format.fontName, "Times New Roman");
    EXPECT_EQ(runs[1].text, "A");
    EXPECT_EQ(runs[2].format.fontName, "宋体");
    EXPECT_EQ(runs[2].text, "B");
    EXPECT_EQ(runs[3].format.fontName, "Times New Roman");
}

// One paragraph switches properties on and off by group, by explicit off words and by \plain. The
// text never selects a font, so Arial comes from \deff0, and \plain has to fall back to it too.
TEST(Reader, CharacterFormatting) {
    Document doc = read(
        R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
        R"(\fs20 n{\b b}{\i i}{\ul u\ulnone x}{\ul0 y}\b\i B\b0\i0 {\fs33 h}{\cf1 r}{\cf2 s}\cf0 a)"
        R"({\b\i\ul\fs40\plain p}\par})");
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    // An empty color means the automatic one, which is not the same as black. The colour table
    // opens with an empty entry for it, so \cf0 clears the colour, \cf1 is red and \cf2 blue.
    struct Expect {
        std::string text;
        double size;
        bool bold, italic, underline;
        std::optional<std::uint32_t> color;
    };
    // \fs counts half points, so \fs20 is 10 and \fs33 is 16.5, while \plain returns to 12. x and
    // y come from different groups but have equal formats once underlining is off, so they are
    // expected as one run.
    std::vector<Expect> expected = {
        {"n", 10, false, false, false, {}},       {"b", 10, true, false, false, {}},
        {"i", 10, false, true, false, {}},        {"u", 10, false, false, true, {}},
        {"xy", 10, false, false, false, {}},      {"B", 10, true, true, false, {}},
        {"h", 16.5, false, false, false, {}},     {"r", 10, false, false, false, 0xFF0000},
        {"s", 10, false, false, false, 0x0000FF}, {"a", 10, false, false, false, {}},
        {"p", 12, false, false, false, {}},
    };
    const auto& runs = doc.paragraphs[0].runs;
    // Stops here on a wrong count, because the loop indexes expected by the number of runs read.
    ASSERT_EQ(runs.size(), expected.size()) << doc.text();
    for (size_t k = 0; k < runs.size(); ++k) {
        // Adds the expected text to any failure below, which tells the eleven runs apart.
        SCOPED_TRACE(expected[k].text);
        EXPECT_EQ(runs[k].text, expected[k].text);
        EXPECT_EQ(runs[k].format.size, expected[k].size);
        EXPECT_EQ(runs[k].format.bold, expected[k].bold);
        EXPECT_EQ(runs[k].format.italic, expected[k].italic);
        EXPECT_EQ(runs[k].format.underline, expected[k].underline);
        EXPECT_EQ(runs[k].format.color, expected[k].color);
        EXPECT_EQ(runs[k].format.fontName, "Arial");
    }
}

// Alignment lasts across \par until \pard resets it, and the value in force at \par counts: r
// starts out centred, but the \qr after its text makes it right-aligned. g ends inside its group,
// so it is still centred although the closing brace then restores the outer state.
TEST(Reader, ParagraphAlignment) {
    Document doc = read(
        R"({\rtf1\ansi\pard\qc c\par r\qr\par\pard l\par\pard\qj j\par\pard {\qc g\par}\pard x\par})");
    std::vector<std::pair<std::string, Alignment>> expected = {
        {"c", Alignment::Center},  {"r", Alignment::Right},  {"l", Alignment::Left},
        {"j", Alignment::Justify}, {"g", Alignment::Center}, {"x", Alignment::Left},
    };
    ASSERT_EQ(doc.paragraphs.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(doc.paragraphs[k].text(), expected[k].first);
        EXPECT_EQ(doc.paragraphs[k].alignment, expected[k].second) << expected[k].first;
    }
}

// A cut-down Word 2016 document: the fonts, colours, style sheet, information and list
// tables Word puts before the body, and the body words it puts around each run.
TEST(Reader, WordDocumentWithChineseText) {
    std::string rtf =
        "{\\rtf1\\adeflang1025\\ansi\\ansicpg936\\uc2\\adeff0\\deff0\\stshfdbch13\\stshfloch0"
        "\\deflang1033\\deflangfe2052" +
        kWordFonts +
        R"({\colortbl;\red0\green0\blue0;\red255\green0\blue0;})"
        R"({\*\defchp \fs21\kerning2\loch\af0\hich\af0\dbch\af13 })"
        R"({\stylesheet{\qj \li0\ri0\widctlpar\wrapdefault \fs21\lang1033\langfe2052 \snext0 Normal;}})"
        R"({\*\rsidtbl \rsid1\rsid2}{\info{\author \'d5\'c5\'c8\'fd}{\creatim\yr2024\mo1\dy1}})"
        "\r\n"
        R"(\pard\plain \ltrpar\qc \li0\ri0\nowidctlpar\wrapdefault\faauto\rin0\lin0\itap0 )"
        R"(\rtlch\fcs1 \af0\afs21\alang1025 \ltrch\fcs0 \kerning2\fs21\lang1033\langfe2052)"
        R"(\loch\f0\hich\af0\dbch\af13\cgrid\langnp1033\langfenp2052 )"
        R"({\rtlch\fcs1 \ab\af0\afs32 \ltrch\fcs0 \b\fs32\lang1033\langfe2052\dbch\af13 )"
        R"(\'b1\'e0\'d6\'c6\'cb\'b5\'c3\'f7}{\rtlch\fcs1 \af0 \ltrch\fcs0 \dbch\af13 \par })"
        "\r\n"
        R"(\pard \ltrpar\qj \li0\ri0\nowidctlpar\wrapdefault\faauto\rin0\lin0\itap0 )"
        R"({\rtlch\fcs1 \af0 \ltrch\fcs0 \i\cf2\dbch\af13 \'b9\'a4\'b3\'cc}{\rtlch\fcs1 \af0 )"
        R"(\ltrch\fcs0 \ul\loch\af0\hich\af0\dbch\f13 \uc1\u-24679?}{\loch\f0 AB\par })"
        "{\\*\\themedata 504b030414}{\\*\\datastore 0105}}";
    Document doc = read(rtf);
    ASSERT_EQ(doc.paragraphs.size(), 2u) << doc.text();
    const auto& title = doc.paragraphs[0];
    EXPECT_EQ(title.text(), "编制说明");
    EXPECT_EQ(title.alignment, Alignment::Center);
    // The group that holds just \par has its own character words but no characters, so it must not
    // add an empty run.
    ASSERT_EQ(title.runs.size(), 1u);
    EXPECT_TRUE(title.runs[0].format.bold);
    EXPECT_EQ(title.runs[0].format.size, 16);

    const auto& body = doc.paragraphs[1];
    EXPECT_EQ(body.text(), "工程龙AB");
    EXPECT_EQ(body.alignment, Alignment::Justify);
    // The runs split on format: italic and red, then underlined, then plain. The underline ends
    // with its group, so AB is outside it.
    ASSERT_EQ(body.runs.size(), 3u);
    EXPECT_TRUE(body.runs[0].format.italic);
    // The table's first entry is the automatic colour, so \cf2 is the second one written out, red.
    EXPECT_EQ(body.runs[0].format.color, 0xFF0000u);
    // \pard resets paragraph properties only, so \fs21 from the first paragraph's opening still
    // applies: 21 half points are 10.5.
    EXPECT_EQ(body.runs[0].format.size, 10.5);
    EXPECT_TRUE(body.runs[1].format.underline);
    EXPECT_FALSE(body.runs[2].format.underline);
}

// A document has to open with a brace followed directly by \rtf; the list breaks that by being
// empty, blank, plain text, lacking the backslash, stopping short or lacking the brace. Refusal
// means ok is false, a message is set and no paragraphs are returned.
TEST(Reader, RefusesWhatIsNotRtf) {
    for (std::string data : {"", "   ", "hello world", "{rtf1 x}", "{\\rt", "\\rtf1 {x}"}) {
        auto result = readRtf(data);
        EXPECT_FALSE(result.ok) << data;
        EXPECT_FALSE(result.error.empty()) << data;
        EXPECT_TRUE(result.document.paragraphs.empty()) << data;
    }
}

// Here ok stays true throughout, and the text recovered is what counts. A message in error marks
// input the reader had to mend; odd but complete input passes without one.
TEST(Reader, KeepsWhatItCouldReadFromDamagedData) {
    struct Case {
        std::string rtf, text;
        // True if error must hold a message although the read succeeds.
        bool mended;
    };
    std::vector<Case> cases = {
        {R"({\rtf1\ansi a\par b)", "a\nb", true},            // truncated
        {R"({\rtf1\ansi a{\b b)", "ab", true},               // group left open
        {R"({\rtf1\ansi a}}} b)", "a", false},               // text after the end
        {R"({\rtf1\ansi a\'d)", "ad", true},                 // cut-off hex escape
        {R"({\rtf1\ansi a\'zzb})", "azzb", false},           // invalid hex escape
        {R"({\rtf1\ansi a\bin99999999999 xyz)", "a", true},  // huge binary length
        {R"({\rtf1\ansi a\fs99999999999 b\u99999999?c})",
         "ab\xEF\xBF\xBD"
         "c",
         false},
        {R"({\rtf1\ansi\ansicpg936 \'d6)", "\xEF\xBF\xBD", true},  // lead byte alone
        {std::string(R"({\rtf1\ansi a)") + std::string(100000, '{') + "x" +
             std::string(100000, '}') + "b}",
         "ab", true},  // nesting far too deep
    };
    for (const Case& c : cases) {
        auto result = readRtf(c.rtf);
        // The message is cut to 60 characters because the nesting case is over 200,000 long.
        EXPECT_TRUE(result.ok) << c.rtf.substr(0, 60);
        EXPECT_EQ(result.document.text(), c.text) << c.rtf.substr(0, 60);
        EXPECT_EQ(!result.error.empty(), c.mended) << c.rtf.substr(0, 60) << ": " << result.error;
    }
}

}  // namespace

namespace {

using platform::rtf::KeptGroup;
using platform::rtf::normalizedForRoundTrip;
using platform::rtf::Paragraph;
using platform::rtf::Picture;
using platform::rtf::TableCell;

// Merge words come before the \cellx that closes their cell definition, so \clmgf belongs to the
// first cell and \clmrg to the second. In the second row e has no \pard\intbl of its own and stays
// in the table through the state d left behind.
TEST(Reader, TablesWithWidthsAndMerges) {
    Document doc =
        read(R"({\rtf1\ansi\trowd\clmgf\cellx1000\clmrg\cellx2000\clvmgf\cellx3000)"
             R"(\pard\intbl a\par b\cell\pard\intbl\cell\pard\intbl c\cell\row)"
             R"(\trowd\cellx1000\cellx2000\clvmrg\cellx3000\pard\intbl d\cell e\cell\cell\row)"
             R"(\pard after\par})");
    const auto& ps = doc.paragraphs;
    // Row one gives a, b, an empty cell and c; row two gives d, e and an empty cell; the text
    // after the table is the eighth. \row adds no paragraph.
    ASSERT_EQ(ps.size(), 8u) << testing::PrintToString(doc);
    EXPECT_TRUE(ps[0].inTable && !ps[0].endsCell);  // a cell of two paragraphs
    EXPECT_EQ(ps[1].text(), "b");
    EXPECT_TRUE(ps[1].endsCell);
    EXPECT_EQ(ps[3].text(), "c");
    // The row definition hangs on the paragraph that ends its last cell, though \trowd stands
    // before the first.
    ASSERT_TRUE(ps[3].endsRow);
    const auto& cells = ps[3].endsRow->cells;
    ASSERT_EQ(cells.size(), 3u);
    // \cellx is a distance from the table's start, not a width: this cell is 1000 wide and ends at
    // 2000.
    EXPECT_EQ(cells[1].rightEdge, 2000);
    EXPECT_EQ(cells[0].horizontal, TableCell::Merge::First);
    EXPECT_EQ(cells[1].horizontal, TableCell::Merge::Continue);
    EXPECT_EQ(cells[2].vertical, TableCell::Merge::First);
    ASSERT_TRUE(ps[6].endsRow);
    EXPECT_EQ(ps[6].endsRow->cells[2].vertical, TableCell::Merge::Continue);
    EXPECT_FALSE(ps[7].inTable);
    // Empty cells count as empty paragraphs, hence the doubled line breaks.
    EXPECT_EQ(doc.text(), "a\nb\n\nc\nd\ne\n\nafter");
}

// Word writes a picture twice, once for readers that know \shppict and once as an older
// alternative; the first becomes a picture and the second stays a verbatim group. That gives five
// runs: x, the PNG, the kept group, the metafile and the JPEG.
TEST(Reader, PicturesShownAndKept) {
    Document doc =
        read(R"({\rtf1\ansi x{\*\shppict{\pict\picscalex50\picscaley200\picw40\pich20)"
             R"(\picwgoal600\pichgoal300\pngblip 89504e47}}{\nonshppict{\pict\wmetafile8 0102}})"
             R"({\pict\wmetafile8\picw2000\pich1000 0a0b}{\pict\jpegblip ff d8 ff}\par})");
    const auto& runs = doc.paragraphs.at(0).runs;
    ASSERT_EQ(runs.size(), 5u) << testing::PrintToString(doc);
    ASSERT_TRUE(runs[1].picture);
    const Picture& png = *runs[1].picture;
    EXPECT_EQ(png.kind, Picture::Kind::Png);
    EXPECT_EQ(png.data, std::string("\x89PNG"));
    // The goal size and the scale decide the size shown; \picw40 plays no part when a goal is
    // given.
    EXPECT_EQ(png.shownWidthTwips(), 300);   // 600 at 50 %
    EXPECT_EQ(png.shownHeightTwips(), 600);  // 300 at 200 %
    ASSERT_TRUE(runs[2].kept);               // the alternative for old readers, kept as it stood
    EXPECT_EQ(runs[2].kept->rtf, R"({\nonshppict{\pict\wmetafile8 0102}})");
    ASSERT_TRUE(runs[3].picture);
    EXPECT_EQ(runs[3].picture->kind, Picture::Kind::Other);
    EXPECT_EQ(runs[3].picture->rtf, R"({\pict\wmetafile8\picw2000\pich1000 0a0b})");
    // Without a goal the metafile's own size is used, in hundredths of a millimetre: 2000 * 1440 /
    // 2540 = 1133.86, cut down to 1133.
    EXPECT_EQ(runs[3].picture->shownWidthTwips(), 1133);  // 20 mm
    ASSERT_TRUE(runs[4].picture);
    // The spaces between the hex pairs are skipped, which leaves three bytes.
    EXPECT_EQ(runs[4].picture->data, std::string("\xff\xd8\xff"));
    EXPECT_EQ(doc.text(), "x");
}

// Labels in \listtext and \pntext repeat what the list properties say, so they must stay out of
// the text along with their tabs. The input defines no list for \ls1, so the bullet in the label
// is its only hint that the first list is unnumbered.
TEST(Reader, ListsHeadersFootersAndNotes) {
    Document doc = read(
        R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\header\pard\plain\f0 Head\par})"
        R"({\footer\pard Foot\par}\pard{\listtext\pard\plain \u8226\'95\tab}\ilvl0\ls1 one\par)"
        R"(\pard{\pntext 2.\tab}{\*\pn\pnlvlbody\pndec{\pntxta .}}two)"
        R"({\super\chftn}{\*\footnote\chftn\pard note\par}\par\pard plain\par})");
    const auto& ps = doc.paragraphs;
    // The \par words inside header, footer and footnote belong to those groups and must not end
    // body paragraphs.
    ASSERT_EQ(ps.size(), 3u) << testing::PrintToString(doc);
    EXPECT_EQ(doc.text(), "one\ntwo\nplain");  // no label in the text
    ASSERT_TRUE(ps[0].list);
    EXPECT_FALSE(ps[0].list->numbered);
    ASSERT_TRUE(ps[1].list);
    EXPECT_TRUE(ps[1].list->numbered);
    EXPECT_FALSE(ps[2].list);
    // Header and footer come before any body text, so they lead the first paragraph as kept runs.
    ASSERT_GE(ps[0].runs.size(), 2u);
    ASSERT_TRUE(ps[0].runs[0].kept);
    EXPECT_EQ(ps[0].runs[0].kept->kind, KeptGroup::Kind::Header);
    EXPECT_EQ(ps[0].runs[0].kept->text, "Head");
    EXPECT_EQ(ps[0].runs[1].kept->kind, KeptGroup::Kind::Footer);
    // The superscript reference mark comes first, so the note itself is the paragraph's last run.
    const auto& note = ps[1].runs.back();
    ASSERT_TRUE(note.kept);
    EXPECT_EQ(note.kept->kind, KeptGroup::Kind::Footnote);
    EXPECT_EQ(note.kept->rtf, R"({\*\footnote\chftn\pard note\par})");
}

// fontName is the face the run's characters use, and the other script's face is remembered beside
// it. The first group puts \dbch last and holds Chinese text, the second puts \loch last and holds
// Latin text, so the two faces trade places.
TEST(Reader, LatinAndAsianFacesApart) {
    Document doc = read(
        R"({\rtf1\ansi{\fonttbl{\f5 Arial;}{\f7\fcharset134 \'ba\'da\'cc\'e5;}})"
        R"(\pard{\hich\af5\loch\f5\dbch\af7\dbch \u40657?\u20307?}{\dbch\af7\loch\f5 Latin}\par})");
    const auto& runs = doc.paragraphs.at(0).runs;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].format.fontName, "黑体");
    EXPECT_EQ(runs[0].format.latinFontName, "Arial");
    EXPECT_EQ(runs[1].format.fontName, "Arial");
    EXPECT_EQ(runs[1].format.asianFontName, "黑体");
}

// What word processors write for the layout of a paragraph and its characters is read, and
// the writer writes it back for every paragraph; a field comes back whole around its result.
TEST(Reader, LayoutAndFieldsReadAndWrittenBack) {
    Document doc =
        read(R"({\rtf1\ansi{\colortbl;\red255\green255\blue0;\red0\green0\blue255;})"
             R"(\pard\qj\fi480\li120\ri60\sb240\sa120\sl360\slmult1\keep\keepn\pagebb\cbpat1 )"
             R"(m{\super 2} CO{\sub 2} {\strike old} {\highlight1 hi} {\chcbpat2 sh}\par)"
             R"(\pard see {\field{\*\fldinst HYPERLINK "http://x.cn/a"}{\fldrslt {\ul link}}} and )"
             R"({\field\flddirty{\*\fldinst {PAGE }}{\fldrslt 3}} end\par})");
    ASSERT_EQ(doc.paragraphs.size(), 2u) << testing::PrintToString(doc);
    const Paragraph& p = doc.paragraphs[0];
    EXPECT_EQ(p.alignment, Alignment::Justify);
    // Compared as one vector, so a single failure shows all six values together.
    EXPECT_EQ(std::vector<int>({p.firstIndent, p.leftIndent, p.rightIndent, p.spaceBefore,
                                p.spaceAfter, p.lineSpacing}),
              std::vector<int>({480, 120, 60, 240, 120, 360}));
    EXPECT_TRUE(p.lineMultiple && p.keepTogether && p.keepWithNext && p.pageBreakBefore);
    EXPECT_EQ(p.shading, 0xFFFF00u);
    using Position = platform::rtf::CharFormat::Position;
    // Finds a run by its exact text and returns the first match: 2 occurs twice, and the
    // superscript one comes before the subscript. A missing run records a failure and yields a
    // default format, so the remaining checks still run.
    auto formatOf = [&](const std::string& text) {
        for (const auto& r : p.runs)
            if (r.text == text) return r.format;
        ADD_FAILURE() << "no run " << text;
        return platform::rtf::CharFormat();
    };
    EXPECT_EQ(formatOf("2").position, Position::Super);
    EXPECT_TRUE(formatOf("old").strike);
    // \highlight1 points into the colour table, where entry 1 is red plus green, 0xFFFF00;
    // \chcbpat2 below picks blue the same way.
    EXPECT_EQ(formatOf("hi").highlight, 0xFFFF00u);
    EXPECT_EQ(formatOf("sh").background, 0x0000FFu);
    EXPECT_EQ(doc.paragraphs[1].text(), "see link and 3 end");
    const auto& runs = doc.paragraphs[1].runs;
    // A field becomes a start run, its result and an end run, so the second paragraph begins with
    // the text before the link at 0, the start at 1, the link at 2 and the end at 3. at() throws
    // on a short list instead of reading past it.
    ASSERT_TRUE(runs.at(1).kept);
    EXPECT_EQ(runs[1].kept->kind, KeptGroup::Kind::FieldStart);
    EXPECT_EQ(platform::rtf::hyperlinkTarget(runs[1].kept->text), "http://x.cn/a");
    ASSERT_TRUE(runs.at(3).kept);
    EXPECT_EQ(runs[3].kept->kind, KeptGroup::Kind::FieldEnd);

    std::string rtf = platform::rtf::writeRtf(doc);
    // The match stops where the result begins, leaving the writer free in how it formats the text
    // inside.
    EXPECT_NE(rtf.find(R"({\field{\*\fldinst HYPERLINK "http://x.cn/a"}{\fldrslt )"),
              std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find(R"({\field\flddirty{\*\fldinst {PAGE }}{\fldrslt )"), std::string::npos)
        << rtf;
    // read also requires an empty error, so the writer's output has to parse without mending.
    EXPECT_EQ(read(rtf), normalizedForRoundTrip(doc)) << rtf;
    // A field whose end was deleted still closes: the text after it stays outside.
    Document cut = doc;
    // Index 3 is the end run of the hyperlink. Only the copy loses it, and end runs carry no text,
    // so doc still supplies the expected text below.
    cut.paragraphs[1].runs.erase(cut.paragraphs[1].runs.begin() + 3);
    rtf = platform::rtf::writeRtf(cut);
    EXPECT_EQ(read(rtf).text(), doc.text()) << rtf;
}

}  // namespace
