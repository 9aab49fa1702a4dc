#include "platform/CellStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>

namespace platform {

namespace {

// Tags. 1 to 8: an integer in that many bytes, least significant first, sign-extended.
constexpr unsigned char kEmpty = 0;
constexpr unsigned char kIntBytesMax = 8;
constexpr unsigned char kFloat = 9;
constexpr unsigned char kLongText = 10;  // then the length in four bytes
constexpr unsigned char kShortText = 11;  // plus the length, up to the largest tag
constexpr std::size_t kShortTextMax = 255 - kShortText;
constexpr std::size_t kRowMax = std::numeric_limits<std::uint32_t>::max();

std::uint32_t readLength(const unsigned char* p) {
    std::uint32_t n;
    std::memcpy(&n, p, sizeof n);
    return n;
}

// The block sizes the allocator hands out anyway (16-byte steps less its 8-byte header), so
// a row grows into the room it already has before it moves.
std::size_t blockFor(std::size_t need) {
    const std::size_t rounded = std::max<std::size_t>(24, ((need + 8 + 15) & ~std::size_t{15}) - 8);
    return std::min(rounded, kRowMax);
}

}  // namespace

TCellStore::~TCellStore() {
    std::free(data_);
}

std::size_t TCellStore::spanAt(std::size_t offset) const {
    const unsigned char tag = data_[offset];
    if (tag <= kIntBytesMax) return 1u + tag;  // an empty cell is the tag alone
    if (tag == kFloat) return 1 + sizeof(double);
    if (tag == kLongText) return 1 + sizeof(std::uint32_t) + readLength(data_ + offset + 1);
    return 1u + (tag - kShortText);
}

std::size_t TCellStore::offsetOf(int column, int& stored) const {
    std::size_t p = 0;
    int i = 0;
    while (i < column && p < size_) {
        p += spanAt(p);
        ++i;
    }
    stored = i;
    return p;
}

TCellView TCellStore::get(int column) const {
    if (column < 0) return {};
    int stored;
    const std::size_t p = offsetOf(column, stored);
    if (p >= size_) return {};
    const unsigned char* c = data_ + p;
    const unsigned char tag = c[0];
    if (tag == kEmpty) return {};
    if (tag <= kIntBytesMax) {
        std::uint64_t u = 0;
        for (unsigned j = 0; j < tag; ++j) u |= std::uint64_t{c[1 + j]} << (8 * j);
        if (tag < 8 && (c[tag] & 0x80)) u |= ~std::uint64_t{0} << (8 * tag);
        return static_cast<std::int64_t>(u);
    }
    if (tag == kFloat) {
        double d;
        std::memcpy(&d, c + 1, sizeof d);
        return d;
    }
    if (tag == kLongText)
        return std::string_view(reinterpret_cast<const char*>(c + 1 + sizeof(std::uint32_t)),
                                readLength(c + 1));
    return std::string_view(reinterpret_cast<const char*>(c + 1), tag - kShortText);
}

bool TCellStore::clear(int column) {
    const unsigned char head = kEmpty;
    return put(column, &head, 1, {});
}

bool TCellStore::setInt(int column, std::int64_t i) {
    unsigned char head[1 + 8];
    unsigned bytes = 1;
    while (bytes < 8) {
        const std::int64_t limit = std::int64_t{1} << (8 * bytes - 1);
        if (i >= -limit && i < limit) break;
        ++bytes;
    }
    head[0] = static_cast<unsigned char>(bytes);
    const auto u = static_cast<std::uint64_t>(i);
    for (unsigned j = 0; j < bytes; ++j) head[1 + j] = static_cast<unsigned char>(u >> (8 * j));
    return put(column, head, 1 + bytes, {});
}

bool TCellStore::setFloat(int column, double d) {
    unsigned char head[1 + sizeof d];
    head[0] = kFloat;
    std::memcpy(head + 1, &d, sizeof d);
    return put(column, head, sizeof head, {});
}

bool TCellStore::setText(int column, std::string_view s) {
    unsigned char head[1 + sizeof(std::uint32_t)];
    if (s.size() <= kShortTextMax) {
        head[0] = static_cast<unsigned char>(kShortText + s.size());
        return put(column, head, 1, s);
    }
    if (s.size() > kRowMax) throw std::length_error("a cell's text is longer than 4 GB");
    head[0] = kLongText;
    const auto n = static_cast<std::uint32_t>(s.size());
    std::memcpy(head + 1, &n, sizeof n);
    return put(column, head, sizeof head, s);
}

bool TCellStore::put(int column, const unsigned char* head, std::size_t headSize,
                     std::string_view text) {
    if (column < 0) return false;
    const bool clearing = head[0] == kEmpty;
    int stored;
    const std::size_t p = offsetOf(column, stored);
    const bool beyond = p >= size_;
    if (beyond && clearing) return false;
    // Room before the cell: the empty cells up to it when it is beyond the stored ones.
    const std::size_t gap = beyond ? static_cast<std::size_t>(column - stored) : 0;
    const std::size_t old = beyond ? 0 : spanAt(p);
    const std::size_t n = headSize + text.size();
    const std::size_t newSize = std::size_t{size_} - old + gap + n;
    if (newSize > kRowMax) throw std::length_error("a row's cells outgrow 4 GB");
    // A text taken from this very row would move with it.
    std::string own;
    const auto* first = reinterpret_cast<const char*>(data_);
    if (!text.empty() && data_ && !std::less<const char*>{}(text.data(), first) &&
        std::less<const char*>{}(text.data(), first + size_)) {
        own.assign(text);
        text = own;
    }
    reserve(newSize);
    const std::size_t at = p + gap;
    if (!beyond && n != old) std::memmove(data_ + at + n, data_ + at + old, size_ - at - old);
    std::memset(data_ + p, kEmpty, gap);
    std::memcpy(data_ + at, head, headSize);
    if (!text.empty()) std::memcpy(data_ + at + headSize, text.data(), text.size());
    size_ = static_cast<std::uint32_t>(newSize);
    if (clearing && at + n == size_)
        trim();
    else if (n < old)
        fit();
    return true;
}

void TCellStore::reserve(std::size_t need) {
    if (need <= capacity_) return;
    const std::size_t block = blockFor(need);
    auto* grown = static_cast<unsigned char*>(std::realloc(data_, block));
    if (!grown) throw std::bad_alloc();
    data_ = grown;
    capacity_ = static_cast<std::uint32_t>(block);
}

void TCellStore::trim() {
    std::size_t p = 0, end = 0;
    while (p < size_) {
        const std::size_t span = spanAt(p);
        if (data_[p] != kEmpty) end = p + span;
        p += span;
    }
    size_ = static_cast<std::uint32_t>(end);
    fit();
}

void TCellStore::fit() {
    if (size_ == 0) {
        std::free(data_);
        data_ = nullptr;
        capacity_ = 0;
        return;
    }
    // Only a block this much too large gives room back to the allocator.
    const std::size_t block = blockFor(size_);
    if (capacity_ < block + 32) return;
    if (auto* smaller = static_cast<unsigned char*>(std::realloc(data_, block))) {
        data_ = smaller;
        capacity_ = static_cast<std::uint32_t>(block);
    }
}

}  // namespace platform
