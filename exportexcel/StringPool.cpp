#include "exportexcel/StringPool.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "exportexcel/BiffBuffer.h"
#include "exportexcel/Utf16.h"
#include "exportexcel/Workbook.h"

namespace xls {

StringPool::StringPool(std::size_t expectedTexts) {
    entries_.reserve(expectedTexts);
    chars_.reserve(expectedTexts * 8);
    // At most half full, so probes stay short.
    rehash(std::bit_ceil(std::max<std::size_t>(64, expectedTexts * 2)));
}

void StringPool::rehash(std::size_t slots) {
    slots_.assign(slots, 0);
    mask_ = slots - 1;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        std::size_t s = entries_[e].hash & mask_;
        while (slots_[s] != 0) s = (s + 1) & mask_;
        slots_[s] = static_cast<std::uint32_t>(e + 1);
    }
}

std::uint32_t StringPool::add(std::string_view utf8, bool& lineBreak) {
    ++references_;
    // Converted in place at the end of the buffer; taken back when the text is known.
    const std::size_t offset = chars_.size();
    appendUtf16(utf8, chars_);
    std::size_t length = chars_.size() - offset;
    if (length > kMaxCellChars) {
        length = kMaxCellChars;
        const char16_t last = chars_[offset + length - 1];
        if (last >= 0xD800 && last <= 0xDBFF) --length;
        chars_.resize(offset + length);
    }
    const std::u16string_view s(chars_.data() + offset, length);
    const std::uint64_t hash = std::hash<std::u16string_view>{}(s);
    std::size_t slot = hash & mask_;
    for (; slots_[slot] != 0; slot = (slot + 1) & mask_) {
        const Entry& e = entries_[slots_[slot] - 1];
        if (e.hash == hash && e.length == length &&
            std::u16string_view(chars_.data() + e.offset, e.length) == s) {
            chars_.resize(offset);
            lineBreak = e.lineBreak;
            return slots_[slot] - 1;
        }
    }
    const auto index = static_cast<std::uint32_t>(entries_.size());
    lineBreak = s.find(u'\n') != std::u16string_view::npos;
    entries_.push_back(
        {hash, offset, static_cast<std::uint32_t>(length), compressible(s), lineBreak});
    slots_[slot] = index + 1;
    if (entries_.size() * 2 > slots_.size()) rehash(slots_.size() * 2);
    return index;
}

}  // namespace xls
