#include "platform/richedit/RtfWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/richedit/Codepage.h"

namespace platform::rtf {

namespace {

constexpr int kCodepage = 936;

void appendHex(std::string& out, unsigned char b) {
    static const char digits[] = "0123456789abcdef";
    out += "\\'";
    out += digits[b >> 4];
    out += digits[b & 0xF];
}

void appendNumber(std::string& out, const char* word, long value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "\\%s%ld", word, value);
    out += buffer;
}

// Faces made for Chinese text: named in Chinese, or one of the usual Chinese faces' Latin
// names. The control's own runs name one face for all their text.
bool isChineseFace(const std::string& name) {
    if (name.empty()) return true;  // the writer's default face, kChineseFont
    for (unsigned char c : name)
        if (c >= 0x80) return true;
    static const char* const kLatinNames[] = {
        "SimSun",          "NSimSun",   "SimHei", "FangSong", "KaiTi",
        "Microsoft YaHei", "DengXian",  "STSong", "STHeiti",  "STKaiti",
        "STFangsong",      "WenQuanYi", "CJK",    "MingLiU",  "PMingLiU"};
    for (const char* n : kLatinNames)
        if (name.find(n) != std::string::npos) return true;
    return false;
}

class Writer {
public:
    std::string write(const Document& doc);

private:
    void writeText(const std::string& utf8);
    void writeFontName(const std::string& utf8, bool unicodeOnly = false);
    void writeUnicode(char32_t cp, const std::string& fallback);
    void writeUnicodeAlone(char32_t cp);
    int fontIndex(const std::string& name) const;
    void collectTables(const Document& doc);
    void writeFontTable();
    void writeColorTable();
    void writeCharFormat(const CharFormat& f);
    void writePicture(const Picture& p);
    void writeKept(const KeptGroup& g);
    void writeRowDefinition(const TableRow& row);
    void writeListItem(const ListItem& item, bool withLabel = true);
    void writeParagraph(const Document& doc, size_t i);
    void writeParagraphFormat(const Paragraph& p);
    void writeParagraphStart(const Paragraph& p, bool withLabel);
    void closeFields();
    void closeField();

    std::string out_;
    int uc_ = 1;
    std::map<std::string, int> fonts_;
    std::map<std::uint32_t, int> colors_;
    std::vector<FontEntry> keptFonts_;
    std::vector<std::optional<std::uint32_t>> keptColors_;
    std::vector<std::optional<std::uint32_t>> newColors_;
    int autoColor_ = 0;  // the entry of the automatic colour: \plain means entry 0
    int defaultFont_ = 0;
    std::vector<int> openFields_;  // the \uc in force outside each open field
    bool listTables_ = false;      // the document's list tables are written
    bool styles_ = false;          // and its style sheet
};

int Writer::fontIndex(const std::string& name) const {
    auto it = fonts_.find(name.empty() ? kChineseFont : name);
    return it == fonts_.end() ? fonts_.at(kChineseFont) : it->second;
}

void Writer::writeUnicode(char32_t cp, const std::string& fallback) {
    int uc = static_cast<int>(fallback.size());
    if (uc != uc_) {
        appendNumber(out_, "uc", uc);
        uc_ = uc;
    }
    long value = cp > 32767 ? static_cast<long>(cp) - 65536 : static_cast<long>(cp);
    appendNumber(out_, "u", value);
    // Only '?' goes out raw: any other byte could run into the number or be taken for RTF.
    for (unsigned char b : fallback) {
        if (b == '?')
            out_ += '?';
        else
            appendHex(out_, b);
    }
}

// \u with '?' as the fallback; beyond the basic plane as a surrogate pair.
void Writer::writeUnicodeAlone(char32_t cp) {
    if (cp < 0x10000) {
        writeUnicode(cp, "?");
        return;
    }
    char32_t v = cp - 0x10000;
    writeUnicode(0xD800 + (v >> 10), "?");
    writeUnicode(0xDC00 + (v & 0x3FF), "?");
}

void Writer::writeText(const std::string& utf8) {
    for (char32_t cp : utf8ToCodepoints(utf8)) {
        if (cp == '\\' || cp == '{' || cp == '}') {
            out_ += '\\';
            out_ += static_cast<char>(cp);
        } else if (cp == '\t') {
            out_ += "\\tab ";
        } else if (cp == 0x2028) {
            out_ += "\\line ";
        } else if (cp == 0x00A0) {
            out_ += "\\~";
        } else if (cp < 0x20) {
            // other control characters have no RTF form
        } else if (cp < 0x7F) {
            out_ += static_cast<char>(cp);
        } else if (cp >= 0x10000) {
            writeUnicodeAlone(cp);
        } else {
            std::string fallback = encodeCodepage(kCodepage, cp);
            writeUnicode(cp, fallback.empty() ? "?" : fallback);
        }
    }
}

// In the font table ';' ends a name, so it and the other RTF characters go out as \'hh.
// A name kept in a table entry of another charset cannot use code-page-936 bytes: its
// characters beyond ASCII go out as \u alone.
void Writer::writeFontName(const std::string& utf8, bool unicodeOnly) {
    for (char32_t cp : utf8ToCodepoints(utf8)) {
        if (cp == ';' || cp == '\\' || cp == '{' || cp == '}') {
            appendHex(out_, static_cast<unsigned char>(cp));
        } else if (cp < 0x20) {
            // no control characters in names
        } else if (cp < 0x7F) {
            out_ += static_cast<char>(cp);
        } else if (unicodeOnly) {
            writeUnicodeAlone(cp);
        } else {
            std::string bytes = cp < 0x10000 ? encodeCodepage(kCodepage, cp) : std::string();
            if (bytes.empty()) {
                std::string one;
                appendUtf8(one, cp);
                writeText(one);
            } else {
                for (unsigned char b : bytes) appendHex(out_, b);
            }
        }
    }
}

void Writer::collectTables(const Document& doc) {
    // Kept groups name fonts and colours by the numbers they had; those stay, and the
    // faces and colours of the text come after them.
    bool keepTables = doc.hasKeptGroups();
    int nextFont = 0;
    std::set<int> taken;
    if (keepTables) {
        for (const FontEntry& f : doc.fonts) {
            keptFonts_.push_back(f);
            taken.insert(f.index);
            if (f.index < std::numeric_limits<int>::max())
                nextFont = std::max(nextFont, f.index + 1);
        }
        keptColors_ = doc.colors;
        defaultFont_ = doc.defaultFont;
        // The default font keeps its number even where the table has no such font.
        taken.insert(defaultFont_);
        if (defaultFont_ >= 0 && defaultFont_ < (1 << 20))
            nextFont = std::max(nextFont, defaultFont_ + 1);
    }
    // A face the kept table has already is named by its number there; new faces take the
    // numbers after the kept ones, and the free ones from 0 once those run out.
    auto addFont = [&](const std::string& name) {
        if (name.empty() || fonts_.count(name) != 0) return;
        for (const FontEntry& f : keptFonts_)
            if (f.name == name) {
                fonts_[name] = f.index;
                return;
            }
        while (taken.count(nextFont) != 0)
            nextFont = nextFont == std::numeric_limits<int>::max() ? 0 : nextFont + 1;
        taken.insert(nextFont);
        fonts_[name] = nextFont;
    };
    addFont(kChineseFont);
    auto addColor = [&](const std::optional<std::uint32_t>& rgb) {
        if (!rgb || colors_.count(*rgb) != 0) return;
        int index = 0;
        for (size_t k = 0; k < keptColors_.size() && index == 0; ++k)
            if (keptColors_[k] == rgb) index = static_cast<int>(k);
        if (index == 0) {
            index = static_cast<int>(std::max<size_t>(keptColors_.size(), 1) + newColors_.size());
            newColors_.push_back(*rgb);
        }
        colors_[*rgb] = index;
    };
    for (const Paragraph& p : doc.paragraphs) {
        addColor(p.shading);
        for (const Run& r : p.runs) {
            addColor(r.format.highlight);
            addColor(r.format.background);
            addFont(r.format.fontName);
            addFont(r.format.latinFontName);
            addFont(r.format.asianFontName);
            if (!r.format.color && !r.picture && !r.kept && autoColor_ == 0 &&
                !keptColors_.empty() && keptColors_[0]) {
                // The kept table gives entry 0 a colour: text in the automatic colour names
                // an automatic entry, the table's own or one added.
                for (size_t k = 1; k < keptColors_.size() && autoColor_ == 0; ++k)
                    if (!keptColors_[k]) autoColor_ = static_cast<int>(k);
                if (autoColor_ == 0) {
                    autoColor_ = static_cast<int>(keptColors_.size() + newColors_.size());
                    newColors_.emplace_back();
                }
            }
            addColor(r.format.color);
        }
    }
}

void Writer::writeFontTable() {
    out_ += "{\\fonttbl";
    for (const FontEntry& f : keptFonts_) {
        out_ += '{';
        appendNumber(out_, "f", f.index);
        appendNumber(out_, "fnil\\fcharset", f.charset);
        out_ += ' ';
        writeFontName(f.name, f.charset != 134);
        out_ += ";}";
    }
    std::map<int, std::string> byIndex;
    for (const auto& [name, index] : fonts_) byIndex[index] = name;
    for (const FontEntry& f : keptFonts_) byIndex.erase(f.index);
    for (const auto& [index, name] : byIndex) {
        out_ += '{';
        appendNumber(out_, "f", index);
        out_ += "\\fnil\\fcharset134 ";
        writeFontName(name);
        out_ += ";}";
    }
    out_ += "}\r\n";
}

void Writer::writeColorTable() {
    if (keptColors_.empty() && newColors_.empty()) return;
    auto color = [&](const std::optional<std::uint32_t>& rgb) {
        if (rgb) {
            appendNumber(out_, "red", (*rgb >> 16) & 0xFF);
            appendNumber(out_, "green", (*rgb >> 8) & 0xFF);
            appendNumber(out_, "blue", *rgb & 0xFF);
        }
        out_ += ';';
    };
    out_ += "{\\colortbl ";
    if (keptColors_.empty()) out_ += ';';
    for (const auto& rgb : keptColors_) color(rgb);
    for (const auto& rgb : newColors_) color(rgb);
    out_ += "}\r\n";
}

// The Latin face goes with \loch and \hich, the Chinese face with \dbch\af, so word
// processors give each kind of character its face; a run read as double-byte text ends
// in \dbch again, any other in \loch. A run with a Latin face only leaves the Chinese face
// to the reader.
void Writer::writeCharFormat(const CharFormat& f) {
    out_ += "\\plain";
    const std::string& latin = f.latinFontName.empty() ? f.fontName : f.latinFontName;
    std::string asian = f.asianFontName;
    if (asian.empty() && (!f.latinFontName.empty() || isChineseFace(f.fontName)))
        asian = f.fontName;
    int latinIndex = fontIndex(latin);
    if (!f.latinFontName.empty()) {
        appendNumber(out_, "loch\\f", latinIndex);
        appendNumber(out_, "hich\\af", latinIndex);
        appendNumber(out_, "dbch\\af", fontIndex(asian));
    } else {
        // LibreOffice takes size and styles after \\hich for right-to-left text: \\loch last.
        appendNumber(out_, "hich\\af", latinIndex);
        if (!asian.empty()) appendNumber(out_, "dbch\\af", fontIndex(asian));
        appendNumber(out_, "loch\\f", latinIndex);
    }
    double size = std::isfinite(f.size) ? f.size : 12.0;
    long halfPoints = std::lround(std::clamp(size, 0.5, 1638.0) * 2);
    appendNumber(out_, "fs", halfPoints);
    if (f.bold) out_ += "\\b";
    if (f.italic) out_ += "\\i";
    if (f.underline) out_ += "\\ul";
    if (f.color)
        appendNumber(out_, "cf", colors_[*f.color]);
    else if (autoColor_ != 0)
        appendNumber(out_, "cf", autoColor_);
    if (f.position == CharFormat::Position::Super) out_ += "\\super";
    if (f.position == CharFormat::Position::Sub) out_ += "\\sub";
    if (f.strike) out_ += "\\strike";
    if (f.highlight) appendNumber(out_, "highlight", colors_[*f.highlight]);
    if (f.background) {
        appendNumber(out_, "chcbpat", colors_[*f.background]);
        appendNumber(out_, "cb", colors_[*f.background]);
    }
    out_ += ' ';
}

void Writer::writePicture(const Picture& p) {
    if (p.kind == Picture::Kind::Other) {
        out_ += p.rtf;
        return;
    }
    out_ += "{\\pict";
    appendNumber(out_, "picscalex", p.scaleX);
    appendNumber(out_, "picscaley", p.scaleY);
    appendNumber(out_, "picw", p.width);
    appendNumber(out_, "pich", p.height);
    appendNumber(out_, "picwgoal", p.goalWidth);
    appendNumber(out_, "pichgoal", p.goalHeight);
    out_ += p.kind == Picture::Kind::Png ? "\\pngblip\r\n" : "\\jpegblip\r\n";
    static const char digits[] = "0123456789abcdef";
    out_.reserve(out_.size() + p.data.size() * 2 + p.data.size() / 32 + 2);
    for (size_t k = 0; k < p.data.size(); ++k) {
        auto b = static_cast<unsigned char>(p.data[k]);
        out_ += digits[b >> 4];
        out_ += digits[b & 0xF];
        if (k % 64 == 63) out_ += "\r\n";
    }
    out_ += '}';
}

void Writer::writeKept(const KeptGroup& g) {
    // A field's end closes the field its start opened; one whose start is gone, nothing.
    if (g.kind == KeptGroup::Kind::FieldEnd) {
        if (!openFields_.empty()) closeField();
        return;
    }
    // A field's own \uc goes inside its group, where it ends with the field.
    if (g.kind == KeptGroup::Kind::FieldStart && g.uc != uc_ && !g.rtf.empty() && g.rtf[0] == '{') {
        const int outside = uc_;
        out_ += '{';
        appendNumber(out_, "uc", g.uc);
        out_ += ' ';
        out_.append(g.rtf, 1);
        uc_ = g.uc;
        out_ += "{\\fldrslt ";
        openFields_.push_back(outside);
        return;
    }
    // Its \u fallbacks were counted with the \uc in force where it stood.
    if (g.uc != uc_) {
        appendNumber(out_, "uc", g.uc);
        out_ += ' ';
        uc_ = g.uc;
    }
    out_ += g.rtf;
    if (g.kind == KeptGroup::Kind::FieldStart) {
        out_ += "{\\fldrslt ";
        openFields_.push_back(uc_);
    }
}

// Fields close with their cell, so that the row's groups stay whole, and those whose end is
// gone (data cut off inside them) with the document's last paragraph, as the reader ends
// them.
void Writer::closeFields() {
    while (!openFields_.empty()) closeField();
}

// A \uc inside a group ends with it.
void Writer::closeField() {
    out_ += "}}";
    uc_ = openFields_.back();
    openFields_.pop_back();
}

void Writer::writeRowDefinition(const TableRow& row) {
    // A row of the editor's own gets the usual gap; a row read keeps its words as given.
    out_ += "\\trowd";
    if (row.cells.empty() || row.cells[0].properties.empty()) out_ += "\\trgaph108";
    for (const TableCell& c : row.cells) {
        if (c.horizontal == TableCell::Merge::First) out_ += "\\clmgf";
        if (c.horizontal == TableCell::Merge::Continue) out_ += "\\clmrg";
        if (c.vertical == TableCell::Merge::First) out_ += "\\clvmgf";
        if (c.vertical == TableCell::Merge::Continue) out_ += "\\clvmrg";
        out_ += c.properties;
        appendNumber(out_, "cellx", c.rightEdge);
    }
}

// The old-style list words (\pntext, \pn) that Word, LibreOffice and the rich-edit control
// all read.
void Writer::writeListItem(const ListItem& item, bool withLabel) {
    if (item.override > 0 && listTables_) {
        // An item of the kept list tables: they number it; the label is for older readers.
        if (withLabel) {
            out_ += "{\\listtext ";
            int uc = uc_;
            writeText(item.label);
            uc_ = uc;
            out_ += "\\tab}";
        }
        appendNumber(out_, "ls", item.override);
        appendNumber(out_, "ilvl", item.level);
        return;
    }
    appendNumber(out_, "ilvl", item.level);
    if (item.numbered) {
        out_ += "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1";
        appendNumber(out_, "pnindent", 360);
        out_ += "{\\pntxta .}}";
    } else {
        out_ += "{\\pntext\\bullet\\tab}{\\*\\pn\\pnlvlblt";
        appendNumber(out_, "pnindent", 360);
        out_ += "{\\pntxtb\\bullet}}";
    }
}

void Writer::writeParagraphFormat(const Paragraph& p) {
    // A paragraph of a kept style states every property, so that none of the style's
    // stands where the paragraph had its own.
    bool styled = p.style >= 0 && styles_;
    if (styled) appendNumber(out_, "s", p.style);
    int first = p.firstIndent, left = p.leftIndent;
    if (p.list && (p.list->override == 0 || !listTables_) && first == 0 && left == 0) {
        // A list item the data gave no indent: the label hangs in the list's own.
        first = -360;
        left = 360 * (p.list->level + 2);
    }
    // \lin and \rin as well: LibreOffice takes a list item's indents from them only.
    if (left != 0 || styled) {
        appendNumber(out_, "li", left);
        appendNumber(out_, "lin", left);
    }
    if (p.rightIndent != 0 || styled) {
        appendNumber(out_, "ri", p.rightIndent);
        appendNumber(out_, "rin", p.rightIndent);
    }
    if (first != 0 || styled) appendNumber(out_, "fi", first);
    if (p.spaceBefore != 0 || styled) appendNumber(out_, "sb", p.spaceBefore);
    if (p.spaceAfter != 0 || styled) appendNumber(out_, "sa", p.spaceAfter);
    if (p.lineSpacing != 0 || styled) {
        appendNumber(out_, "sl", p.lineSpacing);
        appendNumber(out_, "slmult", p.lineMultiple ? 1 : 0);
    }
    if (p.keepTogether) out_ += "\\keep";
    if (p.keepWithNext) out_ += "\\keepn";
    if (p.pageBreakBefore) out_ += "\\pagebb";
    if (styled && p.alignment == Alignment::Left) out_ += "\\ql";
    if (p.shading) appendNumber(out_, "cbpat", colors_[*p.shading]);
}

// \\pard and the paragraph's own words; the list label only where the paragraph starts.
void Writer::writeParagraphStart(const Paragraph& p, bool withLabel) {
    out_ += "\\pard";
    if (p.inTable) out_ += "\\intbl";
    if (p.list) writeListItem(*p.list, withLabel);
    writeParagraphFormat(p);
    switch (p.alignment) {
        case Alignment::Left:
            break;
        case Alignment::Center:
            out_ += "\\qc";
            break;
        case Alignment::Right:
            out_ += "\\qr";
            break;
        case Alignment::Justify:
            out_ += "\\qj";
            break;
    }
}

void Writer::writeParagraph(const Document& doc, size_t i) {
    const Paragraph& p = doc.paragraphs[i];
    bool rowStarts =
        p.inTable && (i == 0 || !doc.paragraphs[i - 1].inTable || doc.paragraphs[i - 1].endsRow);
    if (rowStarts) {
        for (size_t k = i; k < doc.paragraphs.size() && doc.paragraphs[k].inTable; ++k) {
            if (!doc.paragraphs[k].endsRow) continue;
            writeRowDefinition(*doc.paragraphs[k].endsRow);
            break;
        }
    }
    // A section's words, then the headers and footers that open the paragraph: they belong
    // to the section, and inside the paragraph LibreOffice lets them reset its properties.
    if (!p.section.empty()) out_ += p.section;
    size_t first = 0;
    for (; first < p.runs.size() && p.runs[first].kept; ++first) {
        auto kind = p.runs[first].kept->kind;
        if (kind != KeptGroup::Kind::Header && kind != KeptGroup::Kind::Footer) break;
        if (first == 0) out_ += "\\pard";  // none of the paragraph before reaches them
        writeKept(*p.runs[first].kept);
    }
    // The paragraph began inside a field that ends in it: its properties go with the field's
    // group, and what follows (its mark too) takes those in force there, so they are stated
    // again right after the field.
    size_t statedInFields = openFields_.size();
    const auto restateIfFieldEnded = [&] {
        if (openFields_.size() >= statedInFields) return;
        writeParagraphStart(p, false);
        statedInFields = openFields_.size();
    };
    writeParagraphStart(p, true);
    if (p.columnBreakBefore) out_ += "\\column ";
    for (size_t k = first; k < p.runs.size(); ++k) {
        const Run& r = p.runs[k];
        if (r.picture) {
            writePicture(*r.picture);
        } else if (r.kept) {
            writeKept(*r.kept);
            restateIfFieldEnded();
        } else if (r.format.position != CharFormat::Position::Normal) {
            // In a group of its own: LibreOffice holds back raised text outside one, as a
            // possible footnote mark, and loses it.
            out_ += '{';
            int uc = uc_;
            writeCharFormat(r.format);
            writeText(r.text);
            out_ += '}';
            uc_ = uc;
        } else {
            writeCharFormat(r.format);
            writeText(r.text);
        }
    }
    if (p.endsCell || i + 1 == doc.paragraphs.size()) closeFields();
    restateIfFieldEnded();
    out_ += p.endsCell ? "\\cell" : p.endsSection ? "\\sect" : "\\par";
    if (p.endsRow) out_ += "\\row";
    out_ += "\r\n";
}

std::string Writer::write(const Document& doc) {
    collectTables(doc);
    // Kept groups may hold bytes of the code page they were written in.
    int codepage = doc.hasKeptGroups() && doc.codepage > 0 ? doc.codepage : kCodepage;
    out_ = "{\\rtf1\\ansi";
    appendNumber(out_, "ansicpg", codepage);
    appendNumber(out_, "deff", defaultFont_);
    out_ += "\\deflang1033\\deflangfe2052";
    writeFontTable();
    writeColorTable();
    listTables_ = !doc.listTable.empty() && !doc.listOverrideTable.empty();
    styles_ = !doc.styleSheet.empty();
    out_ += doc.styleSheet;
    if (listTables_) {
        out_ += doc.listTable;
        out_ += doc.listOverrideTable;
        out_ += "\r\n";
    }
    out_ += doc.page;
    out_ += "\\viewkind4\\uc1";
    uc_ = 1;
    for (size_t i = 0; i < doc.paragraphs.size(); ++i) writeParagraph(doc, i);
    closeFields();
    out_ += "}";
    return std::move(out_);
}

}  // namespace

std::string writeRtf(const Document& document) {
    return Writer().write(document);
}

}  // namespace platform::rtf
