/*
 * Corrects the characters a PDF yields when its text is copied or searched, by rewriting the
 * ToUnicode maps of its composite fonts. Several characters can share one glyph, so a map may name
 * a different one from the character that was drawn; the faces and the set of drawn characters
 * settle which is meant. The path runs from the cross-reference table to each font object, from
 * its name to a face, and from its map through readCMap and writeCMap into an appended update. Old
 * bytes are never changed, and a PDF that cannot be read this way comes back as it was.
 */
#include "platform/report/PdfTextLayer.h"

#include <QHash>
#include <map>
#include <optional>
#include <vector>

namespace platform {

namespace {

// The face's PostScript name (name record 6): Qt names the embedded font after it, with
// spaces as underscores.
QByteArray postscriptName(const QRawFont& face) {
    const QByteArray table = face.fontTable("name");
    // Reads a big-endian 16-bit value, or -1 outside the table. A face without the table thus
    // gives a count of -1 and the loop below does not run.
    const auto word = [&](qsizetype at) -> int {
        return at >= 0 && at + 2 <= table.size() ? (uchar(table[at]) << 8) | uchar(table[at + 1])
                                                 : -1;
    };
    const int count = word(2), strings = word(4);
    for (int i = 0; i < count && strings >= 0; ++i) {
        // The table's header takes 6 bytes and each record 12, so record 2 starts at byte 30.
        const qsizetype record = 6 + 12 * qsizetype(i);
        const int platformId = word(record), nameId = word(record + 6), length = word(record + 8),
                  offset = word(record + 10);
        // A record whose string would reach past the table is passed over, and a later one may
        // still serve.
        if (nameId != 6 || length <= 0 || offset < 0 || strings + offset + length > table.size())
            continue;
        const QByteArray bytes = table.mid(strings + offset, length);
        QByteArray name;
        if (platformId == 1) {
            name = bytes;
        } else {  // UTF-16BE; the name is ASCII
            // The low byte of each pair is the character: 00 41 00 62 gives "Ab".
            for (qsizetype k = 1; k < bytes.size(); k += 2) name += bytes[k];
        }
        return name.replace(' ', '_');
    }
    return {};
}

quint32 glyphKey(const QRawFont& face, char32_t point) {
    const QList<quint32> glyphs = face.glyphIndexesForString(QString::fromUcs4(&point, 1));
    // 0 is the font's glyph for missing characters, so it also serves here as "no single glyph".
    return glyphs.size() == 1 ? glyphs[0] : 0;
}

// Radicals and compatibility ideographs stand second to the ideograph of the same shape.
bool isVariantForm(char32_t point) {
    // U+2F00, a radical, falls in the first range; U+4E00, the ideograph that looks the same,
    // falls in none.
    return (point >= 0x2E80 && point <= 0x2FDF) || (point >= 0xF900 && point <= 0xFAFF) ||
           (point >= 0x2F800 && point <= 0x2FA1F);
}

// For each glyph of the face, the drawn character it shows.
QHash<quint32, char32_t> drawnByGlyph(const QRawFont& face, const QSet<char32_t>& drawn) {
    QHash<quint32, char32_t> byGlyph;
    for (char32_t point : drawn) {
        const quint32 glyph = glyphKey(face, point);
        if (glyph == 0) continue;
        const auto known = byGlyph.constFind(glyph);
        // An ordinary character beats a variant form, and between two of a kind the lower code
        // point wins. With U+2F00 and U+4E00 both drawn, U+4E00 is kept although it is higher. The
        // rule makes the result independent of the set's iteration order.
        if (known == byGlyph.constEnd() || (isVariantForm(*known) && !isVariantForm(point)) ||
            (isVariantForm(*known) == isVariantForm(point) && point < *known))
            byGlyph.insert(glyph, point);
    }
    return byGlyph;
}

using TUnits = std::u16string;

// A CMap's tokens: <hex>, [, ] and words.
class TTokens {
public:
    explicit TTokens(const QByteArray& text) : Text(text) {}
    std::optional<QByteArray> next() {
        while (At < Text.size() && QChar::isSpace(uchar(Text[At]))) ++At;
        if (At >= Text.size()) return std::nullopt;
        const qsizetype start = At;
        const char c = Text[At];
        // A "<<" of a dictionary also lands here and gives one odd token up to the first ">". That
        // does no harm, because readCMap passes over whatever stands outside its two kinds of
        // section.
        if (c == '<') {
            const qsizetype end = Text.indexOf('>', At);
            if (end < 0) return std::nullopt;
            At = end + 1;
        } else if (c == '[' || c == ']') {
            // A bracket is a token even without spaces around it: "[<0041>" gives "[" and then
            // "<0041>".
            ++At;
        } else {
            while (At < Text.size() && !QChar::isSpace(uchar(Text[At])) && Text[At] != '<' &&
                   Text[At] != '[' && Text[At] != ']')
                ++At;
        }
        return Text.mid(start, At - start);
    }

private:
    // Only a reference: the text must outlive the tokens.
    const QByteArray& Text;
    qsizetype At = 0;
};

std::optional<TUnits> hexUnits(const QByteArray& token) {
    if (token.size() < 2 || token.front() != '<' || token.back() != '>') return std::nullopt;
    const QByteArray hex = token.mid(1, token.size() - 2);
    // Four digits make one UTF-16 unit, so <D840DC00> gives two units and <41> is refused.
    if (hex.isEmpty() || hex.size() % 4 != 0) return std::nullopt;
    TUnits units;
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        bool ok = false;
        units.push_back(char16_t(hex.mid(i, 4).toUInt(&ok, 16)));
        if (!ok) return std::nullopt;
    }
    return units;
}

// The code → text entries of a ToUnicode CMap (bfchar and bfrange); nullopt when it is not
// one this can read.
std::optional<std::map<quint32, TUnits>> readCMap(const QByteArray& cmap) {
    std::map<quint32, TUnits> entries;
    TTokens tokens(cmap);
    // A character code must be exactly one unit, which limits the maps read here to two-byte
    // codes.
    const auto code = [](const std::optional<QByteArray>& token) -> std::optional<quint32> {
        if (!token) return std::nullopt;
        const auto units = hexUnits(*token);
        if (!units || units->size() != 1) return std::nullopt;
        return (*units)[0];
    };
    while (auto token = tokens.next()) {
        if (*token == "beginbfchar") {
            for (auto first = tokens.next(); first && *first != "endbfchar";
                 first = tokens.next()) {
                const auto from = code(first);
                const auto to = tokens.next();
                const auto units = to ? hexUnits(*to) : std::nullopt;
                // One unreadable entry gives up the whole map; the caller then leaves that font
                // alone instead of writing a map with gaps.
                if (!from || !units) return std::nullopt;
                entries[*from] = *units;
            }
        } else if (*token == "beginbfrange") {
            for (auto first = tokens.next(); first && *first != "endbfrange";
                 first = tokens.next()) {
                const auto low = code(first), high = code(tokens.next());
                auto target = tokens.next();
                if (!low || !high || !target || *high < *low) return std::nullopt;
                if (*target == "[") {
                    // The array form lists a text for each code, counting up from the low one.
                    quint32 c = *low;
                    for (auto item = tokens.next(); item && *item != "]"; item = tokens.next()) {
                        const auto units = hexUnits(*item);
                        if (!units) return std::nullopt;
                        entries[c++] = *units;
                    }
                } else {
                    auto units = hexUnits(*target);
                    if (!units || units->empty()) return std::nullopt;
                    // The counter is wider than a code, so a range ending at FFFF still ends.
                    for (quint32 c = *low; c <= *high; ++c) {
                        entries[c] = *units;
                        // Only the last unit counts up: <0010> <0012> <4E00> maps 0010 to 4E00,
                        // 0011 to 4E01 and 0012 to 4E02.
                        ++units->back();
                    }
                }
            }
        }
    }
    return entries;
}

QByteArray hex(const TUnits& units) {
    QByteArray text = "<";
    // Padded to four digits so that hexUnits and other readers find whole units: 0x41 becomes
    // <0041>.
    for (char16_t unit : units) text += QByteArray::number(uint(unit), 16).rightJustified(4, '0');
    return text.toUpper() + ">";
}

// Ranges are not rebuilt: every code gets a bfchar line of its own, in ascending order because the
// map is sorted.
QByteArray writeCMap(const std::map<quint32, TUnits>& entries) {
    QByteArray cmap =
        "/CIDInit /ProcSet findresource begin\n"
        "12 dict begin\n"
        "begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n"
        "/CMapType 2 def\n"
        "1 begincodespacerange\n"
        "<0000> <FFFF>\n"
        "endcodespacerange\n";
    // A section holds at most 100 entries.
    auto it = entries.begin();
    // The count stands before the entries, so each section is gathered first. 250 entries give
    // sections of 100, 100 and 50.
    while (it != entries.end()) {
        QByteArray section;
        int n = 0;
        for (; it != entries.end() && n < 100; ++it, ++n)
            section += hex(TUnits(1, char16_t(it->first))) + " " + hex(it->second) + "\n";
        cmap += QByteArray::number(n) + " beginbfchar\n" + section + "endbfchar\n";
    }
    cmap +=
        "endcmap\n"
        "CMapName currentdict /CMap defineresource pop\n"
        "end\n"
        "end\n";
    return cmap;
}

TUnits utf16(char32_t point) {
    // A character above U+FFFF becomes a surrogate pair: U+20000 gives D840 DC00.
    const QString text = QString::fromUcs4(&point, 1);
    return TUnits(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

// The whole number after `key` in `text` (a dictionary), or -1.
qint64 numberAfter(const QByteArray& text, const QByteArray& key) {
    const qsizetype at = text.indexOf(key);
    if (at < 0) return -1;
    qsizetype i = at + key.size();
    while (i < text.size() && text[i] == ' ') ++i;
    qsizetype end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    bool ok = false;
    // No digits after the key, as with a minus sign or a name, make the conversion fail and give
    // -1.
    const qint64 value = text.mid(i, end - i).toLongLong(&ok);
    return ok ? value : -1;
}

// "N 0 R" after `key`, as it stands.
QByteArray referenceAfter(const QByteArray& text, const QByteArray& key) {
    const qsizetype at = text.indexOf(key);
    if (at < 0) return {};
    const qsizetype from = at + key.size();
    // The generation number stays in the result: "/Root 12 0 R" gives "12 0 R", ready to be copied
    // into the new trailer.
    const qsizetype end = text.indexOf('R', from);
    return end < 0 ? QByteArray() : text.mid(from, end + 1 - from).trimmed();
}

// The PDF's cross-reference table (one classic table, as Qt writes it) and its trailer.
struct TXref {
    std::vector<qint64> Offsets;  // by object number, -1 where free
    QByteArray Trailer;
    // Where the table begins; the new trailer's /Prev points here.
    qint64 Start = -1;
};

std::optional<TXref> readXref(const QByteArray& pdf) {
    TXref xref;
    const qsizetype mark = pdf.lastIndexOf("startxref");
    if (mark < 0) return std::nullopt;
    // The last mark counts, since updates are appended to a PDF. The key includes the line feed,
    // so a file with other line ends gives -1 and is refused.
    xref.Start = numberAfter(pdf.mid(mark, 40), "startxref\n");
    // A PDF that keeps its cross-references in a stream does not have the word "xref" here and is
    // refused.
    if (xref.Start < 0 || xref.Start >= pdf.size() || !pdf.mid(xref.Start).startsWith("xref"))
        return std::nullopt;
    qsizetype at = xref.Start + 4;
    for (;;) {
        while (at < pdf.size() && QChar::isSpace(uchar(pdf[at]))) ++at;
        if (pdf.mid(at, 7) == "trailer") break;
        const qsizetype lineEnd = pdf.indexOf('\n', at);
        if (lineEnd < 0) return std::nullopt;
        // A subsection's head names its first object and its number of entries: "0 25" covers
        // objects 0 to 24.
        const QList<QByteArray> head = pdf.mid(at, lineEnd - at).simplified().split(' ');
        bool okFirst = false, okCount = false;
        const qint64 first = head.value(0).toLongLong(&okFirst);
        const qint64 count = head.value(1).toLongLong(&okCount);
        if (head.size() != 2 || !okFirst || !okCount || first < 0 || count < 0) return std::nullopt;
        at = lineEnd + 1;
        // An entry has a fixed 20 bytes: ten digits of offset, a space, five digits of generation,
        // a space, then "n" or "f" at index 17.
        if (at + count * 20 > pdf.size()) return std::nullopt;
        // Numbers that no subsection covers keep -1 and so count as free.
        if (qint64(xref.Offsets.size()) < first + count)
            xref.Offsets.resize(size_t(first + count), -1);
        for (qint64 n = 0; n < count; ++n, at += 20)
            if (pdf[at + 17] == 'n') xref.Offsets[size_t(first + n)] = pdf.mid(at, 10).toLongLong();
    }
    const qsizetype end = pdf.indexOf(">>", at);
    if (end < 0) return std::nullopt;
    xref.Trailer = pdf.mid(at, end + 2 - at);
    return xref;
}

// The object's text from its header to "endobj" (for small objects), or empty.
QByteArray objectText(const QByteArray& pdf, qint64 offset, qsizetype limit) {
    // An object that does not end within the limit gives empty text, which the caller's search for
    // font keys then rejects.
    const QByteArray head = pdf.mid(offset, limit);
    const qsizetype end = head.indexOf("endobj");
    return end < 0 ? QByteArray() : head.left(end);
}

}  // namespace

// The result is either the PDF unchanged or the PDF with an update behind it, so the offsets in
// the old table stay valid. A font is passed over, without stopping the others, when its face, its
// map or a change to make is missing.
QByteArray mendTextLayer(const QByteArray& pdf, const QList<QRawFont>& faces,
                         const QSet<char32_t>& drawn) {
    const std::optional<TXref> xref = readXref(pdf);
    if (!xref) return pdf;
    // What follows the old end of file starts on a line of its own.
    const qint64 end = pdf.size() + (pdf.endsWith('\n') ? 0 : 1);
    QHash<QByteArray, QRawFont> byName;
    // These names are the only link between a font in the PDF and its face; of two faces with the
    // same name the later one is kept.
    for (const QRawFont& face : faces)
        if (face.isValid()) byName.insert(postscriptName(face), face);

    QByteArray update;
    std::map<qint64, qint64> written;  // object → its offset in the update
    // Object 0 heads the list of free objects and is never a font.
    for (size_t number = 1; number < xref->Offsets.size(); ++number) {
        const qint64 offset = xref->Offsets[number];
        if (offset < 0) continue;
        // A composite font: << /Type /Font /Subtype /Type0 /BaseFont /Name ... /ToUnicode N 0 R>>
        const QByteArray font = objectText(pdf, offset, 400);
        if (!font.contains("/Subtype /Type0") || !font.contains("/ToUnicode")) continue;
        const qsizetype nameAt = font.indexOf("/BaseFont /");
        if (nameAt < 0) continue;
        // 11 is the length of "/BaseFont /", so the name begins here and runs to the next space or
        // slash.
        qsizetype nameEnd = nameAt + 11;
        while (nameEnd < font.size() && !QChar::isSpace(uchar(font[nameEnd])) &&
               font[nameEnd] != '/')
            ++nameEnd;
        const auto face = byName.constFind(font.mid(nameAt + 11, nameEnd - nameAt - 11));
        if (face == byName.constEnd()) continue;
        // Only the object number is taken from the reference "N 0 R".
        const qint64 map = numberAfter(font, "/ToUnicode ");
        if (map <= 0 || map >= qint64(xref->Offsets.size()) || xref->Offsets[size_t(map)] < 0)
            continue;

        // The map's stream: << /Length L >> stream ... endstream, not compressed.
        const qint64 mapOffset = xref->Offsets[size_t(map)];
        const QByteArray head = pdf.mid(mapOffset, 200);
        const qsizetype streamAt = head.indexOf("stream\n");
        const qint64 length = numberAfter(head, "/Length ");
        // Compressed maps are left alone. The search stops at the stream's start, so words inside
        // the map cannot be taken for its dictionary.
        if (streamAt < 0 || length < 0 || head.left(streamAt).contains("/Filter")) continue;
        // 7 skips "stream" and its line feed.
        const std::optional<std::map<quint32, TUnits>> entries =
            readCMap(pdf.mid(mapOffset + streamAt + 7, length));
        if (!entries) continue;

        const QHash<quint32, char32_t> byGlyph = drawnByGlyph(*face, drawn);
        std::map<quint32, TUnits> mended = *entries;
        bool changed = false;
        for (auto& [code, text] : mended) {
            // Longer texts, such as ligatures or surrogate pairs, stay as they are.
            if (text.size() != 1) continue;
            // Goes from the map's text to the face's glyph and on to the drawn character. If the
            // map says U+2F00 and the page drew U+4E00 with the same glyph, the entry becomes
            // U+4E00. Text whose glyph no drawn character shares is kept.
            const auto shown = byGlyph.constFind(glyphKey(*face, text[0]));
            if (shown == byGlyph.constEnd() || *shown == text[0]) continue;
            text = utf16(*shown);
            changed = true;
        }
        if (!changed) continue;
        const QByteArray cmap = writeCMap(mended);
        // Taken before the object is appended, and counted from the start of the whole file: in a
        // PDF of 1000 bytes without a final line feed, the first map starts at 1001.
        written[map] = end + update.size();
        // The map keeps its object number, so the font's reference to it needs no change. /Length
        // counts the map alone, not the line feed before "endstream".
        update += QByteArray::number(map) + " 0 obj\n<< /Length " +
                  QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap +
                  "\nendstream\nendobj\n";
    }
    if (written.empty()) return pdf;

    // An incremental update: the new maps, their cross-references and a trailer that points
    // back to the first.
    const QByteArray root = referenceAfter(xref->Trailer, "/Root");
    const QByteArray info = referenceAfter(xref->Trailer, "/Info");
    // Readers start from /Root, so without it no update is written; /Info may be missing.
    if (root.isEmpty()) return pdf;
    const qint64 table = end + update.size();
    // Each map gets a subsection of one entry. The space before the line feed brings the entry to
    // the required 20 bytes.
    update += "xref\n";
    for (const auto& [number, offset] : written)
        update += QByteArray::number(number) + " 1\n" +
                  QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // /Size stays the same because no object number is new. Through /Prev readers find all the
    // objects that the update does not replace.
    update += "trailer\n<<\n/Size " + QByteArray::number(qint64(xref->Offsets.size())) +
              "\n/Root " + root + (info.isEmpty() ? QByteArray() : "\n/Info " + info) + "\n/Prev " +
              QByteArray::number(xref->Start) + "\n>>\nstartxref\n" + QByteArray::number(table) +
              "\n%%EOF\n";
    // The line feed added here is the one already counted in the offsets; both conditions must
    // stay alike.
    return pdf + (pdf.endsWith('\n') ? QByteArray() : QByteArray("\n")) + update;
}

}  // namespace platform
