/*
 * Builds paragraphs run by run and answers questions about the finished model: its plain text, a
 * picture's display size, a field's link. The append functions keep each run to text, one picture
 * or one kept group, and the text functions rely on this, since picture and kept runs add an empty
 * string. Sizes are worked out on each call from the stored fields, so nothing is cached.
 */
#include "platform/richedit/RtfDocument.h"

#include <algorithm>
#include <cstdint>

namespace platform::rtf {

namespace {

// 22 inches: no page is wider or higher.
constexpr std::int64_t kMaxShownTwips = 31680;

// pixels: \picw or \pich; a metafile gives them in hundredths of a millimetre.
int shownTwips(int goal, int pixels, int scale, bool metafile) {
    // 64 bits, since a large pixel count times 1440, or a base times a scale of 10000, overflows
    // an int.
    std::int64_t given = std::max(pixels, 0);
    // A goal size wins; otherwise 96 pixels or 2540 metafile units both give 1440 twips.
    std::int64_t base = goal > 0 ? goal : metafile ? given * 1440 / 2540 : given * 15;
    if (base <= 0) base = 1440;  // no size given: an inch
    std::int64_t scaled = base * std::clamp(scale <= 0 ? 100 : scale, 1, 10000) / 100;
    // Rounding down can reach 0, as 1 twip at 50 per cent does, hence the lower bound.
    return static_cast<int>(std::clamp<std::int64_t>(scaled, 1, kMaxShownTwips));
}

}  // namespace

int Picture::shownWidthTwips() const {
    return shownTwips(goalWidth, width, scaleX, kind == Kind::Other);
}

int Picture::shownHeightTwips() const {
    return shownTwips(goalHeight, height, scaleY, kind == Kind::Other);
}

std::string hyperlinkTarget(const std::string& instruction) {
    size_t at = instruction.find_first_not_of(" \t");
    if (at == std::string::npos || instruction.compare(at, 9, "HYPERLINK") != 0) return {};
    at = instruction.find_first_not_of(" \t", at + 9);
    if (at == std::string::npos) return {};
    if (instruction[at] == '"') {
        size_t end = instruction.find('"', at + 1);
        // Without a closing quote the rest of the instruction is taken.
        return instruction.substr(at + 1, end == std::string::npos ? end : end - at - 1);
    }
    return instruction.substr(at, instruction.find_first_of(" \t", at) - at);
}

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

// Also true for list tables, a style sheet or cell properties, as these too refer to fonts or
// colours by number.
bool Document::hasKeptGroups() const {
    if (!listTable.empty() || !styleSheet.empty()) return true;
    // Cells' borders and shading name colours by their numbers.
    for (const Paragraph& p : paragraphs)
        if (p.endsRow)
            for (const TableCell& c : p.endsRow->cells)
                if (!c.properties.empty()) return true;
    for (const Paragraph& p : paragraphs)
        for (const Run& r : p.runs)
            if (r.kept) return true;
    return false;
}

void appendText(Paragraph& paragraph, const std::string& text, const CharFormat& format) {
    if (text.empty()) return;
    Run* last = paragraph.runs.empty() ? nullptr : &paragraph.runs.back();
    // An equal format is not enough: text must not join a picture's or kept group's run.
    if (last && !last->picture && !last->kept && last->format == format) {
        last->text += text;
    } else {
        paragraph.runs.emplace_back(text, format);
    }
}

void appendPicture(Paragraph& paragraph, Picture picture, const CharFormat& format) {
    paragraph.runs.emplace_back(std::string(), format);
    paragraph.runs.back().picture = std::move(picture);
}

void appendKept(Paragraph& paragraph, KeptGroup group, const CharFormat& format) {
    paragraph.runs.emplace_back(std::string(), format);
    paragraph.runs.back().kept = std::move(group);
}

}  // namespace platform::rtf
