/*
 * Checks the rich edit control from outside, by feeding it RTF text or a document model and
 * reading back its text, its model, its saved RTF or the Qt document behind its widget. Each test
 * gets its own control from the fixture, which first makes sure that the Qt application exists.
 * Content goes in through setDocument or one of the load calls, is changed through a selection,
 * and comes out through document, text or a save call. Saved RTF is mostly read again with readRtf
 * or a second control, so a test compares models and not spellings. Positions count UTF-16 units,
 * with one for each paragraph break.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/richedit/RichEdit.h"
#include "platform/richedit/RtfReader.h"
#include "tests/platform/richedit/RtfPrint.h"

using platform::TRichEdit;
using namespace platform::rtf;

namespace {

// Built at the first call and kept until the process ends. QApplication holds on to argc and argv
// by reference, so they are static too and must outlive it.
QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "richedit-test";
    static char* argv[] = {name, nullptr};
    // Qt picks its platform plugin while the application is constructed, so this has to come
    // first. A platform already set in the environment wins; otherwise the tests run without a
    // display.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The application must exist before the fixture's control.
struct WithQtApp {
    WithQtApp() { qtApp(); }
};

// Base classes are constructed before members, so WithQtApp has made the application by the time
// the control, a widget owner, is built. Turning the base into a member declared after the control
// would break that.
class RichEditTest : public testing::Test, private WithQtApp {
protected:
    // Size is in points and color is 0xRRGGBB; leaving the color out gives a format that sets
    // none.
    static CharFormat format(double size, bool bold = false, bool italic = false,
                             bool underline = false, std::optional<std::uint32_t> color = {},
                             std::string font = "宋体") {
        return CharFormat{std::move(font), size, bold, italic, underline, color};
    }

    // Loads plain paragraphs (one run each, 12 points) into the control.
    void setParagraphs(const std::vector<std::string>& texts) {
        Document doc;
        for (const std::string& t : texts) {
            Paragraph p;
            // An empty text becomes a paragraph without runs, not one with an empty run.
            if (!t.empty()) p.runs.push_back({t, format(12)});
            doc.paragraphs.push_back(p);
        }
        edit.setDocument(doc);
    }

    // How the compile-description editor puts values in place of a marker.
    void replaceAll(const std::string& marker, const std::string& value) {
        // Searches on from behind the inserted value, so a value that holds the marker is not
        // replaced again and the loop ends. With "<#A#>" replaced by "v<#A#>" at 0, the next
        // search starts at 6 and finds nothing.
        int p = edit.find(marker, 0);
        while (p >= 0) {
            edit.select(p, TRichEdit::charLength(marker));
            edit.replaceSelection(value);
            p = edit.find(marker, p + TRichEdit::charLength(value));
        }
    }

    // Reads the model from the control anew at each call, so a result taken before an edit does
    // not follow it. A paragraph that does not exist throws from at().
    std::vector<platform::rtf::Run> runs(size_t paragraph = 0) {
        return edit.document().paragraphs.at(paragraph).runs;
    }

    TRichEdit edit;
};

const char* const kWordRtf =
    R"({\rtf1\ansi\ansicpg936\uc2\deff0{\fonttbl{\f0\froman\fcharset0 Times New Roman;})"
    R"({\f13\fnil\fcharset134 \'cb\'ce\'cc\'e5;}}{\colortbl;\red255\green0\blue0;})"
    R"(\pard\plain\qc\loch\f0\hich\af0\dbch\af13{\b\fs32 \'b1\'e0\'d6\'c6\'cb\'b5\'c3\'f7}\par)"
    R"(\pard{\i\cf1\fs21 \'b9\'a4\'b3\'cc}{\ul\uc1\u-24679?}\par})";

TEST_F(RichEditTest, LoadsAndSavesTheWholeContent) {
    setParagraphs({"old"});
    ASSERT_TRUE(edit.loadFromString(kWordRtf)) << edit.lastError();
    EXPECT_EQ(edit.lastError(), "");
    EXPECT_EQ(edit.text(), "编制说明\n工程龙");
    Document loaded = edit.document();
    ASSERT_EQ(loaded.paragraphs.size(), 2u);
    EXPECT_EQ(loaded.paragraphs[0].alignment, Alignment::Center);
    EXPECT_TRUE(loaded.paragraphs[0].runs.at(0).format.bold);
    // \fs counts half points, so \fs32 is 16 points.
    EXPECT_EQ(loaded.paragraphs[0].runs.at(0).format.size, 16);
    // \cf1 is the first color after the empty entry that opens the color table.
    EXPECT_EQ(loaded.paragraphs[1].runs.at(0).format.color, 0xFF0000u);
    EXPECT_TRUE(loaded.paragraphs[1].runs.at(1).format.underline);

    TRichEdit other;
    // The second control starts out empty, so equal models mean that the saved RTF alone carried
    // the whole content.
    ASSERT_TRUE(other.loadFromString(edit.saveToString()));
    EXPECT_EQ(other.document(), loaded);
}

// Goes through the Qt document only, with no RTF between. The cases that could get lost there are
// a tab and a line separator inside a run, a paragraph without runs, and an emoji that takes two
// UTF-16 units.
TEST_F(RichEditTest, ShowsTheModelItWasGiven) {
    Document doc;
    doc.paragraphs.push_back({Alignment::Right,
                              {{"粗体", format(10.5, true)},
                               {"斜体", format(9, false, true, false, 0x336699, "黑体")},
                               {"u\tv\u2028w", format(20, false, false, true, {}, "Arial")}}});
    doc.paragraphs.push_back({Alignment::Left, {}});
    doc.paragraphs.push_back({Alignment::Justify, {{"😀", format(12)}}});
    edit.setDocument(doc);
    EXPECT_EQ(edit.document(), doc);
}

// Tables, pictures, lists and kept groups come back from the Qt document as they went in,
// and the text of table cells is found like any other.
TEST_F(RichEditTest, ShowsTablesPicturesListsAndKeepsWhatItCannotShow) {
    // The first row merges its second and third cells (\clmgf opens the merge, \clmrg continues
    // it); the second row has three separate cells. The header and the list label are there to be
    // kept or turned into properties, not to show up as text.
    const std::string rtf =
        R"({\rtf1\ansi{\fonttbl{\f0\fcharset134 SimSun;}}{\header\pard Head\par})"
        R"(\pard\plain\f0 top\par\trowd\cellx1500\clmgf\cellx3000\clmrg\cellx4500)"
        R"(\pard\intbl\plain\f0 a\cell\pard\intbl\plain\f0 <#YSMC#>\cell\pard\intbl\cell\row)"
        R"(\trowd\cellx1500\cellx3000\cellx4500\pard\intbl\plain\f0 b\cell)"
        R"(\pard\intbl\plain\f0 c\cell\pard\intbl\plain\f0 d\cell\row)"
        R"(\pard\plain\f0 pic{\pict\picw4\pich2\picwgoal600\pichgoal300\pngblip 89504e47})"
        R"({\pict\wmetafile8 0102}\par\pard{\listtext \u8226?\tab}\ls1\plain\f0 item\par})";
    ASSERT_TRUE(edit.loadFromString(rtf)) << edit.lastError();
    // What the reader alone makes of the data, as the measure for what the control shows and
    // saves. It has nine paragraphs, the empty merged cell among them, and the control shows
    // eight.
    Document loaded = readRtf(rtf).document;
    Document shown = edit.document();
    EXPECT_EQ(shown.paragraphs.size(), loaded.paragraphs.size() - 1)
        << testing::PrintToString(shown);
    // The cell merged into its neighbour shows no paragraph of its own.
    EXPECT_EQ(loaded.text(), "top\na\n<#YSMC#>\n\nb\nc\nd\npic\nitem");
    EXPECT_EQ(edit.text(), "top\na\n<#YSMC#>\nb\nc\nd\npic\nitem");
    QTextDocument* qt = edit.widget()->document();
    int tables = 0, images = 0;
    // A QTextTable is a QTextFrame, so tables turn up among the root frame's children; the cast
    // gives null for any other frame, which adds 0.
    for (QTextFrame* f : qt->rootFrame()->childFrames())
        tables += qobject_cast<QTextTable*>(f) != nullptr;
    for (QTextBlock b = qt->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            images += it.fragment().charFormat().isImageFormat();
    EXPECT_EQ(tables, 1);
    // Both count as images, although the PNG data is no more than the first four bytes of a PNG
    // signature: a picture that cannot be decoded still holds its place.
    EXPECT_EQ(images, 2);
    int p = edit.find("<#YSMC#>", 0);
    ASSERT_GE(p, 0);
    edit.select(p, 8);
    edit.replaceSelection("某路段");
    EXPECT_NE(edit.text().find("某路段"), std::string::npos);
    // The merged pair of cells comes back as the one wide cell it shows.
    Document back = readRtf(edit.saveToString()).document;
    EXPECT_EQ(back.text(), "top\na\n某路段\nb\nc\nd\npic\nitem");
    ASSERT_EQ(back.paragraphs.size(), loaded.paragraphs.size() - 1);
    // The right edges of the row that the paragraph ends. A paragraph that ends no row gives an
    // empty list, so a wrong index fails the comparison instead of reading an empty optional.
    auto edges = [](const Paragraph& p) {
        std::vector<int> out;
        for (const auto& c : p.endsRow.value_or(TableRow{}).cells) out.push_back(c.rightEdge);
        return out;
    };
    // The merged cells ended at 3000 and 4500, and the one wide cell keeps the outer edge. From
    // here on, indexes in the saved copy are one lower than in the loaded model, because the
    // merged cell's paragraph is gone: 5 there is 6 here.
    EXPECT_EQ(edges(back.paragraphs[2]), (std::vector<int>{1500, 4500}));
    EXPECT_EQ(edges(back.paragraphs[5]), edges(loaded.paragraphs[6]));
    for (size_t i : {1, 2, 3, 4, 5}) EXPECT_TRUE(back.paragraphs[i].inTable) << i;
    EXPECT_EQ(back.paragraphs[7].list, loaded.paragraphs[8].list);
    EXPECT_EQ(back.paragraphs[0].runs.at(0).kept, loaded.paragraphs[0].runs.at(0).kept);
    EXPECT_EQ(back.paragraphs[6].runs, loaded.paragraphs[7].runs);  // both pictures
}

// Lines and labels as the program that wrote the data shows them: a table read without a
// border word has none, one with them has them; a list level whose number format is "none"
// (LibreOffice's headings) shows no label and keeps its list when written back.
TEST_F(RichEditTest, TablesAndListLevelsShowTheLinesAndLabelsTheDataGives) {
    struct Case {
        const char* row;
        int border;
    };
    // The first and third rows both lack border words and differ only in \trgaph108: the first
    // must show no lines, the third must show them. The second has the gap and a border word, and
    // shows lines.
    for (const Case& c : {Case{R"(\trowd\trgaph108\cellx1500\cellx3000)", 0},
                          Case{R"(\trowd\trgaph108\clbrdrt\brdrs\brdrw10\cellx1500\cellx3000)", 1},
                          Case{R"(\trowd\cellx1500\cellx3000)", 1}}) {
        const std::string rtf = std::string(R"({\rtf1\ansi )") + c.row +
                                R"(\pard\intbl a\cell\pard\intbl b\cell\row\pard after\par})";
        ASSERT_TRUE(edit.loadFromString(rtf)) << edit.lastError();
        QTextTable* table = nullptr;
        // Keeps the first table found and passes over the frames after it.
        for (QTextFrame* f : edit.widget()->document()->rootFrame()->childFrames())
            table = table ? table : qobject_cast<QTextTable*>(f);
        ASSERT_NE(table, nullptr) << c.row;
        EXPECT_EQ(table->format().border(), c.border) << c.row;
    }
    const std::string outline =
        R"({\rtf1\ansi{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc255\leveljc0)"
        R"(\levelstartat1\levelfollow2{\leveltext \'00;}{\levelnumbers;}\fi0\li0}\listid1}})"
        R"({\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}})"
        R"(\pard\plain{\listtext\pard\plain \tab}\ls1\ilvl0 Heading\par\pard body\par})";
    ASSERT_TRUE(edit.loadFromString(outline)) << edit.lastError();
    QTextBlock heading = edit.widget()->document()->begin();
    ASSERT_NE(heading.textList(), nullptr);
    // The block still belongs to a QTextList, which is how its list survives saving; the undefined
    // style is what leaves the label out.
    EXPECT_EQ(heading.textList()->format().style(), QTextListFormat::ListStyleUndefined);
    Document back = readRtf(edit.saveToString()).document;
    ASSERT_TRUE(back.paragraphs.at(0).list.has_value());
    EXPECT_EQ(back.paragraphs[0].list->format.format, 255);
    EXPECT_FALSE(back.paragraphs[0].list->numbered);
}

// The images the control shows for its pictures, in their order.
std::vector<QImage> shownImages(QTextDocument& qt) {
    std::vector<QImage> images;
    for (QTextBlock b = qt.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextCharFormat cf = it.fragment().charFormat();
            if (!cf.isImageFormat()) continue;
            // The format holds just a name, and the picture itself is a resource of the document
            // under that name. If there is none, the variant converts to a null image, so callers
            // that look at pixels check isNull first.
            QVariant v = qt.resource(QTextDocument::ImageResource, QUrl(cf.toImageFormat().name()));
            images.push_back(v.value<QImage>());
        }
    return images;
}

// A Windows metafile is drawn (by libwmf's wmf2gd, from the test profile); an enhanced
// metafile, which nothing here draws, is a box that says what it keeps; both are written
// back byte for byte.
TEST_F(RichEditTest, MetafilesShownOrLabelledAndKeptAsTheyStood) {
    // A red rectangle on 2000 x 1000 logical units, as WMF records.
    const std::string wmf =
        "010009000003280000000100070000000000050000000b0200000000050000000c02e803d00707000000fc02"
        "0000c01010000000040000002d010000070000001b0484036c0764006400030000000000";
    // The goal sizes are in twips, 1440 to the inch, and set the size on screen; \picw and \pich
    // describe the metafile's own extent and must come back unchanged with the rest.
    const std::string rtf = R"({\rtf1\ansi\pard {\pict\wmetafile8\picw2000\pich1000)"
                            R"(\picwgoal1500\pichgoal750 )" +
                            wmf + R"(}{\pict\emfblip\picwgoal1500\pichgoal750 0102}\par})";
    ASSERT_TRUE(edit.loadFromString(rtf));
    std::vector<QImage> images = shownImages(*edit.widget()->document());
    ASSERT_EQ(images.size(), 2u);
    ASSERT_FALSE(images[0].isNull());
    // One point in the middle, held against bounds and not an exact color, so the scaling of the
    // drawing does not decide the result.
    QColor middle = images[0].pixelColor(images[0].width() / 2, images[0].height() / 2);
    EXPECT_GT(middle.red(), 150) << "the metafile's red rectangle";
    EXPECT_LT(middle.green(), 80);
    QColor box = images[1].pixelColor(2, 2);
    EXPECT_EQ(box, QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(images[1].width(), 100);  // 1500 twips at 96 dpi
    std::string saved = edit.saveToString();
    EXPECT_NE(
        saved.find(R"({\pict\wmetafile8\picw2000\pich1000\picwgoal1500\pichgoal750 )" + wmf + "}"),
        std::string::npos);
    EXPECT_NE(saved.find(R"({\pict\emfblip\picwgoal1500\pichgoal750 0102})"), std::string::npos);
}

// A floating picture, in the shape group LibreOffice writes, shows at the shape's size and
// is written back as it stood.
TEST_F(RichEditTest, ShapePicturesShownAtTheirSizeAndKept) {
    // The picture claims a size of 1 x 1 at 100 percent, so a width of 200 can only come from the
    // shape: (3000 - 0) twips / 1440 * 96 dpi = 200.
    const std::string shape =
        R"({\*\shpinst\shpleft0\shptop0\shpright3000\shpbottom1500\shpwr3{\sp{\sn pib}{\sv )"
        R"({\pict\picscalex100\picscaley100\picw1\pich1\pngblip 89504e47}}}})";
    ASSERT_TRUE(edit.loadFromString(R"({\rtf1\ansi\pard a{\shp)" + shape + R"(}b\par})"));
    std::vector<QImage> images = shownImages(*edit.widget()->document());
    ASSERT_EQ(images.size(), 1u);
    // Taken from the image format, which holds the size the picture is shown at; the size of the
    // image resource may differ.
    int width = 0;
    for (QTextBlock b = edit.widget()->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                width = static_cast<int>(it.fragment().charFormat().toImageFormat().width());
    EXPECT_EQ(width, 200);  // 3000 twips
    // The picture takes a position in the control but adds nothing to the text.
    EXPECT_EQ(edit.text(), "ab");
    EXPECT_NE(edit.saveToString().find(shape), std::string::npos);
}

// The editor's user may delete a field's invisible end or start: the field then ends with
// its paragraph, and the text after it stays outside it.
TEST_F(RichEditTest, AFieldWhoseEndWasDeletedEndsWithItsParagraph) {
    ASSERT_TRUE(edit.loadFromString(
        R"({\rtf1\ansi\pard a{\field{\*\fldinst HYPERLINK "http://x.cn"}{\fldrslt link}} b\par)"
        R"(\pard {\field{\*\fldinst PAGE}{\fldrslt 1}} c\par})"));
    // Kept groups are left out of text() though each takes a position, so this string stays the
    // same after the deletions below, and positions for select cannot be counted from it.
    EXPECT_EQ(edit.text(), "alink b\n1 c");
    // Each kept group counts as a character: a [start] link [end] " b", then [start] 1 [end].
    edit.select(6, 1);  // the end of the link
    edit.replaceSelection("");
    // Deleting the link's end moved everything behind it up by one: a is 0, the start 1, link 2 to
    // 5, " b" 6 and 7, the paragraph break 8, and the page field's start 9.
    edit.select(9, 1);  // the start of the page field
    edit.replaceSelection("");
    EXPECT_EQ(edit.text(), "alink b\n1 c");
    Document back = readRtf(edit.saveToString()).document;
    ASSERT_EQ(back.paragraphs.size(), 2u);
    const auto& first = back.paragraphs[0].runs;
    ASSERT_TRUE(first.back().kept) << edit.saveToString();
    EXPECT_EQ(first.back().kept->kind, KeptGroup::Kind::FieldEnd);
    // The page field's end has lost its start, and an end alone would close nothing, so it is not
    // written. The message reads r.kept only when the check fails, which is when it is set.
    for (const auto& r : back.paragraphs[1].runs) EXPECT_FALSE(r.kept) << r.kept->rtf;
    EXPECT_EQ(back.text(), "alink b\n1 c");

    // A field across paragraphs, as a table of contents is, stays whole.
    ASSERT_TRUE(edit.loadFromString(
        R"({\rtf1\ansi\pard {\field{\*\fldinst TOC}{\fldrslt one\par\pard two}}\par})"));
    back = readRtf(edit.saveToString()).document;
    // Closing each open field at its paragraph's end would put an end behind "one". The first
    // paragraph's last run is still plain text, and the end stands in the second.
    ASSERT_EQ(back.paragraphs.size(), 2u);
    EXPECT_EQ(back.paragraphs[0].runs.back().text, "one");
    ASSERT_TRUE(back.paragraphs[1].runs.back().kept);
    EXPECT_EQ(back.paragraphs[1].runs.back().kept->kind, KeptGroup::Kind::FieldEnd);
}

TEST_F(RichEditTest, RefusedDataLeavesTheContent) {
    setParagraphs({"keep"});
    // Nothing at all, text that is no RTF, and a header cut short: each is turned down before the
    // old content is touched.
    for (std::string data : {"", "plain text", "{\\rt"}) {
        EXPECT_FALSE(edit.loadFromString(data)) << data;
        EXPECT_FALSE(edit.lastError().empty());
        EXPECT_EQ(edit.text(), "keep");
    }
    // Cut-off data loads what is there and says so.
    EXPECT_TRUE(edit.loadFromString("{\\rtf1\\ansi a\\par b"));
    EXPECT_EQ(edit.text(), "a\nb");
    // Here the load returned true and still left an error, so a caller who must know whether the
    // data was complete has to look at lastError as well as the result.
    EXPECT_FALSE(edit.lastError().empty());
    EXPECT_FALSE(edit.loadFromFile("/nonexistent/x.rtf"));
    EXPECT_EQ(edit.text(), "a\nb");
}

TEST_F(RichEditTest, StreamsAndFiles) {
    setParagraphs({"编制说明", "第二段"});
    std::stringstream stream;
    // Six bytes that are not RTF. Saving writes behind them at the stream's position, so the saved
    // data begins at offset 6.
    stream << "prefix";
    ASSERT_TRUE(edit.saveToStream(stream));
    stream.seekg(6);  // loading reads from the stream's position to its end
    TRichEdit fromStream;
    ASSERT_TRUE(fromStream.loadFromStream(stream));
    EXPECT_EQ(fromStream.text(), "编制说明\n第二段");

    auto dir = std::filesystem::temp_directory_path() / "richedit-test-files";
    std::filesystem::create_directories(dir);
    std::string path = (dir / "编制说明.rtf").string();
    // The file name is Chinese on purpose, so the path has to pass through as UTF-8 both when
    // saving and when loading.
    ASSERT_TRUE(edit.saveToFile(path));
    TRichEdit fromFile;
    ASSERT_TRUE(fromFile.loadFromFile(path));
    EXPECT_EQ(fromFile.document(), edit.document());
    // Saving does not create directories; a missing one makes it return false.
    EXPECT_FALSE(edit.saveToFile((dir / "missing" / "x.rtf").string()));
    std::filesystem::remove_all(dir);
}

TEST_F(RichEditTest, PositionsCountCharacters) {
    setParagraphs({"中文abc", "第二段😀x"});
    EXPECT_EQ(edit.text(), "中文abc\n第二段😀x");
    // Five characters, the paragraph break at 5, then 第二段 at 6 to 8, the emoji at 9 and 10, and x
    // at 11 make 12.
    EXPECT_EQ(edit.textLength(), 12);
    EXPECT_EQ(edit.find("ABC", 0), 2);
    EXPECT_EQ(edit.find("第二", 0), 6);
    EXPECT_EQ(edit.find("x", 0), 11);  // the emoji counts two, as in the control
    EXPECT_EQ(TRichEdit::charLength("😀中a"), 4);
    edit.select(6, 3);
    EXPECT_EQ(edit.selText(), "第二段");
    EXPECT_EQ(edit.selStart(), 6);
    EXPECT_EQ(edit.selLength(), 3);
    edit.select(3, 4);
    EXPECT_EQ(edit.selText(), "bc\n第");
    // Position 10 lies between the two halves of the emoji. The length is counted from there to
    // the end at 12, which gives 2.
    edit.select(10, 100);  // clamped to the end
    EXPECT_EQ(edit.selLength(), 2);
}

TEST_F(RichEditTest, FindIgnoresCaseAndWordsAndStartsAtThePosition) {
    setParagraphs({"aXbxcX", "xyz"});
    struct Case {
        std::string what;
        int from, found;
    };
    // The positions are a 0, X 1, b 2, x 3, c 4, X 5, the break 6, and xyz 7 to 9. A match at the
    // starting position counts, a start below 0 is taken as 0, one past the end finds nothing, and
    // so does an empty search text.
    for (const Case& c : std::vector<Case>{{"x", 0, 1},
                                           {"x", 2, 3},
                                           {"X", 4, 5},
                                           {"x", 6, 7},
                                           {"XYZ", 0, 7},
                                           {"bXc", 0, 2},
                                           {"x", 8, -1},
                                           {"", 0, -1},
                                           {"q", 0, -1},
                                           {"x", 100, -1},
                                           {"a", -5, 0}})
        EXPECT_EQ(edit.find(c.what, c.from), c.found) << c.what << " from " << c.from;
}

// The search keeps up with every kind of change to the content.
TEST_F(RichEditTest, FindSeesEveryEdit) {
    setParagraphs({"abc", "def"});
    EXPECT_EQ(edit.find("def", 0), 4);
    edit.select(1, 0);
    // sendEvent delivers the key before it returns, so the text can be checked right after. The
    // event's text is what gets typed; the key code stays unknown.
    for (QString key : {"中", "x"}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
        QApplication::sendEvent(edit.widget(), &press);
    }
    EXPECT_EQ(edit.text(), "a中xbc\ndef");
    EXPECT_EQ(edit.find("中X", 0), 1);
    EXPECT_EQ(edit.find("def", 0), 6);
    edit.select(0, 3);
    edit.setBold(true);
    edit.setAlignment(Alignment::Center);
    EXPECT_EQ(edit.find("def", 0), 6);
    edit.widget()->undo();
    edit.widget()->undo();
    edit.widget()->undo();
    // How much three undo steps take back is left open: the expected position is worked out from
    // the text as it then stands. QString counts in the same units as find.
    EXPECT_EQ(edit.find("def", 0),
              static_cast<int>(QString::fromStdString(edit.text()).indexOf("def")));
    edit.select(3, 2);
    edit.replaceSelection("\n\n");
    EXPECT_EQ(edit.find("ef", 0),
              static_cast<int>(QString::fromStdString(edit.text()).indexOf("ef")));
    ASSERT_TRUE(edit.loadFromString("{\\rtf1 zz\\par abc}"));
    EXPECT_EQ(edit.find("ABC", 0), 3);
    EXPECT_EQ(edit.find("z\nA", 0), -1);  // never across paragraphs
}

TEST_F(RichEditTest, MarkersReplacedByValues) {
    struct Case {
        std::string text, marker, value, result;
    };
    // Among these are markers side by side, an empty value, a marker in another case, values that
    // hold the marker themselves, and an emoji before the marker, where counting it as one
    // character would shift the selection.
    std::vector<Case> cases = {
        {"<#A#><#A#>", "<#A#>", "x", "xx"},
        {"a<#A#>b<#A#>", "<#A#>", "", "ab"},
        {"名称：<#ysmc#>。", "<#YSMC#>", "测试项目", "名称：测试项目。"},
        {"<#A#><#A#>", "<#A#>", "<#A#>", "<#A#><#A#>"},
        {"<#A#>", "<#A#>", "v<#A#>", "v<#A#>"},
        {"😀<#A#>😀<#A#>", "<#A#>", "值", "😀值😀值"},
    };
    for (const Case& c : cases) {
        // The second paragraph shows that replacing goes on past a paragraph break. It changes
        // only in the cases whose marker is "<#A#>", which the expected text below allows for.
        setParagraphs({c.text, "<#A#>"});
        replaceAll(c.marker, c.value);
        EXPECT_EQ(edit.text(), c.result + "\n" + (c.marker == "<#A#>" ? c.value : "<#A#>"))
            << c.text;
    }
}

TEST_F(RichEditTest, ReplacementKeepsTheRunsFormat) {
    Document doc;
    doc.paragraphs.push_back(
        {Alignment::Left, {{"a", format(12)}, {"<#A#>", format(14, true)}, {"b", format(12)}}});
    edit.setDocument(doc);
    // The marker is looked for in lower case and found in upper case; the new text takes the
    // format of the run it replaces, not that of its neighbours.
    replaceAll("<#a#>", "值");
    ASSERT_EQ(runs().size(), 3u);
    EXPECT_EQ(runs()[1].text, "值");
    EXPECT_TRUE(runs()[1].format.bold);
    EXPECT_EQ(runs()[1].format.size, 14);
}

TEST_F(RichEditTest, ReplaceSelectionOrInsertAtCaret) {
    setParagraphs({"abcdef"});
    edit.select(1, 2);
    edit.replaceSelection("XY");
    EXPECT_EQ(edit.text(), "aXYdef");
    // A selection of length 0 is a caret, here at the very end, so the text is inserted and
    // nothing is removed.
    edit.select(6, 0);
    edit.replaceSelection("中");
    EXPECT_EQ(edit.text(), "aXYdef中");
    edit.select(0, 3);
    edit.replaceSelection("");
    EXPECT_EQ(edit.text(), "def中");
    EXPECT_EQ(edit.selLength(), 0);
}

TEST_F(RichEditTest, ReadOnlyRefusesTypingButNotReplacement) {
    setParagraphs({"ab"});
    auto type = [&](const QString& text) {
        edit.select(edit.textLength(), 0);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(edit.widget(), &press);
    };
    edit.setReadOnly(true);
    EXPECT_TRUE(edit.readOnly());
    type("x");
    EXPECT_EQ(edit.text(), "ab");
    edit.select(0, 1);
    // Read-only stops the user's keys and not the program, so markers can be filled in while the
    // control is locked.
    edit.replaceSelection("值");
    EXPECT_EQ(edit.text(), "值b");
    edit.setReadOnly(false);
    type("x");
    EXPECT_EQ(edit.text(), "值bx");
}

TEST_F(RichEditTest, FormattingOfTheSelection) {
    struct Case {
        const char* name;
        std::function<void(TRichEdit&, bool)> apply;
        std::function<bool(const CharFormat&)> has;
    };
    // Each case pairs a setter with a test on the model. Switching the size "off" sets 12, the
    // size setParagraphs gives, so that case fits the same steps as the others.
    std::vector<Case> cases = {
        {"bold", [](TRichEdit& e, bool on) { e.setBold(on); },
         [](const CharFormat& f) { return f.bold; }},
        {"italic", [](TRichEdit& e, bool on) { e.setItalic(on); },
         [](const CharFormat& f) { return f.italic; }},
        {"underline", [](TRichEdit& e, bool on) { e.setUnderline(on); },
         [](const CharFormat& f) { return f.underline; }},
        {"size", [](TRichEdit& e, bool on) { e.setFontSize(on ? 20 : 12); },
         [](const CharFormat& f) { return f.size == 20; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setParagraphs({"abcdef"});
        edit.select(1, 3);
        c.apply(edit, true);
        auto r = runs();
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].text, "a");
        EXPECT_FALSE(c.has(r[0].format));
        EXPECT_EQ(r[1].text, "bcd");
        EXPECT_TRUE(c.has(r[1].format));
        EXPECT_FALSE(c.has(r[2].format));
        edit.select(2, 1);
        c.apply(edit, false);
        r = runs();
        // Taking the format off "c" alone splits the middle run: a, b, c, d, ef.
        ASSERT_EQ(r.size(), 5u);
        EXPECT_EQ(r[2].text, "c");
        EXPECT_FALSE(c.has(r[2].format));
        EXPECT_TRUE(c.has(r[3].format));
    }
}

TEST_F(RichEditTest, FormattingAtTheCaret) {
    setParagraphs({"abcdef"});
    edit.select(3, 0);
    // With nothing selected, the setters change the format that the next insertion will use and
    // leave the existing text alone.
    edit.setBold(true);
    edit.setFontSize(20);
    EXPECT_TRUE(edit.insertionFormat().bold);
    EXPECT_EQ(edit.insertionFormat().size, 20);
    EXPECT_EQ(runs().size(), 1u);  // nothing selected, nothing changed yet
    edit.replaceSelection("X");
    // Changes only the weight of the pending format. The size of 20 set earlier stays, so Y comes
    // out at 20 without bold.
    edit.setBold(false);
    edit.replaceSelection("Y");
    auto r = runs();
    ASSERT_EQ(r.size(), 4u) << edit.text();
    EXPECT_EQ(r[0].text, "abc");
    EXPECT_FALSE(r[0].format.bold);
    EXPECT_EQ(r[1].text, "X");
    EXPECT_TRUE(r[1].format.bold);
    EXPECT_EQ(r[1].format.size, 20);
    EXPECT_EQ(r[2].text, "Y");
    EXPECT_FALSE(r[2].format.bold);
    EXPECT_EQ(r[2].format.size, 20);
    EXPECT_EQ(r[3].text, "def");
    EXPECT_EQ(r[3].format.size, 12);
}

TEST_F(RichEditTest, AlignmentOfTheSelectedParagraphs) {
    setParagraphs({"one", "two", "three"});
    // Positions 1 to 5 cover "ne", the break and the "t" of "two". Touching part of a paragraph is
    // enough to align all of it.
    edit.select(1, 4);  // from inside the first paragraph into the second
    edit.setAlignment(Alignment::Center);
    // The third paragraph starts at 8, so this is a caret inside it; without a selection, the
    // caret's paragraph is aligned.
    edit.select(9, 0);
    edit.setAlignment(Alignment::Right);
    EXPECT_EQ(edit.alignment(), Alignment::Right);
    Document doc = edit.document();
    EXPECT_EQ(doc.paragraphs[0].alignment, Alignment::Center);
    EXPECT_EQ(doc.paragraphs[1].alignment, Alignment::Center);
    EXPECT_EQ(doc.paragraphs[2].alignment, Alignment::Right);
    edit.select(0, 0);
    edit.setAlignment(Alignment::Left);
    EXPECT_EQ(edit.document().paragraphs[0].alignment, Alignment::Left);
    EXPECT_EQ(edit.document().paragraphs[1].alignment, Alignment::Center);
}

TEST_F(RichEditTest, DefaultFont) {
    TRichEdit fresh;
    CharFormat f = fresh.insertionFormat();
    EXPECT_EQ(f.fontName, "MS Sans Serif");
    EXPECT_EQ(f.size, 8);
    fresh.replaceSelection("中文");
    std::string rtf = fresh.saveToString();
    // Chinese text gets a font entry with charset 134, the GB2312 one, while the face name stays
    // as it is.
    EXPECT_NE(rtf.find("\\fcharset134 MS Sans Serif;"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\fs16"), std::string::npos) << rtf;
    Document back = readRtf(rtf).document;
    EXPECT_EQ(back.paragraphs.at(0).runs.at(0).format.fontName, "MS Sans Serif");
}

TEST_F(RichEditTest, PopupMenuSlot) {
    setParagraphs({"text"});
    edit.widget()->resize(300, 200);
    std::vector<std::pair<int, int>> calls;
    EXPECT_FALSE(edit.hasPopupMenu());
    edit.contextMenuAt(10, 20);  // no popup menu: nothing happens
    edit.setPopupMenu([&](int x, int y) { calls.emplace_back(x, y); });
    EXPECT_TRUE(edit.hasPopupMenu());
    edit.contextMenuAt(10, 20);
    ASSERT_EQ(calls.size(), 1u);
    // The handler gets screen coordinates, mapped from the viewport and not from the widget, whose
    // frame could shift them.
    QPoint expected = edit.widget()->viewport()->mapToGlobal(QPoint(10, 20));
    EXPECT_EQ(calls[0], std::make_pair(expected.x(), expected.y()));
    // An empty function takes the menu away again, so the next call must leave the count at 1.
    edit.setPopupMenu({});
    edit.contextMenuAt(10, 20);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(RichEditTest, PrintsToPdf) {
    std::vector<std::string> lines;
    for (int k = 0; k < 200; ++k) lines.push_back("第" + std::to_string(k) + "行 编制说明");
    setParagraphs(lines);
    auto dir = std::filesystem::temp_directory_path() / "richedit-test-print";
    std::filesystem::create_directories(dir);
    std::string pdf = (dir / "out.pdf").string();
    ASSERT_TRUE(edit.print("编制说明", pdf));
    std::ifstream in(pdf, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(data.rfind("%PDF", 0), 0u);
    // Two hundred lines take more than one page.
    size_t pages = 0;
    // The line break in the search text keeps out "/Type /Pages", the page tree's own entry, which
    // would otherwise be counted as a page.
    for (size_t at = data.find("/Type /Page\n"); at != std::string::npos;
         at = data.find("/Type /Page\n", at + 1))
        ++pages;
    EXPECT_GT(pages, 1u);
    // The title, UTF-16 in the document information.
    EXPECT_NE(data.find("/Title (\xfe\xff\x7f\x16\x52\x36\x8b\xf4\x66\x0e)"), std::string::npos);
    // After a failure the PDF stays on disk to be looked at.
    if (!HasFailure()) std::filesystem::remove_all(dir);
}

}  // namespace
