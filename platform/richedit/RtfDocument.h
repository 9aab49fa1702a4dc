#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/richedit/RichEditApi.h"

// A neutral rich-text model shared by the RTF reader, the RTF writer and the Qt adapter.
namespace platform::rtf {

enum class Alignment { Left, Center, Right, Justify };

struct CharFormat {
    std::string fontName;  // UTF-8
    double size = 12.0;    // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<std::uint32_t> color;  // 0xRRGGBB; none means the automatic colour

    bool operator==(const CharFormat&) const = default;
};

// Text is UTF-8. A tab is '\t'; a line break inside a paragraph is U+2028.
struct Run {
    std::string text;
    CharFormat format;

    bool operator==(const Run&) const = default;
};

struct RICHEDIT_API Paragraph {
    Alignment alignment = Alignment::Left;
    std::vector<Run> runs;

    std::string text() const;
    bool operator==(const Paragraph&) const = default;
};

struct RICHEDIT_API Document {
    std::vector<Paragraph> paragraphs;

    // Paragraphs joined by '\n'.
    std::string text() const;
    bool operator==(const Document&) const = default;
};

// Appends text to the paragraph, merging it into the last run when the format is the same.
RICHEDIT_API void appendText(Paragraph& paragraph, const std::string& text,
                             const CharFormat& format);

}  // namespace platform::rtf
