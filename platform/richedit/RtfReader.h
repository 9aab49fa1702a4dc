#pragma once

#include <string>
#include <string_view>

#include "platform/richedit/RichEditApi.h"
#include "platform/richedit/RtfDocument.h"

namespace platform::rtf {

struct ReadResult {
    Document document;
    // False when the data is not RTF at all (empty, or no "{\rtf" at its start);
    // the document is then empty.
    bool ok = false;
    // Why ok is false, or what the reader had to mend (data cut off before its last
    // group closed, groups nested too deep); empty for clean input.
    std::string error;
};

// Reads RTF 1.x as Word, LibreOffice and the Windows rich-edit control write it.
// Never throws on bad input and never reads past the end of data.
RICHEDIT_API ReadResult readRtf(std::string_view data);

// The picture a kept shape group ({\\*\\shpinst ...}, as LibreOffice and Word write floating
// pictures) holds, at the shape's size where the picture gives none; none for other groups.
RICHEDIT_API std::optional<Picture> shapePicture(std::string_view keptRtf);

}  // namespace platform::rtf
