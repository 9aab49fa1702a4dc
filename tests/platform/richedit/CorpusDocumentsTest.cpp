// Documents nobody here wrote, from the packages that ship them (LibreOffice's templates,
// AbiWord's templates, docutils, python-docx, pandoc's manual as pandoc and latex2rtf write
// it) and Chinese documents LibreOffice makes from ODF written here: each is loaded and
// saved as the editor saves, and LibreOffice must read the same layout from the copy as
// from the original. The figures go to the output; the test fails below its goal.
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/richedit/RichEdit.h"
#include "tests/platform/richedit/OutsideTools.h"

namespace fs = std::filesystem;

namespace {

using outside::onPath;
using outside::qtApp;

// The command goes through the shell, so redirections, && and ; work in it. The result is a wait
// status rather than a plain exit code; callers only compare it with 0, which means the shell
// itself ended with success.
int run(const std::string& command) {
    return std::system(command.c_str());
}

void writeFile(const fs::path& path, const std::string& bytes) {
    outside::writeFile(path.string(), bytes);
}

// Single quotes keep spaces and $ in a path from the shell. A path must hold no single quote of
// its own, since that would end the quoting.
std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Flat ODF is one XML file, so a picture can't lie beside it and is embedded as base64 text.
std::string pngBase64() {
    return outside::pngBytes().toBase64().toStdString();
}

// Leaves office:document open: each document builder appends its automatic styles, its body and
// the closing tag. The namespaces declared here must cover every prefix that the builders use.
const char* const kOdfHead =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls>
<style:font-face style:name="宋体" svg:font-family="宋体"/><style:font-face style:name="黑体" svg:font-family="黑体"/><style:font-face style:name="仿宋" svg:font-family="仿宋"/>
</office:font-face-decls>
<office:styles>
<style:default-style style:family="paragraph"><style:text-properties style:font-name-asian="宋体"/></style:default-style>
</office:styles>
)";

// A compile description as people write one: 黑体 headings numbered 一、, 仿宋 text indented
// two characters with spacing, (1) and a) lists, a table with merged cells, borders and
// shading, a picture, header, footer, a footnote, a link, a page break and a landscape part.
std::string chineseReport() {
    // The raw string needs its own delimiter, odf, because the XML contains a parenthesis followed
    // by a quote in the suffix of the second list level, which would end a plain raw string. The
    // literal is split in two so that the picture's bytes can be put between. In its table the
    // title covers two cells and 路基 covers one, so the source has 6 real cells and 3 covered ones.
    return std::string(kOdfHead) + R"odf(<office:automatic-styles>
<style:style style:name="H" style:family="paragraph"><style:paragraph-properties fo:margin-top="0.4cm" fo:margin-bottom="0.2cm" fo:keep-with-next="always"/><style:text-properties style:font-name-asian="黑体" fo:font-size="16pt" fo:font-weight="bold"/></style:style>
<style:style style:name="B" style:family="paragraph"><style:paragraph-properties fo:text-align="justify" fo:text-indent="0.85cm" fo:margin-bottom="0.1cm" fo:line-height="150%"/><style:text-properties style:font-name-asian="仿宋" fo:font-size="14pt"/></style:style>
<style:style style:name="R" style:family="paragraph"><style:paragraph-properties fo:text-align="end" fo:margin-right="1cm" fo:background-color="#ffff99"/></style:style>
<style:style style:name="PB" style:family="paragraph" style:parent-style-name="B"><style:paragraph-properties fo:break-before="page"/></style:style>
<style:style style:name="LS" style:family="paragraph" style:master-page-name="Wide"><style:paragraph-properties fo:margin-left="1cm"/></style:style>
<style:style style:name="Sup" style:family="text"><style:text-properties style:text-position="super 58%"/></style:style>
<style:style style:name="Sub" style:family="text"><style:text-properties style:text-position="sub 58%"/></style:style>
<style:style style:name="St" style:family="text"><style:text-properties style:text-line-through-style="solid"/></style:style>
<style:style style:name="Hi" style:family="text"><style:text-properties fo:background-color="#ffff00"/></style:style>
<style:style style:name="Tbl" style:family="table"><style:table-properties style:width="15cm" table:align="left"/></style:style>
<style:style style:name="C1" style:family="table-column"><style:table-column-properties style:column-width="3cm"/></style:style>
<style:style style:name="C2" style:family="table-column"><style:table-column-properties style:column-width="6cm"/></style:style>
<style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000"/></style:style>
<style:style style:name="Shade" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000" fo:background-color="#d9d9d9"/></style:style>
<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" style:print-orientation="portrait" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2.5cm" fo:margin-right="2cm"/><style:header-style/><style:footer-style/></style:page-layout>
<style:page-layout style:name="pm2"><style:page-layout-properties fo:page-width="29.7cm" fo:page-height="21cm" style:print-orientation="landscape" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/></style:page-layout>
<text:list-style style:name="LH"><text:list-level-style-number text:level="1" style:num-format="一, 二, 三, ..." style:num-suffix="、"><style:list-level-properties text:space-before="0cm" text:min-label-width="1.1cm"/></text:list-level-style-number></text:list-style>
<text:list-style style:name="LP"><text:list-level-style-number text:level="1" style:num-format="1" style:num-prefix="（" style:num-suffix="）"><style:list-level-properties text:space-before="0.8cm" text:min-label-width="1cm"/></text:list-level-style-number><text:list-level-style-number text:level="2" style:num-format="a" style:num-suffix=")"><style:list-level-properties text:space-before="1.8cm" text:min-label-width="0.8cm"/></text:list-level-style-number></text:list-style>
</office:automatic-styles>
<office:master-styles>
<style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header><text:p>某某公路改建工程 编制说明</text:p></style:header><style:footer><text:p>第<text:page-number text:select-page="current">1</text:page-number>页</text:p></style:footer></style:master-page>
<style:master-page style:name="Wide" style:page-layout-name="pm2"/>
</office:master-styles>
<office:body><office:text>
<text:list text:style-name="LH"><text:list-item><text:h text:style-name="H" text:outline-level="1">工程概况</text:h></text:list-item></text:list>
<text:p text:style-name="B">本工程位于某市，路线全长12.5km，设计速度80km/h，路基宽度24.5m。土方量约3.2×10<text:span text:style-name="Sup">5</text:span> m<text:span text:style-name="Sup">3</text:span>，施工期间CO<text:span text:style-name="Sub">2</text:span>排放按规定计算<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>依据交通运输部现行定额。</text:p></text:note-body></text:note>。</text:p>
<text:p text:style-name="B">原方案<text:span text:style-name="St">采用沥青路面</text:span>已调整，<text:span text:style-name="Hi">重点说明</text:span>见附表，详见<text:a xlink:type="simple" xlink:href="http://www.example.cn/guifan">规范全文</text:a>及后续章节。</text:p>
<text:list text:style-name="LH"><text:list-item><text:h text:style-name="H" text:outline-level="1">编制依据</text:h></text:list-item></text:list>
<text:list text:style-name="LP"><text:list-item><text:p text:style-name="B">公路工程建设项目概算预算编制办法；</text:p></text:list-item><text:list-item><text:p text:style-name="B">公路工程预算定额：</text:p><text:list><text:list-item><text:p text:style-name="B">路基工程部分；</text:p></text:list-item><text:list-item><text:p text:style-name="B">路面工程部分。</text:p></text:list-item></text:list></text:list-item><text:list-item><text:p text:style-name="B">地方补充规定。</text:p></text:list-item></text:list>
<table:table table:name="T1" table:style-name="Tbl"><table:table-column table:style-name="C1"/><table:table-column table:style-name="C2"/><table:table-column table:style-name="C2"/>
<table:table-row><table:table-cell table:style-name="Shade" table:number-columns-spanned="3" office:value-type="string"><text:p>主要工程数量表</text:p></table:table-cell><table:covered-table-cell/><table:covered-table-cell/></table:table-row>
<table:table-row><table:table-cell table:style-name="Cell" table:number-rows-spanned="2" office:value-type="string"><text:p>路基</text:p></table:table-cell><table:table-cell table:style-name="Cell" office:value-type="string"><text:p>挖方</text:p></table:table-cell><table:table-cell table:style-name="Cell" office:value-type="string"><text:p>12000</text:p></table:table-cell></table:table-row>
<table:table-row><table:covered-table-cell/><table:table-cell table:style-name="Cell" office:value-type="string"><text:p>填方</text:p></table:table-cell><table:table-cell table:style-name="Cell" office:value-type="string"><text:p>8000</text:p></table:table-cell></table:table-row>
</table:table>
<text:p text:style-name="R">图一：<draw:frame draw:name="img1" text:anchor-type="as-char" svg:width="3cm" svg:height="1.5cm"><draw:image><office:binary-data>)odf" +
           pngBase64() + R"odf(</office:binary-data></draw:image></draw:frame></text:p>
<text:p text:style-name="PB">本页起为附表说明，另起一页。</text:p>
<text:p text:style-name="LS">附表横向排版，列数较多。</text:p>
</office:text></office:body></office:document>
)odf";
}

// A short letter in 宋体 with a date field and a table whose rows have other cell counts.
std::string chineseLetter() {
    // The first row has two cells, one over two rows and one over three columns, and the second
    // row has three: 5 real cells and 3 covered ones. There are no master pages here, so this
    // source brings no header or footer of its own.
    return std::string(kOdfHead) + R"odf(<office:automatic-styles>
<style:style style:name="T" style:family="paragraph"><style:paragraph-properties fo:text-align="center" fo:margin-bottom="0.5cm"/><style:text-properties style:font-name-asian="黑体" fo:font-size="18pt"/></style:style>
<style:style style:name="B" style:family="paragraph"><style:paragraph-properties fo:text-indent="0.74cm" fo:line-height="0.6cm"/><style:text-properties style:font-name-asian="宋体" fo:font-size="12pt"/></style:style>
<style:style style:name="Tbl" style:family="table"><style:table-properties style:width="14cm" table:align="left"/></style:style>
<style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000"/></style:style>
</office:automatic-styles>
<office:body><office:text>
<text:p text:style-name="T">关于工程造价的说明函</text:p>
<text:p text:style-name="B">贵单位送审的预算文件已收悉，现将审核意见说明如下，请于<text:date text:date-value="2024-05-06">2024年5月6日</text:date>前回复。</text:p>
<table:table table:name="T2" table:style-name="Tbl"><table:table-column table:number-columns-repeated="4"/>
<table:table-row><table:table-cell table:style-name="Cell" table:number-rows-spanned="2" office:value-type="string"><text:p>序号</text:p></table:table-cell><table:table-cell table:style-name="Cell" table:number-columns-spanned="3" office:value-type="string"><text:p>审核意见</text:p></table:table-cell><table:covered-table-cell/><table:covered-table-cell/></table:table-row>
<table:table-row><table:covered-table-cell/><table:table-cell table:style-name="Cell" office:value-type="string"><text:p>项目</text:p></table:table-cell><table:table-cell table:style-name="Cell" office:value-type="string"><text:p>送审</text:p></table:table-cell><table:table-cell table:style-name="Cell" office:value-type="string"><text:p>审定</text:p></table:table-cell></table:table-row>
</table:table>
<text:p text:style-name="B">特此函告。</text:p>
</office:text></office:body></office:document>
)odf";
}

// ---- what LibreOffice made of a document, from its flat ODF ----

QString attr(const QDomElement& e, const char* name) {
    // A missing attribute, or a null element, gives an empty string, which is what the callers
    // test for. Names include their prefix, such as "text:style-name".
    return e.attribute(QString::fromLatin1(name));
}

// One style as the file states it, with nothing inherited filled in; FactsReader::resolved follows
// the parents. The maps go from the prefixed attribute name to the raw value.
struct Style {
    QString parent, masterPage, listStyle;
    std::map<std::string, std::string> para, text, cell;
};

// Lengths in millimetres, so that "0.85cm" and "0.3346in" compare; other values as given.
std::string normalized(const std::string& v) {
    // Millimetres for one of each unit. None of the units is the ending of another, so their order
    // doesn't matter.
    static const std::pair<const char*, double> units[] = {
        {"cm", 10.0}, {"mm", 1.0}, {"in", 25.4}, {"pt", 25.4 / 72}, {"pc", 25.4 / 6}};
    // "0.85cm" gives 0.85 * 10 * 10 = 85, so "8.5mm"; "0.3346in" gives 84.99, rounded to 85, so
    // "8.5mm" as well. "150%" and "0.5pt solid #000000" end in no unit and come back unchanged.
    for (const auto& [unit, mm] : units) {
        size_t n = std::string(unit).size();
        if (v.size() > n && v.compare(v.size() - n, n, unit) == 0) {
            char* end = nullptr;
            double value = std::strtod(v.c_str(), &end);
            // The number must reach exactly to the unit. Text that merely ends in the same letters
            // is not a length and stays as it is.
            if (end == v.c_str() + (v.size() - n)) {
                std::ostringstream out;
                // Rounded to a tenth of a millimetre, because RTF stores lengths in twips and a
                // trip through it moves the last digits of a value that is still the same to a
                // reader.
                out << std::lround(value * mm * 10) / 10.0 << "mm";
                return out.str();
            }
        }
    }
    return v;
}

// What is compared for one paragraph. A key missing from props means the default value, so a
// property that is written out in one file and left out in the other doesn't count as a difference
// when it says the default.
struct ParagraphFacts {
    std::string text;
    std::map<std::string, std::string> props;  // paragraph properties that are not default
    std::set<std::string> chars;               // "kind:text" of spans with a character property
    std::string label;                         // the list label's kind, level and format
    std::string orientation;                   // where the paragraph starts a page style
};

// The facts of one whole document. The paragraphs and notes stand in the order in which the walk
// meets them, which compare relies on; words is a multiset because a word that occurs twice must
// survive twice.
struct DocumentFacts {
    std::vector<ParagraphFacts> paragraphs;
    std::multiset<std::string> words;
    std::vector<std::string> pictures;  // "width x height"
    std::vector<std::string> notes;
    std::string headers, footers;
    int cells = 0, covered = 0, bordered = 0, shadedCells = 0, tables = 0;
};

// Indexes the styles, list levels and page layouts once, so that the walk over the body can ask
// for a property by style name and get the value in force.
class FactsReader {
public:
    // The named styles are read before the automatic ones. Both go into the same map, so an
    // automatic style may name a parent from either section; parents are looked up only later, in
    // resolved.
    explicit FactsReader(const QDomElement& root) {
        readStyles(root.firstChildElement("office:styles"));
        readStyles(root.firstChildElement("office:automatic-styles"));
        QDomNodeList layouts = root.elementsByTagName("style:page-layout");
        for (int i = 0; i < layouts.size(); ++i) {
            QDomElement l = layouts.at(i).toElement();
            // Stays empty when the layout gives no orientation; orientationOfMaster turns that
            // into portrait.
            orientation_[attr(l, "style:name")] =
                attr(l.firstChildElement("style:page-layout-properties"), "style:print-orientation")
                    .toStdString();
        }
        QDomNodeList masters = root.elementsByTagName("style:master-page");
        for (int i = 0; i < masters.size(); ++i) {
            QDomElement m = masters.at(i).toElement();
            masterLayout_[attr(m, "style:name")] = attr(m, "style:page-layout-name");
        }
    }

    // The pointer to member chooses which of a style's maps is searched: para, text or cell. The
    // nearest value wins, from the style itself up through its parents and last the default style.
    // In the report's source, PB has fo:break-before itself, while its fo:text-indent of 0.85cm
    // comes from its parent B.
    std::string resolved(QString style, const std::string& key,
                         std::map<std::string, std::string> Style::*family) const {
        // The limit of 20 steps ends the search even if styles name each other as parents in a
        // circle.
        for (int depth = 0; depth < 20 && !style.isEmpty(); ++depth) {
            auto it = styles_.find(style);
            if (it == styles_.end()) break;
            auto v = (it->second.*family).find(key);
            if (v != (it->second.*family).end()) return v->second;
            style = it->second.parent;
        }
        // Reached also for an empty or unknown style name, so a paragraph without a style still
        // gets the defaults. An empty result means that nobody sets the property.
        auto v = (defaults_.*family).find(key);
        return v == (defaults_.*family).end() ? std::string() : v->second;
    }

    // Two lookups, from master page to layout and from layout to orientation. An unknown master
    // page gives an empty string, which compare takes as nothing to check; a known one without an
    // orientation counts as portrait.
    std::string orientationOfMaster(const QString& master) const {
        auto m = masterLayout_.find(master);
        if (m == masterLayout_.end()) return {};
        auto o = orientation_.find(m->second);
        return o == orientation_.end() || o->second.empty() ? "portrait" : o->second;
    }

    // Null for an unknown name. The pointer leads into the reader's own map, so it is good only
    // while the reader lives.
    const Style* style(const QString& name) const {
        auto it = styles_.find(name);
        return it == styles_.end() ? nullptr : &it->second;
    }
    // The key joins name and level, so the second level of list style LP is "LP/2". Null when the
    // list has no style or the style doesn't describe that level.
    const QDomElement* listLevelStyle(const QString& list, int level) const {
        auto it = listLevels_.find(list + "/" + QString::number(level));
        return it == listLevels_.end() ? nullptr : &it->second;
    }

private:
    // A section that the document lacks arrives as a null element; it has no children, so the loop
    // does nothing.
    void readStyles(const QDomElement& parent) {
        for (QDomElement s = parent.firstChildElement(); !s.isNull(); s = s.nextSiblingElement()) {
            if (s.tagName() == "text:list-style") {
                // Levels of all sorts, numbers and bullets alike, are kept as elements; the walk
                // tells them apart by their tag name.
                for (QDomElement l = s.firstChildElement(); !l.isNull(); l = l.nextSiblingElement())
                    listLevels_[attr(s, "style:name") + "/" + attr(l, "text:level")] = l;
                continue;
            }
            bool isDefault = s.tagName() == "style:default-style";
            if (s.tagName() != "style:style" && !isDefault) continue;
            // There is one defaults_ for the whole document. Without this test the default style
            // of another family, such as tables, would replace the paragraph default.
            if (isDefault && attr(s, "style:family") != "paragraph") continue;
            Style st;
            st.parent = attr(s, "style:parent-style-name");
            st.masterPage = attr(s, "style:master-page-name");
            st.listStyle = attr(s, "style:list-style-name");
            // Copies every attribute of the named child. A style without that child adds nothing,
            // since a null element has no attributes.
            auto take = [&](const char* tag, std::map<std::string, std::string>& into) {
                QDomNamedNodeMap a = s.firstChildElement(tag).attributes();
                for (int i = 0; i < a.size(); ++i)
                    into[a.item(i).nodeName().toStdString()] = a.item(i).nodeValue().toStdString();
            };
            take("style:paragraph-properties", st.para);
            take("style:text-properties", st.text);
            take("style:table-cell-properties", st.cell);
            (isDefault ? defaults_ : styles_[attr(s, "style:name")]) = st;
        }
    }

    std::map<QString, Style> styles_;
    Style defaults_;
    // Keyed by list style name, a slash and the level.
    std::map<QString, QDomElement> listLevels_;
    // Keyed by page layout name, not by master page name; masterLayout_ leads from one to the
    // other.
    std::map<QString, std::string> orientation_;
    std::map<QString, QString> masterLayout_;
};

// Gathers the text in document order, going down through spans and links. Notes and frames are
// left out because the walk in factsOf counts them on their own, and their words would otherwise
// be counted twice.
std::string textOf(const QDomElement& e) {
    std::string out;
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isText()) out += n.toText().data().toStdString();
        QDomElement c = n.toElement();
        if (c.isNull() || c.tagName() == "text:note" || c.tagName() == "draw:frame") continue;
        // A tab and a run of spaces each become one space, however many spaces the element stands
        // for, so a change in that count doesn't keep two paragraphs from matching.
        if (c.tagName() == "text:tab" || c.tagName() == "text:s") out += ' ';
        // Page numbers, counts, dates and times are worked out anew with each conversion.
        static const char* const kComputed[] = {"text:page-number", "text:page-count", "text:date",
                                                "text:time"};
        if (std::any_of(std::begin(kComputed), std::end(kComputed),
                        [&](const char* t) { return c.tagName() == t; })) {
            // The mark holds the field's place while its value may change: the footer 第1页 becomes
            // 第#页 on both sides. Because # is neither letter nor digit, addWords doesn't count it.
            out += '#';
            continue;
        }
        out += textOf(c);
    }
    return out;
}

void addWords(std::multiset<std::string>& words, const std::string& text) {
    // Words as people see them: runs of letters and digits; each Chinese character is one.
    QString t = QString::fromStdString(text), word;
    // Ends the word in progress. It does nothing when there is none, so several separators in a
    // row add no empty words.
    auto flush = [&] {
        if (!word.isEmpty()) words.insert(word.toStdString());
        word.clear();
    };
    // 全长12.5km gives 全, 长, "12" and "5km", since the point is neither letter nor digit and splits
    // the number. Both documents are split by the same rule, so the counts still compare.
    for (QChar c : t) {
        if (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF) {
            // Ends a Latin word that runs straight into a Chinese character; otherwise the letters
            // before and after the character would join into one word.
            flush();
            words.insert(QString(c).toStdString());
        } else if (c.isLetterOrNumber()) {
            word += c;
        } else {
            flush();
        }
    }
    // The last word has no separator after it to end it.
    flush();
}

// The paragraph properties that are compared. Each one found in an original becomes a kind of its
// own in the figures, "paragraph " and the key, and so has to reach the goal by itself.
const char* const kParagraphProps[] = {
    "fo:text-align",     "fo:margin-left",   "fo:margin-right", "fo:text-indent",
    "fo:margin-top",     "fo:margin-bottom", "fo:line-height",  "style:line-height-at-least",
    "fo:keep-with-next", "fo:keep-together", "fo:break-before", "fo:background-color"};

// What a property's value means when it is not given.
bool isDefault(const std::string& key, const std::string& v) {
    // Expects a value that has been through normalized: zero in any unit has become "0mm" by then,
    // so one spelling is enough. An empty value means that no style sets the property.
    if (v.empty() || v == "0mm" || v == "-0mm" || v == "auto" || v == "transparent") return true;
    // Both names mean the same edge in text that runs from left to right.
    if (key == "fo:text-align") return v == "start" || v == "left";
    if (key == "fo:line-height") return v == "100%";
    if (key == "fo:break-before") return v == "auto";
    return false;
}

// Reads a flat ODF file and walks its body once, collecting paragraphs, words, notes, pictures and
// table counts, then adds headers and footers from the master pages.
DocumentFacts factsOf(const fs::path& fodt) {
    DocumentFacts f;
    QFile file(QString::fromStdString(fodt.string()));
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void. After a failure the reading goes on with an empty document and gives empty facts.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fodt;
    QDomDocument dom;
    EXPECT_TRUE(dom.setContent(&file)) << fodt;
    QDomElement root = dom.documentElement();
    // The styles must be indexed before the walk, which asks for them at every paragraph and cell.
    FactsReader styles(root);
    QDomElement body = root.firstChildElement("office:body").firstChildElement("office:text");

    // A std::function declared before it is given its value, so that the lambda can call itself by
    // reference.
    std::function<void(const QDomElement&, int, const QString&)> walk;
    // listLevel is 0 outside lists and rises with each text:list; listStyle is the name of the
    // style in force there.
    walk = [&](const QDomElement& e, int listLevel, const QString& listStyle) {
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            QString tag = c.tagName();
            if (tag == "text:list") {
                QString ls = attr(c, "text:style-name");
                // An inner list without a style name continues the outer one's. In the report's
                // source, the list inside the second item has none, so its items are looked up as
                // level 2 of LP and get the label "2 a)".
                walk(c, listLevel + 1, ls.isEmpty() ? listStyle : ls);
            } else if (tag == "text:p" || tag == "text:h") {
                ParagraphFacts p;
                p.text = textOf(c);
                // Only the paragraph's own text; words in text boxes and notes inside it are added
                // when the walk reaches those.
                addWords(f.words, p.text);
                QString name = attr(c, "text:style-name");
                for (const char* key : kParagraphProps) {
                    // Normalized before the test for defaults, which knows zero only in
                    // millimetres.
                    std::string v = normalized(styles.resolved(name, key, &Style::para));
                    if (!isDefault(key, v)) p.props[key] = v;
                }
                // Only the master page named by the paragraph's own style is used here, not one
                // named by a parent style. An empty orientation leaves the paragraph out of the
                // section figures.
                if (const Style* st = styles.style(name); st && !st->masterPage.isEmpty())
                    p.orientation = styles.orientationOfMaster(st->masterPage);
                if (listLevel > 0) {
                    const QDomElement* lvl = styles.listLevelStyle(listStyle, listLevel);
                    // Stays "?" when no style is found for this level, so a list whose style gets
                    // lost differs from one that has it.
                    std::string kind = "?";
                    // All bullets count as one kind, whatever character they show.
                    if (lvl && lvl->tagName() == "text:list-level-style-bullet")
                        kind = "bullet";
                    else if (lvl)
                        kind = (attr(*lvl, "style:num-prefix") + attr(*lvl, "style:num-format") +
                                attr(*lvl, "style:num-suffix"))
                                   .toStdString();
                    // The level, then prefix, format and suffix: the report's LP items are "1 （1）"
                    // at the first level. It is the format and not the item's own number, so a
                    // changed count doesn't show here.
                    p.label = std::to_string(listLevel) + " " + kind;
                    // A list item without indents of its own has its level's.
                    QDomElement align =
                        lvl ? lvl->firstChildElement("style:list-level-properties")
                                  .firstChildElement("style:list-level-label-alignment")
                            : QDomElement();
                    // A value already in props stays; the level only fills a gap. Without a level
                    // style, align is null, both values are empty and nothing is added.
                    for (const char* key : {"fo:margin-left", "fo:text-indent"}) {
                        std::string v = normalized(attr(align, key).toStdString());
                        if (p.props.count(key) == 0 && !isDefault(key, v)) p.props[key] = v;
                    }
                }
                // Character properties of the paragraph's spans (and of the paragraph).
                std::function<void(const QDomElement&, const QString&)> spans;
                // Goes down through nested spans and links. Each entry holds the whole text of its
                // span, so a run that comes back split over two spans no longer matches its entry.
                spans = [&](const QDomElement& s, const QString& outer) {
                    for (QDomElement k = s.firstChildElement(); !k.isNull();
                         k = k.nextSiblingElement()) {
                        if (k.tagName() == "text:note" || k.tagName() == "draw:frame") continue;
                        if (k.tagName() == "text:a") {
                            // A link is recorded by its text and not by its target. The spans
                            // inside it are still looked at, so a raised character within a link
                            // is found too.
                            p.chars.insert("link:" + textOf(k));
                            spans(k, outer);
                            continue;
                        }
                        if (k.tagName() != "text:span") continue;
                        QString sn = attr(k, "text:style-name");
                        std::string text = textOf(k);
                        if (text.empty()) continue;  // a note's mark: no characters
                        std::string pos = styles.resolved(sn, "style:text-position", &Style::text);
                        // The value begins with a word, as in "super 58%", followed by the size;
                        // rfind from position 0 tests just for that beginning.
                        if (pos.rfind("super", 0) == 0) p.chars.insert("super:" + text);
                        // ODF may also give the shift as a percentage, and a negative one lowers
                        // the text.
                        if (pos.rfind("sub", 0) == 0 || (!pos.empty() && pos[0] == '-'))
                            p.chars.insert("sub:" + text);
                        std::string strike =
                            styles.resolved(sn, "style:text-line-through-style", &Style::text);
                        if (!strike.empty() && strike != "none") p.chars.insert("strike:" + text);
                        std::string back = styles.resolved(sn, "fo:background-color", &Style::text);
                        if (!back.empty() && back != "transparent")
                            p.chars.insert("background:" + text);
                        // The inner spans add entries of their own beside the outer one, whose
                        // text already includes theirs.
                        spans(k, sn);
                    }
                };
                spans(c, name);
                // Stored before the walk goes inside, so a paragraph comes ahead of those in its
                // text boxes. compare matches in order and needs the same order from both files. p
                // is moved from here and must not be used below.
                f.paragraphs.push_back(std::move(p));
                walk(c, listLevel, listStyle);  // frames and notes inside
            } else if (tag == "text:note") {
                // A note's paragraphs are joined into one string and don't go into f.paragraphs;
                // the walk doesn't go down into the note, so its words are counted once.
                QDomElement nb = c.firstChildElement("text:note-body");
                std::string note;
                for (QDomElement q = nb.firstChildElement(); !q.isNull();
                     q = q.nextSiblingElement())
                    note += textOf(q);
                addWords(f.words, note);
                f.notes.push_back(note);
            } else if (tag == "draw:frame") {
                // A frame with a picture counts by its size only: 3cm by 1.5cm becomes "30mm x
                // 15mm".
                if (!c.elementsByTagName("draw:image").isEmpty())
                    f.pictures.push_back(normalized(attr(c, "svg:width").toStdString()) + " x " +
                                         normalized(attr(c, "svg:height").toStdString()));
                else
                    walk(c, listLevel, listStyle);  // text boxes
            } else if (tag == "table:table") {
                ++f.tables;
                // Lists start anew inside a table, so a table within a list item doesn't pass its
                // level on to the cells.
                walk(c, 0, QString());
            } else if (tag == "table:table-cell") {
                ++f.cells;
                std::string border =
                    styles.resolved(attr(c, "table:style-name"), "fo:border", &Style::cell);
                // The sides are tried only while no border has been found: first the shorthand,
                // then top, then left. This matters when a cell's sides differ and are written one
                // by one.
                for (const char* side : {"fo:border-top", "fo:border-left"})
                    if (border.empty() || border == "none")
                        border = styles.resolved(attr(c, "table:style-name"), side, &Style::cell);
                if (!border.empty() && border != "none") ++f.bordered;
                std::string back = styles.resolved(attr(c, "table:style-name"),
                                                   "fo:background-color", &Style::cell);
                if (!back.empty() && back != "transparent") ++f.shadedCells;
                walk(c, 0, QString());
            } else if (tag == "table:covered-table-cell") {
                // A covered cell is a place hidden by a merged neighbour, so their number shows
                // whether the merges came through.
                ++f.covered;
            } else {
                // Everything else is only passed through, such as list items, table rows, sections
                // and spans, with the list state unchanged.
                walk(c, listLevel, listStyle);
            }
        }
    };
    walk(body, 0, QString());
    QDomElement master = root.firstChildElement("office:master-styles");
    // Joins the text of all master pages in file order, one line for each paragraph, so a header
    // that is lost or moved to another place changes the string.
    auto kept = [&](const char* tag, std::string& into) {
        QDomNodeList list = master.elementsByTagName(tag);
        for (int i = 0; i < list.size(); ++i) {
            QDomElement h = list.at(i).toElement();
            for (QDomElement q = h.firstChildElement(); !q.isNull(); q = q.nextSiblingElement())
                into += textOf(q) + "\n";
        }
        addWords(f.words, into);
    };
    kept("style:header", f.headers);
    kept("style:footer", f.footers);
    return f;
}

// ---- the comparison ----

struct Tally {
    // places counts where the original has something to keep, kept how many of those the copy
    // still has.
    long places = 0, kept = 0;
    void count(bool same) {
        ++places;
        kept += same ? 1 : 0;
    }
};

// Sums over all documents, since compare adds to the same object each time. The goal is therefore
// set for each kind over the whole corpus and not for each document.
struct Figures {
    long words = 0, lostWords = 0;
    std::map<std::string, Tally> kinds;
};

// The copy's paragraphs matched to the original's by their text, in order.
void compare(const std::string& name, const DocumentFacts& before, const DocumentFacts& after,
             Figures& figures) {
    // Everything is measured from the original: each of its words and properties asks for its
    // equal in the copy. What the copy has in addition is not counted.
    figures.words += static_cast<long>(before.words.size());
    // A copy to strike words from. Each match uses up one occurrence, so an original with "a a b"
    // against a copy with "a b" has lost one word.
    std::multiset<std::string> left = after.words;
    long lost = 0;
    for (const std::string& w : before.words) {
        auto it = left.find(w);
        if (it == left.end()) {
            ++lost;
            // Setting CORPUS_DETAILS prints every single difference, which the totals alone don't
            // show.
            if (std::getenv("CORPUS_DETAILS")) std::cout << name << ": lost " << w << "\n";
        } else
            left.erase(it);
    }
    figures.lostWords += lost;
    // Marks the test as failed but lets it go on, so that the figures for the other documents are
    // still gathered.
    if (lost > 0) ADD_FAILURE() << name << ": " << lost << " words lost";

    // Where the search in the copy goes on. It only moves forward, so no paragraph of the copy is
    // matched twice.
    size_t next = 0;
    for (const ParagraphFacts& p : before.paragraphs) {
        const ParagraphFacts* match = nullptr;
        // Looks at most 40 paragraphs ahead: from 10 it tries 10 to 49. The limit keeps a lost
        // paragraph from matching a like one far below and dragging all that follow past their
        // partners. Without a match next stays where it is, and the next paragraph searches from
        // the same place.
        for (size_t k = next; k < after.paragraphs.size() && k < next + 40; ++k) {
            if (after.paragraphs[k].text == p.text) {
                match = &after.paragraphs[k];
                next = k + 1;
                break;
            }
        }
        // Stands in for a paragraph that was not found: it has no properties, marks or label, so
        // everything the original has there counts as lost.
        static const ParagraphFacts none;
        const ParagraphFacts& q = match ? *match : none;
        for (const auto& [key, value] : p.props) {
            auto it = q.props.find(key);
            // A property missing from the copy means that it fell back to its default, which is a
            // loss because the original's value is not the default.
            bool same = it != q.props.end() && it->second == value;
            figures.kinds["paragraph " + key].count(same);
            if (!same && std::getenv("CORPUS_DETAILS"))
                std::cout << name << ": " << key << " " << value << " -> "
                          << (it == q.props.end() ? "-" : it->second) << " in "
                          << p.text.substr(0, 40) << "\n";
        }
        for (const std::string& c : p.chars) {
            // The kind is what stands before the first colon, so "super:5" counts under "character
            // super". Colons in the text itself do no harm, as only the first is looked for.
            figures.kinds["character " + c.substr(0, c.find(':'))].count(q.chars.count(c) != 0);
            if (q.chars.count(c) == 0 && std::getenv("CORPUS_DETAILS"))
                std::cout << name << ": " << c << " lost in " << p.text.substr(0, 40) << "\n";
        }
        // The empty label of an unmatched paragraph never equals one that is set, so it counts as
        // lost.
        if (!p.label.empty()) figures.kinds["list label"].count(q.label == p.label);
        if (!p.orientation.empty())
            figures.kinds["section orientation"].count(q.orientation == p.orientation);
    }
    // For facts that can't be matched one by one, a document counts all or nothing: 6 cells in the
    // original and 5 in the copy add 6 places and 0 kept. When the original has none, no entry is
    // made for the kind.
    auto whole = [&](const char* kind, long places, bool same) {
        if (places > 0)
            figures.kinds[kind].places += places, figures.kinds[kind].kept += same ? places : 0;
    };
    whole("table cells", before.cells, after.cells == before.cells);
    whole("table merges", before.covered, after.covered == before.covered);
    whole("table borders", before.bordered, after.bordered == before.bordered);
    whole("table shading", before.shadedCells, after.shadedCells == before.shadedCells);
    // Equal means the same sizes in the same order, not just the same number.
    whole("pictures", static_cast<long>(before.pictures.size()), after.pictures == before.pictures);
    whole("notes", static_cast<long>(before.notes.size()), after.notes == before.notes);
    // The whole header text is one place, however long it is.
    whole("headers", before.headers.empty() ? 0 : 1, after.headers == before.headers);
    whole("footers", before.footers.empty() ? 0 : 1, after.footers == before.footers);
}

class CorpusDocumentsTest : public testing::Test {
protected:
    // The Qt application is set up before the test body creates an editor.
    void SetUp() override {
        qtApp();
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/corpus-rtf-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The steps of the test, each with a folder of its own. A document keeps its file name
        // from original to copy and from odf-original to odf-copy, and the pairs are found by that
        // name.
        for (const char* sub : {"source", "original", "copy", "odf-original", "odf-copy"})
            fs::create_directories(dir_ / sub);
    }
    void TearDown() override {
        // With an error code remove_all doesn't throw, so a file that can't be deleted doesn't
        // fail the test. Set KEEP_CORPUS_DOCUMENTS to look at the files afterwards.
        std::error_code ec;
        if (!std::getenv("KEEP_CORPUS_DOCUMENTS")) fs::remove_all(dir_, ec);
    }

    // LibreOffice converts every file given into the folder, in one run.
    bool libreOffice(const std::string& format, const std::vector<fs::path>& files,
                     const fs::path& out) {
        // Nothing to convert is a success, and the program isn't started.
        if (files.empty()) return true;
        // The home and the profile both lie in the test's own folder, so neither the settings of
        // the user nor a LibreOffice that is already open takes part. A run that hangs is ended
        // after 900 seconds and then counts as failed.
        std::string command =
            "cd " + quoted(dir_) + " && HOME=" + quoted(dir_) +
            " timeout 900 soffice -env:UserInstallation=file://" + (dir_ / "profile").string() +
            " --headless --norestore --convert-to " + format + " --outdir " + quoted(out);
        for (const fs::path& f : files) command += " " + quoted(f);
        // One result for the whole batch; it doesn't tell which file failed, so the test looks for
        // each converted file itself.
        return run(command + " >/dev/null 2>&1") == 0;
    }

    fs::path dir_;
};

// Original and copy go through the same converter to flat ODF, so what LibreOffice itself changes
// in reading RTF happens to both, and a difference comes from the editor's load and save.
TEST_F(CorpusDocumentsTest, LayoutSurvivesTheEditorsSave) {
    // A missing tool fails the test rather than skipping it, since the figures would otherwise
    // cover fewer documents.
    for (const char* tool : {"soffice", "abiword", "pandoc", "latex2rtf"})
        ASSERT_TRUE(onPath(tool)) << tool << " is not installed (scripts/install-deps.sh test)";
    const fs::path source = dir_ / "source", original = dir_ / "original";

    // Documents LibreOffice turns into RTF: its templates and samples, docutils' and
    // python-docx's documents, and the Chinese documents written here.
    std::vector<fs::path> viaLibreOffice;
    const char* const kShipped[] = {
        "/usr/lib/libreoffice/share/template/common/personal/CV.ott",
        "/usr/lib/libreoffice/share/template/common/personal/Resume1page.ott",
        "/usr/lib/libreoffice/share/template/common/officorr/Modern_business_letter_serif.ott",
        "/usr/lib/libreoffice/share/template/common/officorr/Modern_business_letter_sans_serif.ott",
        "/usr/lib/libreoffice/share/template/common/offimisc/Businesscard-with-logo.ott",
        "/usr/lib/libreoffice/share/template/common/internal/idxexample.odt",
        "/usr/lib/libreoffice/share/template/common/wizard/agenda/1simple.ott",
        "/usr/lib/libreoffice/share/template/common/wizard/agenda/5blue.ott",
        "/usr/lib/libreoffice/share/template/common/wizard/letter/bus-elegant_l.ott",
        "/usr/lib/libreoffice/share/template/common/wizard/fax/bus-modern_f.ott",
        "/usr/share/docutils/writers/odf_odt/styles.odt",
        "/usr/lib/python3/dist-packages/docx/templates/default.docx",
    };
    for (const char* path : kShipped) {
        ASSERT_TRUE(fs::exists(path)) << path << " is missing (scripts/install-deps.sh test)";
        // Only the file name is kept, and the converted file is named after its stem. The stems in
        // the list must therefore differ, or one document would overwrite another in the original
        // folder.
        fs::path copy = source / fs::path(path).filename();
        fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
        viaLibreOffice.push_back(copy);
    }
    writeFile(source / "zh-report.fodt", chineseReport());
    writeFile(source / "zh-letter.fodt", chineseLetter());
    viaLibreOffice.push_back(source / "zh-report.fodt");
    viaLibreOffice.push_back(source / "zh-letter.fodt");
    ASSERT_TRUE(libreOffice("rtf", viaLibreOffice, original));

    // AbiWord's templates as AbiWord writes RTF.
    for (const auto& e : fs::directory_iterator("/usr/share/abiword-3.0/templates")) {
        // Compared without the extension. The output name gets the prefix "abiword-", which keeps
        // it apart from the documents converted by LibreOffice.
        std::string name = e.path().stem().string();
        if (name != "Business-Report" && name != "Memo" && name != "Resume" &&
            name != "Two-Columns")
            continue;
        std::string command = "cd " + quoted(dir_) + " && HOME=" + quoted(dir_) +
                              " timeout 120 abiword --to=rtf -o " +
                              quoted(original / ("abiword-" + name + ".rtf")) + " " +
                              quoted(e.path()) + " >/dev/null 2>&1";
        // Not fatal, so the remaining templates are still converted; the count of originals below
        // catches one that is missing.
        EXPECT_EQ(run(command), 0) << command;
    }
    // pandoc's own manual, as pandoc writes RTF and as latex2rtf writes pandoc's LaTeX.
    ASSERT_EQ(run("gzip -dc /usr/share/doc/pandoc/README.md.gz > " + quoted(source / "manual.md")),
              0);
    // Run inside the source folder, hence the relative path to the original folder.
    ASSERT_EQ(run("cd " + quoted(source) +
                  " && pandoc -s -f markdown -t rtf -o ../original/pandoc-manual.rtf manual.md"),
              0);
    // The semicolon drops the exit status of latex2rtf; what decides is test -s, which asks for an
    // output file that exists and isn't empty.
    ASSERT_EQ(run("cd " + quoted(source) +
                  " && pandoc -s -f markdown -t latex -o manual.tex manual.md && timeout 300 "
                  "latex2rtf -o ../original/latex2rtf-manual.rtf manual.tex >/dev/null 2>&1; "
                  "test -s ../original/latex2rtf-manual.rtf"),
              0);

    // Each saved as the editor's 保存 saves it.
    std::vector<fs::path> originals, copies;
    // The order of a directory listing is not fixed, which does no harm because the pairs are
    // found by name later.
    for (const auto& e : fs::directory_iterator(original)) {
        if (e.path().extension() != ".rtf") continue;
        // A new editor for each document, so that nothing from the one before can reach the next
        // copy.
        platform::TRichEdit edit;
        ASSERT_TRUE(edit.loadFromFile(e.path().string())) << e.path() << edit.lastError();
        fs::path copy = dir_ / "copy" / e.path().filename();
        ASSERT_TRUE(edit.saveToFile(copy.string())) << copy;
        originals.push_back(e.path());
        copies.push_back(copy);
    }
    // 12 shipped documents, 2 written here, 4 AbiWord templates and 2 forms of the manual make 20.
    EXPECT_GE(originals.size(), 20u);
    // Two runs into two folders: the files have the same names on both sides and would overwrite
    // each other in one.
    ASSERT_TRUE(libreOffice("fodt", originals, dir_ / "odf-original"));
    ASSERT_TRUE(libreOffice("fodt", copies, dir_ / "odf-copy"));

    Figures figures;
    for (const fs::path& o : originals) {
        // zh-report.rtf becomes zh-report.fodt, the name LibreOffice gives its output.
        fs::path name = o.filename().replace_extension(".fodt");
        ASSERT_TRUE(fs::exists(dir_ / "odf-original" / name)) << name;
        ASSERT_TRUE(fs::exists(dir_ / "odf-copy" / name)) << name;
        compare(name.string(), factsOf(dir_ / "odf-original" / name),
                factsOf(dir_ / "odf-copy" / name), figures);
    }
    std::cout << originals.size() << " documents, " << figures.words << " words, "
              << figures.lostWords << " lost\n";
    // Printed before the check for empty kinds below, because looking up a kind there adds an
    // entry with no places when it is missing.
    for (const auto& [kind, t] : figures.kinds) {
        // The factor 100.0 makes the division one of doubles. A kind without places counts as 100
        // so that nothing is divided by zero.
        double share = t.places ? 100.0 * t.kept / t.places : 100.0;
        std::cout << "  " << kind << ": " << t.kept << " of " << t.places << " kept ("
                  << std::lround(share) << " %)\n";
        // Tests the unrounded share: 473 of 500 is 94.6, which is printed as 95 % and still fails.
        EXPECT_GE(share, 95.0) << kind;
    }
    // Words have no margin as the layout kinds do: a single lost word in the whole corpus fails
    // the test.
    EXPECT_EQ(figures.lostWords, 0);
    // The corpus holds each kind the goal speaks of, so the figures measure something.
    for (const char* kind :
         {"paragraph fo:text-indent", "paragraph fo:margin-bottom", "character super",
          "character sub", "list label", "table merges", "table borders", "pictures", "notes",
          "headers", "section orientation", "paragraph fo:break-before"})
        EXPECT_GT(figures.kinds[kind].places, 0) << kind;
}

}  // namespace
