#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/richedit/RichEditApi.h"

// A neutral rich-text model shared by the RTF reader, the RTF writer and the Qt adapter.
namespace platform::rtf {

enum class Alignment { Left, Center, Right, Justify };

struct CharFormat {
    CharFormat() = default;
    CharFormat(std::string font, double points, bool b = false, bool i = false, bool u = false,
               std::optional<std::uint32_t> rgb = {})
        : fontName(std::move(font)), size(points), bold(b), italic(i), underline(u), color(rgb) {}

    std::string fontName;  // UTF-8: the face the run's text is shown in
    double size = 12.0;    // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<std::uint32_t> color;  // 0xRRGGBB; none means the automatic colour
    // Word processors give Latin and Chinese characters faces of their own; these name the
    // other one where the data names it apart from fontName (empty: fontName).
    std::string latinFontName;
    std::string asianFontName;
    enum class Position { Normal, Super, Sub };
    Position position = Position::Normal;  // \super, \sub (\up, \dn are read as these)
    bool strike = false;
    std::optional<std::uint32_t> highlight;   // \highlight
    std::optional<std::uint32_t> background;  // \cb, \chcbpat: the run's shading

    bool operator==(const CharFormat&) const = default;
};

// A picture in the text. PNG and JPEG are shown; every other kind (metafiles, bitmaps)
// keeps its RTF as it stood; a Windows metafile is shown converted, the others as a
// labelled box of their size.
struct Picture {
    enum class Kind { Png, Jpeg, Other };
    Kind kind = Kind::Other;
    std::string data;  // PNG or JPEG: the image file's bytes
    std::string rtf;   // Other: the whole {\pict ...} group
    // Other: "wmf" (\wmetafile) or "emf" (\emfblip), whose bytes data then holds; empty for
    // the rest.
    std::string metafile;
    int width = 0;  // \picw, \pich: pixels (metafiles: hundredths of a millimetre)
    int height = 0;
    int goalWidth = 0;  // \picwgoal, \pichgoal: twips; 0 when not given
    int goalHeight = 0;
    int scaleX = 100;  // per cent
    int scaleY = 100;

    // The size shown, in twips, from the goal size (or else the pixel size at 96 dpi, or a
    // metafile's size) and the scale; at least 1 and never beyond a page.
    RICHEDIT_API int shownWidthTwips() const;
    RICHEDIT_API int shownHeightTwips() const;
    bool operator==(const Picture&) const = default;
};

// A group the control cannot show (a header, a footer, a footnote, an object...), kept as
// the RTF it was and written back where it stood. A field is two of them around its
// result, which is shown as text: FieldStart holds "{\field...{\*\fldinst ...}" and its
// instruction as text, FieldEnd closes what the start opened.
struct KeptGroup {
    enum class Kind { Header, Footer, Footnote, Other, FieldStart, FieldEnd };
    Kind kind = Kind::Other;
    std::string rtf;   // the whole group, braces included
    int uc = 1;        // the \uc in force where it stood: its \u fallbacks count on it
    std::string text;  // headers and footers: their plain text, for printing; fields: the
                       // instruction

    // The text is read from the RTF for printing only: the group is its RTF.
    bool operator==(const KeptGroup& o) const {
        return kind == o.kind && rtf == o.rtf && uc == o.uc;
    }
};

// Text is UTF-8. A tab is '\t'; a line break inside a paragraph is U+2028. A run holds text,
// or one picture, or one kept group (and then no text and a default format).
struct Run {
    Run() = default;
    Run(std::string t, CharFormat f) : text(std::move(t)), format(std::move(f)) {}

    std::string text;
    CharFormat format;
    std::optional<Picture> picture;
    std::optional<KeptGroup> kept;

    bool operator==(const Run&) const = default;
};

// One cell of a table row's definition: its right edge and how it merges.
struct TableCell {
    enum class Merge { None, First, Continue };
    int rightEdge = 0;  // twips from the row's left edge (\cellx)
    Merge horizontal = Merge::None;
    Merge vertical = Merge::None;
    // The words that defined the cell before its \cellx as given (borders, shading,
    // padding, alignment; the first cell's also the row's own), written back as they stood;
    // the shading as shown.
    std::string properties{};
    std::optional<std::uint32_t> shading{};

    bool operator==(const TableCell&) const = default;
};

// The URL of a HYPERLINK field's instruction; empty for other fields.
RICHEDIT_API std::string hyperlinkTarget(const std::string& instruction);

struct TableRow {
    std::vector<TableCell> cells;
    bool operator==(const TableRow&) const = default;
};

// How a list level shows its labels, from the document's \listtable.
struct ListLevel {
    int format = 0;  // \levelnfc: 0 1 2 3 4 decimal, roman, letters; 23 bullet; 255 none;
                     // 10 11 12 13 14 33-39 Chinese counting and the like
    int start = 1;
    std::string prefix, suffix;  // the \leveltext around this level's own number
    bool operator==(const ListLevel&) const = default;
};

struct ListItem {
    bool numbered = false;  // a number, or else a bullet
    int level = 0;          // 0 for the outermost list
    // The list of the document's \listoverridetable the item belongs to (\ls; 0: none, the
    // item is written in the old \pn form), its label as shown (\listtext) and its level's
    // format.
    int override = 0;
    std::string label{};
    ListLevel format{};

    bool operator==(const ListItem&) const = default;
};

// Tables are paragraphs in a row, as RTF has them: a cell's paragraphs are inTable, its last
// one endsCell, and the last paragraph of a row's last cell carries the row's definition.
struct RICHEDIT_API Paragraph {
    Paragraph() = default;
    Paragraph(Alignment a, std::vector<Run> r) : alignment(a), runs(std::move(r)) {}

    Alignment alignment = Alignment::Left;
    std::vector<Run> runs;
    bool inTable = false;
    bool endsCell = false;
    std::optional<TableRow> endsRow;
    std::optional<ListItem> list;
    // Indents and spacing in twips, as \fi \li \ri \sb \sa; lineSpacing as \sl (0: single;
    // negative: exactly), a multiple of single spacing (in 240ths) when lineMultiple.
    int firstIndent = 0;
    int leftIndent = 0;
    int rightIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineSpacing = 0;
    bool lineMultiple = false;
    bool keepTogether = false;             // \keep
    bool keepWithNext = false;             // \keepn
    bool pageBreakBefore = false;          // \pagebb
    bool columnBreakBefore = false;        // a \column before it
    int style = -1;                        // \s: its style in the document's style sheet; -1: none
    std::optional<std::uint32_t> shading;  // \cbpat: the paragraph's background
    // Sections: the words of the section that starts here (\sectd\lndscpsxn\pgwsxn...,
    // orientation, page size, margins, columns), and whether one ends here (\sect).
    std::string section;
    bool endsSection = false;

    std::string text() const;
    bool operator==(const Paragraph&) const = default;
};

struct FontEntry {
    int index = 0;
    std::string name;
    int charset = 0;
    bool operator==(const FontEntry&) const = default;
};

struct RICHEDIT_API Document {
    Document() = default;
    Document(std::vector<Paragraph> p) : paragraphs(std::move(p)) {}

    std::vector<Paragraph> paragraphs;
    // The font and colour tables the data had: kept groups name fonts and colours by their
    // numbers in these. The content is the same whatever they hold, so == ignores them.
    std::vector<FontEntry> fonts;
    std::vector<std::optional<std::uint32_t>> colors;
    // The code page the data's kept groups were written in (\ansicpg); 0 when unknown.
    int codepage = 0;
    int defaultFont = 0;  // \deff: the font of kept text that names none
    // The list tables as the data had them, written back as they stood: the items name
    // their lists by number, and LibreOffice and Word number them from these.
    std::string listTable, listOverrideTable, styleSheet;
    // The page of the document as a whole: \paperw \paperh \margl ... \landscape as given.
    std::string page;

    // Paragraphs joined by '\n'.
    std::string text() const;
    bool hasKeptGroups() const;
    bool operator==(const Document& other) const { return paragraphs == other.paragraphs; }
};

// Appends text to the paragraph, merging it into the last run when the format is the same.
RICHEDIT_API void appendText(Paragraph& paragraph, const std::string& text,
                             const CharFormat& format);
RICHEDIT_API void appendPicture(Paragraph& paragraph, Picture picture, const CharFormat& format);
RICHEDIT_API void appendKept(Paragraph& paragraph, KeptGroup group, const CharFormat& format);

}  // namespace platform::rtf
