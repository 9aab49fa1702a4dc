// libFuzzer target: the JSON description that `baseinfo-host new` builds a document from.
// Whatever the text, it is read or refused with ESourceError; nothing else escapes.
#include <cstdint>
#include <string>

#include "app/DocumentSource.h"
#include "app/InputFile.h"

// Parse reads no file; the file reader of the command line stays out of the target.
std::string readInputFile(const std::string&, std::uintmax_t, const std::string&) {
    __builtin_trap();
}
std::string nonRegularKind(const std::string&) {
    __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string json(reinterpret_cast<const char*>(data), size);
    try {
        TDocumentSource::Parse(json, "fuzz.json");
    } catch (const ESourceError&) {
    }
    return 0;
}
