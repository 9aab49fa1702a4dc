/*
 * Prints the parsed document as text, so that a failed gtest comparison shows formatting instead
 * of raw bytes. The overloads nest: a document prints its paragraphs, a paragraph its runs, and a
 * run its format before its text. gtest finds them by argument-dependent lookup, so they have to
 * stay in the namespace of the types they print. Optional properties appear only when set, which
 * keeps plain text short, and kinds, alignments and merges come out as integers.
 */
#pragma once

#include <ostream>

#include "platform/richedit/RtfDocument.h"

// Readable failure messages for the model.
namespace platform::rtf {

inline void PrintTo(const CharFormat& f, std::ostream* os) {
    *os << "[" << f.fontName << " " << f.size << (f.bold ? " b" : "") << (f.italic ? " i" : "")
        << (f.underline ? " u" : "");
    if (!f.latinFontName.empty()) *os << " latin " << f.latinFontName;
    if (!f.asianFontName.empty()) *os << " asian " << f.asianFontName;
    // std::hex sticks to the stream, so std::dec has to follow or later sizes and counts would
    // print in hexadecimal. There is no zero padding: blue, 0x0000FF, shows as #ff.
    if (f.color) *os << " #" << std::hex << *f.color << std::dec;
    if (f.position != CharFormat::Position::Normal)
        *os << (f.position == CharFormat::Position::Super ? " super" : " sub");
    if (f.strike) *os << " strike";
    if (f.highlight) *os << " highlight #" << std::hex << *f.highlight << std::dec;
    if (f.background) *os << " shading #" << std::hex << *f.background << std::dec;
    *os << "]";
}

inline void PrintTo(const Run& r, std::ostream* os) {
    PrintTo(r.format, os);
    *os << "\"" << r.text << "\"";
    // Picture bytes are binary, so their count stands in for them, while the RTF source is printed
    // whole.
    if (r.picture)
        *os << "<picture " << static_cast<int>(r.picture->kind) << " " << r.picture->data.size()
            << " bytes " << r.picture->width << "x" << r.picture->height << " goal "
            << r.picture->goalWidth << "x" << r.picture->goalHeight << " scale "
            << r.picture->scaleX << "/" << r.picture->scaleY << " rtf " << r.picture->rtf << ">";
    if (r.kept)
        *os << "<kept " << static_cast<int>(r.kept->kind) << " uc " << r.kept->uc << " "
            << r.kept->rtf << " text " << r.kept->text << ">";
}

inline void PrintTo(const Paragraph& p, std::ostream* os) {
    *os << "{align " << static_cast<int>(p.alignment);
    if (p.inTable) *os << " intbl";
    if (p.endsCell) *os << " cell";
    if (p.endsRow) {
        *os << " row";
        // A cell reads as right edge, horizontal merge and vertical merge, so 1000/0/0 is an edge
        // at 1000 with both enums at zero. The properties string follows without a space.
        for (const TableCell& c : p.endsRow->cells)
            *os << " " << c.rightEdge << "/" << static_cast<int>(c.horizontal) << "/"
                << static_cast<int>(c.vertical) << c.properties;
    }
    if (p.list)
        *os << (p.list->numbered ? " number " : " bullet ") << p.list->level << " ls"
            << p.list->override << " label " << p.list->label << " nfc" << p.list->format.format
            << " " << p.list->format.prefix << "%" << p.list->format.suffix;
    *os << " fi" << p.firstIndent << " li" << p.leftIndent << " ri" << p.rightIndent << " sb"
        << p.spaceBefore << " sa" << p.spaceAfter << " sl" << p.lineSpacing
        << (p.lineMultiple ? " mult" : "") << (p.keepTogether ? " keep" : "")
        << (p.keepWithNext ? " keepn" : "") << (p.pageBreakBefore ? " pagebb" : "");
    if (p.shading) *os << " shading #" << std::hex << *p.shading << std::dec;
    if (!p.section.empty()) *os << " section " << p.section;
    if (p.endsSection) *os << " sect";
    if (p.columnBreakBefore) *os << " column";
    // Zero is a printable style number; a negative value means the paragraph has none.
    if (p.style >= 0) *os << " style " << p.style;
    for (const Run& r : p.runs) {
        *os << " ";
        PrintTo(r, os);
    }
    *os << "}";
}

inline void PrintTo(const Document& d, std::ostream* os) {
    for (const Paragraph& p : d.paragraphs) {
        PrintTo(p, os);
        *os << "\n";
    }
}

}  // namespace platform::rtf
