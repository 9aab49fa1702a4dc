// libFuzzer target for the RTF reader: any input must read without a crash, a hang or an
// out-of-bounds access, and what the editor writes of what was read must read back without
// error, for whole data (read without a note of damage) with the same text. (That every run
// and property comes back unchanged is held by the hostile-input corpus of the unit tests,
// input by input; fuzzed data still finds layout details of unusual data that do not, such
// as a field that ends past a cell.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"
#include "tests/platform/richedit/RtfRoundTrip.h"

using namespace platform::rtf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    ReadResult first = readRtf(input);
    if (!first.ok) {
        if (!first.document.paragraphs.empty() || first.error.empty()) std::abort();
        return 0;
    }
    Document doc = normalizedForRoundTrip(first.document);
    ReadResult second = readRtf(writeRtf(doc));
    if (!second.ok || !second.error.empty()) std::abort();
    if (first.error.empty() && second.document.text() != doc.text()) std::abort();
    return 0;
}
