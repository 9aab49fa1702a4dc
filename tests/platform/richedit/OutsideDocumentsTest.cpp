// Documents other programs wrote (LibreOffice, pandoc, abiword) go through the control
// unedited: loaded, saved, and LibreOffice must make the same document of our copy as of
// the original: text, table cells, pictures and their sizes, faces, notes, header, footer.
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/richedit/RichEdit.h"
#include "platform/richedit/WordConverter.h"
#include "tests/platform/richedit/OutsideTools.h"

namespace fs = std::filesystem;
using platform::TRichEdit;

namespace {

using outside::onPath;
using outside::qtApp;
using outside::writeFile;

using outside::pngBytes;

// The flat ODF text document every case starts from. Like every document LibreOffice saves,
// it names its default Asian font: without one, LibreOffice's RTF (with Noto CJK installed)
// refers to a default Asian font that its own font table lacks.
std::string flatOdf() {
    std::string png = pngBytes().toBase64().toStdString();
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls>
<style:font-face style:name="宋体" svg:font-family="宋体"/>
<style:font-face style:name="黑体" svg:font-family="黑体"/>
<style:font-face style:name="Arial" svg:font-family="Arial"/>
</office:font-face-decls>
<office:styles>
<style:default-style style:family="paragraph"><style:text-properties style:font-name-asian="宋体"/></style:default-style>
</office:styles>
<office:automatic-styles>
<style:style style:name="T1" style:family="text"><style:text-properties style:font-name="Arial" style:font-name-asian="黑体" fo:font-weight="bold"/></style:style>
<style:style style:name="T2" style:family="text"><style:text-properties style:font-name="Arial" style:font-name-asian="宋体"/></style:style>
<style:style style:name="Tbl" style:family="table"><style:table-properties style:width="12cm" table:align="left"/></style:style>
<style:style style:name="ColA" style:family="table-column"><style:table-column-properties style:column-width="4cm"/></style:style>
<style:style style:name="ColB" style:family="table-column"><style:table-column-properties style:column-width="8cm"/></style:style>
<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/><style:header-style/><style:footer-style/></style:page-layout>
<text:list-style style:name="L1"><text:list-level-style-bullet text:level="1" text:bullet-char="•"><style:list-level-properties text:space-before="0.6cm" text:min-label-width="0.6cm"/></text:list-level-style-bullet></text:list-style>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header><text:p>页眉文字</text:p></style:header><style:footer><text:p>页脚文字</text:p></style:footer></style:master-page></office:master-styles>
<office:body><office:text>
<text:p><text:span text:style-name="T1">黑体标题</text:span></text:p>
<text:p><text:span text:style-name="T2">宋体正文</text:span><text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>脚注内容</text:p></text:note-body></text:note></text:p>
<table:table table:name="T" table:style-name="Tbl"><table:table-column table:style-name="ColA"/><table:table-column table:style-name="ColB"/>
<table:table-row><table:table-cell office:value-type="string"><text:p>名称</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>&lt;#YSMC#&gt;</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>单位</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>某设计院</text:p></table:table-cell></table:table-row>
</table:table>
<text:p>图片：<draw:frame draw:name="img1" text:anchor-type="as-char" svg:width="2cm" svg:height="1cm"><draw:image><office:binary-data>)" +
           png + R"(</office:binary-data></draw:image></draw:frame></text:p>
<text:list text:style-name="L1"><text:list-item><text:p>第一项</text:p></text:list-item><text:list-item><text:p>第二项</text:p></text:list-item></text:list>
<text:p>结尾</text:p>
</office:text></office:body></office:document>
)";
}

// The same content as pandoc reads it.
const char* const kMarkdown = R"(黑体标题

宋体正文[^1]

  名称   <#YSMC#>
  ------ ----------
  单位   某设计院

图片：![](picture.png){width=2cm height=1cm}

- 第一项
- 第二项

结尾

[^1]: 脚注内容
)";

// The document is parsed without namespace processing, so names are matched with their prefix, as
// in svg:width. A missing attribute gives an empty string, which the code below takes as not set.
QString attribute(const QDomElement& e, const char* name) {
    return e.attribute(QString::fromLatin1(name));
}

// What LibreOffice made of a document, from its flat ODF.
struct Facts {
    std::vector<std::string> paragraphs;  // body text, table cells included
    std::vector<std::string> cells;
    std::vector<std::string> pictures;  // "width x height" of each picture
    // One entry for each paragraph inside a note body; these are not repeated in paragraphs.
    std::vector<std::string> notes;
    std::string header, footer;
    int listItems = 0;
    // The Latin and the Asian face of the span or paragraph holding each text.
    std::map<std::string, std::pair<std::string, std::string>> faces;
};

std::string textOf(const QDomElement& e) {
    std::string out;
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isText()) out += n.toText().data().toStdString();
        QDomElement c = n.toElement();
        // A text node has been added above and is no element, so it stops here. Notes are reported
        // on their own, and a frame's text would include the base64 data of its picture.
        if (c.isNull() || c.tagName() == "text:note" || c.tagName() == "draw:frame") continue;
        // ODF writes tabs and extra spaces as empty elements, which the recursion alone would
        // drop.
        if (c.tagName() == "text:tab") out += '\t';
        if (c.tagName() == "text:s") out += ' ';
        out += textOf(c);
    }
    return out;
}

// Text properties of the styles: the faces they set and the style they inherit from.
struct StyleFaces {
    // Empty means that the style sets no such face and leaves it to its parent.
    std::string latin, asian;
    QString parent;
};
using StyleMap = std::map<QString, StyleFaces>;

// Searches the whole tree, so automatic and named styles land in one map under their names. The
// paragraph defaults have no name to be looked up by and are returned apart from them.
void collectStyles(const QDomElement& root, StyleMap& styles, StyleFaces& defaults) {
    // Leaves the faces as they are when the style has no text properties; otherwise an absent
    // attribute becomes an empty face, still to be resolved.
    auto faces = [](const QDomElement& s, StyleFaces& f) {
        QDomElement tp = s.firstChildElement("style:text-properties");
        if (tp.isNull()) return;
        f.latin = attribute(tp, "style:font-name").toStdString();
        f.asian = attribute(tp, "style:font-name-asian").toStdString();
    };
    QDomNodeList list = root.elementsByTagName("style:style");
    for (int i = 0; i < list.size(); ++i) {
        QDomElement s = list.at(i).toElement();
        StyleFaces& f = styles[attribute(s, "style:name")];
        f.parent = attribute(s, "style:parent-style-name");
        faces(s, f);
    }
    QDomNodeList defaultStyles = root.elementsByTagName("style:default-style");
    for (int i = 0; i < defaultStyles.size(); ++i) {
        QDomElement s = defaultStyles.at(i).toElement();
        // The paragraph family's defaults are the last resort for body text; those of other
        // families are passed over.
        if (attribute(s, "style:family") == "paragraph") faces(s, defaults);
    }
}

// Fills the faces still unset from the style and the styles it inherits from.
void resolveFaces(const StyleMap& styles, QString name, std::pair<std::string, std::string>& face) {
    // The nearest style wins because a face already set is not replaced. A style that sets just
    // the Asian face therefore still gets its Latin one from a parent. The depth limit ends the
    // walk if parents form a loop.
    for (int depth = 0; depth < 16 && !name.isEmpty(); ++depth) {
        auto it = styles.find(name);
        if (it == styles.end()) return;
        if (face.first.empty()) face.first = it->second.latin;
        if (face.second.empty()) face.second = it->second.asian;
        name = it->second.parent;
    }
}

// Failures to open or parse are recorded without stopping, and the lookups in an empty tree then
// give empty facts. Two such results would compare equal, so the tests also check some facts
// against the known source.
Facts factsOf(const std::string& fodtPath) {
    Facts f;
    QFile file(QString::fromStdString(fodtPath));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fodtPath;
    QDomDocument dom;
    EXPECT_TRUE(dom.setContent(&file)) << fodtPath;
    QDomElement root = dom.documentElement();
    StyleMap styles;
    StyleFaces defaults;
    collectStyles(root, styles, defaults);
    QDomElement body = root.firstChildElement("office:body").firstChildElement("office:text");
    QDomNodeList ps = body.elementsByTagName("text:p");
    for (int i = 0; i < ps.size(); ++i) {
        QDomElement p = ps.at(i).toElement();
        bool inNote = false;
        // The whole chain of ancestors is looked at, as a note's paragraph may lie deeper than
        // directly in the note body. The walk ends above the document node, whose empty tag name
        // matches nothing.
        for (QDomNode up = p.parentNode(); !up.isNull(); up = up.parentNode())
            inNote = inNote || up.toElement().tagName() == "text:note-body";
        std::string text = textOf(p);
        if (inNote) {
            f.notes.push_back(text);
            continue;
        }
        f.paragraphs.push_back(text);
        if (p.parentNode().toElement().tagName() == "table:table-cell") f.cells.push_back(text);
        // The face of the paragraph's first span, or else of the paragraph.
        std::pair<std::string, std::string> face;
        // Three sources fill the faces, nearest first: the span's style, the paragraph's style,
        // then the defaults. A span style that names just an Asian face leaves the Latin one to
        // the paragraph.
        QDomElement span = p.firstChildElement("text:span");
        if (!span.isNull()) resolveFaces(styles, attribute(span, "text:style-name"), face);
        resolveFaces(styles, attribute(p, "text:style-name"), face);
        if (face.first.empty()) face.first = defaults.latin;
        if (face.second.empty()) face.second = defaults.asian;
        // The text is the key, so a later paragraph with the same text replaces the earlier one's
        // faces, and empty paragraphs are left out.
        if (!text.empty()) f.faces[text] = face;
    }
    QDomNodeList frames = body.elementsByTagName("draw:frame");
    for (int i = 0; i < frames.size(); ++i) {
        QDomElement fr = frames.at(i).toElement();
        // Frames also hold text boxes and other objects; those without an image are no pictures.
        if (fr.elementsByTagName("draw:image").isEmpty()) continue;
        // Sizes are kept as written, unit included, in the manner of 2cm x 1cm, so they must match
        // to the last digit.
        f.pictures.push_back(
            (attribute(fr, "svg:width") + " x " + attribute(fr, "svg:height")).toStdString());
    }
    f.listItems = body.elementsByTagName("text:list-item").size();
    QDomElement master = root.firstChildElement("office:master-styles");
    QDomNodeList headers = master.elementsByTagName("style:header");
    // The first header found counts, and of it the first paragraph.
    if (!headers.isEmpty()) f.header = textOf(headers.at(0).firstChildElement("text:p"));
    QDomNodeList footers = master.elementsByTagName("style:footer");
    if (!footers.isEmpty()) f.footer = textOf(footers.at(0).firstChildElement("text:p"));
    return f;
}

// pandoc and abiword end cells and notes with an empty paragraph, which LibreOffice keeps.
std::vector<std::string> nonEmpty(std::vector<std::string> texts) {
    std::erase(texts, std::string());
    return texts;
}

class OutsideDocumentsTest : public testing::Test {
protected:
    void SetUp() override {
        qtApp();
        if (!onPath("soffice"))
            FAIL() << "LibreOffice (soffice) is not installed (scripts/install-deps.sh test "
                      "installs it)";
        char pattern[] = "/tmp/outside-rtf-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty() && !std::getenv("KEEP_OUTSIDE_DOCUMENTS")) fs::remove_all(dir_, ec);
    }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }

    // LibreOffice's flat ODF of an RTF file, beside it.
    Facts libreOfficeFacts(const std::string& rtfPath) {
        platform::ConversionResult r = platform::convertDocument(rtfPath, "fodt", "fodt");
        EXPECT_TRUE(r.ok) << r.error;
        return factsOf(r.outputPath);
    }

    // Loads the original into the control, saves it unedited, and checks that LibreOffice
    // makes the same of both; returns the facts of our copy.
    // strict: also faces, and empty paragraphs and cells count.
    Facts roundTrip(const std::string& original, bool strict = true) {
        TRichEdit edit;
        EXPECT_TRUE(edit.loadFromFile(original)) << edit.lastError();
        std::string copy = file("copy.rtf");
        EXPECT_TRUE(edit.saveToFile(copy));
        // Both files pass through the same conversion, so what LibreOffice itself changes or drops
        // in reading RTF is part of the baseline too and does not count against the control.
        Facts before = libreOfficeFacts(original);
        Facts after = libreOfficeFacts(copy);
        if (strict) {
            EXPECT_EQ(after.paragraphs, before.paragraphs);
            EXPECT_EQ(after.cells, before.cells);
        } else {
            EXPECT_EQ(nonEmpty(after.paragraphs), nonEmpty(before.paragraphs));
            EXPECT_EQ(nonEmpty(after.cells), nonEmpty(before.cells));
        }
        EXPECT_EQ(after.pictures, before.pictures);
        EXPECT_EQ(after.notes, before.notes);
        EXPECT_EQ(after.header, before.header);
        EXPECT_EQ(after.footer, before.footer);
        EXPECT_EQ(after.listItems, before.listItems);
        // When not strict, the loop runs over an empty map and no face is compared.
        for (const auto& [text, face] : strict ? before.faces : decltype(before.faces)()) {
            auto it = after.faces.find(text);
            if (it == after.faces.end()) {
                ADD_FAILURE() << "no paragraph holds " << text;
                continue;
            }
            EXPECT_EQ(it->second, face) << text;
        }
        // No private-use characters: list labels are no text.
        std::string text = edit.text();
        // Bullets from symbol fonts are commonly written as codes in this range, such as U+F0B7,
        // and would show up here if a label leaked into the text.
        for (char32_t cp : QString::fromStdString(text).toUcs4())
            EXPECT_FALSE(cp >= 0xE000 && cp <= 0xF8FF) << text;
        // The marker in the table cell is found like any other.
        EXPECT_GE(edit.find("<#YSMC#>", 0), 0);
        return after;
    }

    std::string dir_;
};

TEST_F(OutsideDocumentsTest, LibreOffice) {
    writeFile(file("source.fodt"), flatOdf());
    platform::ConversionResult rtf = platform::convertDocument(file("source.fodt"), "rtf", "rtf");
    ASSERT_TRUE(rtf.ok) << rtf.error;
    Facts f = roundTrip(rtf.outputPath);
    // What the source holds came through, so the comparison above compared something.
    EXPECT_EQ(f.cells, (std::vector<std::string>{"名称", "<#YSMC#>", "单位", "某设计院"}));
    EXPECT_EQ(f.pictures.size(), 1u);
    EXPECT_EQ(f.notes, std::vector<std::string>{"脚注内容"});
    EXPECT_EQ(f.header, "页眉文字");
    EXPECT_EQ(f.footer, "页脚文字");
    EXPECT_EQ(f.listItems, 2);
    // The second of the pair is the Asian face. A text that is missing gets an empty pair from the
    // map, so the check fails without reading past the end.
    EXPECT_EQ(f.faces["黑体标题"].second, "黑体");
    EXPECT_EQ(f.faces["宋体正文"].second, "宋体");
}

TEST_F(OutsideDocumentsTest, Pandoc) {
    ASSERT_TRUE(onPath("pandoc"))
        << "pandoc is not installed (scripts/install-deps.sh test installs it)";
    writeFile(file("picture.png"), pngBytes().toStdString());
    writeFile(file("source.md"), kMarkdown);
    std::string command =
        "cd '" + dir_ + "' && pandoc -s -f markdown -t rtf -o source.rtf source.md";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Facts f = roundTrip(file("source.rtf"));
    EXPECT_EQ(nonEmpty(f.cells),
              (std::vector<std::string>{"名称", "<#YSMC#>", "单位", "某设计院"}));
    EXPECT_EQ(f.pictures.size(), 1u);
    EXPECT_EQ(nonEmpty(f.notes), std::vector<std::string>{"脚注内容"});
}

TEST_F(OutsideDocumentsTest, Abiword) {
    ASSERT_TRUE(onPath("abiword"))
        << "abiword is not installed (scripts/install-deps.sh test installs it)";
    writeFile(file("source.fodt"), flatOdf());
    platform::ConversionResult odt = platform::convertDocument(file("source.fodt"), "odt", "odt");
    ASSERT_TRUE(odt.ok) << odt.error;
    std::string command = "cd '" + dir_ + "' && HOME='" + dir_ +
                          "' timeout 120 abiword --to=rtf -o abi.rtf source.odt >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // abiword's runs name fonts its font table does not hold; where LibreOffice falls back
    // to its defaults, the control shows and writes its own default face. Its rows end in
    // an empty cell more than LibreOffice shows.
    Facts f = roundTrip(file("abi.rtf"), false);
    EXPECT_EQ(nonEmpty(f.cells),
              (std::vector<std::string>{"名称", "<#YSMC#>", "单位", "某设计院"}));
    EXPECT_EQ(f.pictures.size(), 1u);
}

}  // namespace
