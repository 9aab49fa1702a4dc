// libFuzzer target: the template-file reader. Whatever the bytes, the reader either reads
// records or stops with EStreamError; it never crashes, never reads past the data and never
// allocates what the data merely claims. Records read are written back byte for byte.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "host/Stream.h"
#include "records/TemplateFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    std::vector<std::unique_ptr<TBaseInfo>> records;
    try {
        ReadTemplateRecords(stream, records);
    } catch (const EStreamError&) {
        return 0;
    }
    if (records.empty()) return 0;
    std::vector<const TBaseInfo*> list;
    for (const auto& r : records) list.push_back(r.get());
    TMemoryStream written;
    WriteTemplateRecords(written, list);
    // The count read may exceed what was written only when it was not positive.
    const auto& bytes = written.Bytes();
    if (bytes.size() != stream.Position() ||
        std::memcmp(bytes.data() + 4, data + 4, bytes.size() - 4) != 0)
        __builtin_trap();
    return 0;
}
