#include "platform/richedit/RtfDocument.h"

namespace platform::rtf {

std::string Paragraph::text() const {
    std::string out;
    for (const Run& run : runs) out += run.text;
    return out;
}

std::string Document::text() const {
    std::string out;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) out += '\n';
        out += paragraphs[i].text();
    }
    return out;
}

void appendText(Paragraph& paragraph, const std::string& text, const CharFormat& format) {
    if (text.empty()) return;
    if (!paragraph.runs.empty() && paragraph.runs.back().format == format) {
        paragraph.runs.back().text += text;
    } else {
        paragraph.runs.push_back(Run{text, format});
    }
}

}  // namespace platform::rtf
