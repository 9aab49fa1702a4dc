#pragma once
// The round trip that hostile input must survive, shared by the hostile-input test and the
// libFuzzer target: what the reader made of any data, written and read again, comes back.
#include "platform/richedit/RtfDocument.h"
#include "platform/richedit/RtfWriter.h"

namespace platform::rtf {

// The document as the writer gives it back: the writer names a font for every run, where
// the reader leaves the name empty when the data names no known font.
inline Document normalizedForRoundTrip(const Document& doc) {
    Document out;
    for (const Paragraph& p : doc.paragraphs) {
        Paragraph q;
        q.alignment = p.alignment;
        for (Run r : p.runs) {
            if (r.format.fontName.empty()) r.format.fontName = kChineseFont;
            appendText(q, r.text, r.format);
        }
        out.paragraphs.push_back(q);
    }
    return out;
}

}  // namespace platform::rtf
