// libFuzzer target: the readable source of item templates that tools/datatool turns into
// .Data files. Whatever the text, the parser gives records or throws TemplateTextError; the
// records it gives, written out and read again, are the same records.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/datatool/TemplateText.h"

namespace {

std::vector<const TBaseInfo*> View(const std::vector<std::unique_ptr<TBaseInfo>>& records) {
    std::vector<const TBaseInfo*> list;
    for (const auto& r : records) list.push_back(r.get());
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::unique_ptr<TBaseInfo>> records;
    try {
        records = ParseTemplateText(text);
    } catch (const TemplateTextError&) {
        return 0;
    }
    const std::string written = FormatTemplateText(View(records));
    std::vector<std::unique_ptr<TBaseInfo>> again;
    try {
        again = ParseTemplateText(written);
    } catch (const TemplateTextError&) {
        __builtin_trap();  // what the tool writes, it cannot read
    }
    if (again.size() != records.size() || FormatTemplateText(View(again)) != written)
        __builtin_trap();
    return 0;
}
