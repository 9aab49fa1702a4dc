// libFuzzer target for the RTF reader: any input must read without a crash, a hang or an
// out-of-bounds access, and what the reader made of it must survive writing and reading
// again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"

using namespace platform::rtf;

namespace {

Document normalized(const Document& doc) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    ReadResult first = readRtf(input);
    if (!first.ok) {
        if (!first.document.paragraphs.empty() || first.error.empty()) std::abort();
        return 0;
    }
    Document doc = normalized(first.document);
    ReadResult second = readRtf(writeRtf(doc));
    if (!second.ok || !second.error.empty() || !(second.document == doc)) std::abort();
    return 0;
}
