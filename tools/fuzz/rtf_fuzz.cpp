// libFuzzer target for the RTF reader: any input must read without a crash, a hang or an
// out-of-bounds access, and what the reader made of whole data (read without a note of
// damage) must survive writing and reading again unchanged. Damaged data (cut inside a
// field, a row or a group) is stored as given and only shown as far as it could be read;
// what the editor writes of it is checked for reading back, not for sameness.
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
    if (first.error.empty() && !(second.document == doc)) std::abort();
    return 0;
}
