#include "exportexcel/StringPool.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "exportexcel/BiffBuffer.h"
#include "exportexcel/Utf16.h"
#include "exportexcel/Workbook.h"

namespace xls {

StringPool::StringPool(std::size_t expectedTexts) {
    entries_.reserve(expectedTexts);
    chars_.reserve(expectedTexts * 8);
    // At most three quarters full: probes stay short and the table stays small.
    rehash(std::bit_ceil(std::max<std::size_t>(64, expectedTexts * 4 / 3 + 1)));
}

namespace {

// A slot holds the entry's index + 1 in its low bits (0: free) and the top bits of the
// entry's hash above them, so most probes that miss are told apart without reading the entry.
constexpr int kIndexBits = 25;  // 65,536 rows × 256 columns of different texts fit
constexpr std::uint32_t kIndexMask = (std::uint32_t{1} << kIndexBits) - 1;

std::uint32_t tagOf(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> (64 - (32 - kIndexBits))) << kIndexBits;
}

}  // namespace

void StringPool::rehash(std::size_t slots) {
    slots_.assign(slots, 0);
    mask_ = slots - 1;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        std::size_t s = entries_[e].hash & mask_;
        while (slots_[s] != 0) s = (s + 1) & mask_;
        slots_[s] = tagOf(entries_[e].hash) | static_cast<std::uint32_t>(e + 1);
    }
}

StringPool::Staged StringPool::stage(std::string_view utf8) {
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
    __builtin_prefetch(slots_.data() + (hash & mask_));
    return {offset, static_cast<std::uint32_t>(length), hash,
            s.find(u'\n') != std::u16string_view::npos};
}

void StringPool::intern(std::span<const Staged> staged, std::span<std::uint32_t> indices) {
    if (staged.empty()) return;
    // New texts move down over the ones found already; every staged text lies at or above
    // end, so none is overwritten before it is looked up.
    std::size_t end = staged.front().offset;
    for (std::size_t k = 0; k < staged.size(); ++k) {
        const Staged& t = staged[k];
        ++references_;
        const std::u16string_view s(chars_.data() + t.offset, t.length);
        const std::uint32_t tag = tagOf(t.hash);
        std::size_t slot = t.hash & mask_;
        bool found = false;
        for (; slots_[slot] != 0; slot = (slot + 1) & mask_) {
            if ((slots_[slot] & ~kIndexMask) != tag) continue;
            const std::uint32_t index = (slots_[slot] & kIndexMask) - 1;
            const Entry& e = entries_[index];
            if (e.hash == t.hash && e.length == t.length &&
                std::u16string_view(chars_.data() + e.offset, e.length) == s) {
                indices[k] = index;
                found = true;
                break;
            }
        }
        if (found) continue;
        if (entries_.size() >= kIndexMask) throw std::length_error("too many different texts");
        if (t.offset != end) {
            std::memmove(chars_.data() + end, s.data(), t.length * sizeof(char16_t));
        }
        const auto index = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back({t.hash, end, t.length, compressible(s), t.lineBreak});
        end += t.length;
        slots_[slot] = tag | (index + 1);
        indices[k] = index;
        if (entries_.size() * 4 > slots_.size() * 3) rehash(slots_.size() * 2);
    }
    chars_.resize(end);
}

std::uint32_t StringPool::add(std::string_view utf8, bool& lineBreak) {
    const Staged t = stage(utf8);
    lineBreak = t.lineBreak;
    std::uint32_t index = 0;
    intern({&t, 1}, {&index, 1});
    return index;
}

}  // namespace xls
