#pragma once

#include <chrono>
#include <string>

#include "platform/richedit/RichEditApi.h"

// Word-processor conversion through LibreOffice run headless.
namespace platform {

struct ConversionResult {
    bool ok = false;
    std::string outputPath;  // the converted file, when ok
    std::string error;       // why not, when not ok
};

struct ConversionOptions {
    std::string program = "soffice";  // looked up on PATH when it has no '/'
    std::chrono::seconds timeout{120};
};

// Converts a word-processor file (.doc, .docx, ...) into the format named by filter
// (an extension such as "rtf", or "txt:Text (encoded):UTF8") in the source's folder.
// The output is the source's path with the given extension. LibreOffice runs without a
// shell, with a profile of its own that is removed afterwards, and is killed when it takes
// longer than the time limit. It exits with 0 even when it could not load the source, so
// success means the output exists and was written by this call.
RICHEDIT_API ConversionResult convertDocument(const std::string& sourcePath,
                                              const std::string& filter,
                                              const std::string& outputExtension,
                                              const ConversionOptions& options = {});

// Converts a .doc or .docx template into an .rtf file beside it.
RICHEDIT_API ConversionResult convertToRtf(const std::string& sourcePath,
                                           const ConversionOptions& options = {});

}  // namespace platform
