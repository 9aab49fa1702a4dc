#pragma once
// The round trip that hostile input must survive, shared by the hostile-input test and the
// libFuzzer target: what the reader made of any data, written and read again, comes back.
#include "platform/richedit/RtfDocument.h"
#include "platform/richedit/RtfWriter.h"

namespace platform::rtf {

// The document as the writer gives it back: the writer names a font for every run, where
// the reader leaves the name empty when the data names no known font, a face the writer
// names twice reads back as one, list items get the list's indents and rows the usual gap.
inline Document normalizedForRoundTrip(const Document& doc) {
    Document out = doc;  // the tables the kept groups name stay
    out.paragraphs.clear();
    for (const Paragraph& p : doc.paragraphs) {
        Paragraph q = p;
        q.runs.clear();
        // Rows the data gave no words of their own get the writer's gap between cells.
        if (q.endsRow && !q.endsRow->cells.empty() && q.endsRow->cells[0].properties.empty())
            q.endsRow->cells[0].properties = "\\trgaph108";
        // A list item with no indents of its own is written with the list's.
        if (q.list && (q.list->override == 0 || doc.listOverrideTable.empty()) &&
            q.firstIndent == 0 && q.leftIndent == 0) {
            q.firstIndent = -360;
            q.leftIndent = 360 * (q.list->level + 2);
        }
        for (Run r : p.runs) {
            CharFormat& f = r.format;
            if (r.picture || r.kept) {
                // pictures and kept groups have no format of their own
            } else {
                if (f.fontName.empty()) f.fontName = kChineseFont;
                if (f.latinFontName == f.fontName) f.latinFontName.clear();
                if (f.asianFontName == f.fontName) f.asianFontName.clear();
            }
            if (r.picture)
                appendPicture(q, *r.picture, f);
            else if (r.kept)
                appendKept(q, *r.kept, f);
            else
                appendText(q, r.text, f);
        }
        out.paragraphs.push_back(q);
    }
    return out;
}

}  // namespace platform::rtf
