#include "platform/CellStore.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace platform {

namespace {

// Tags. 1 to 8: an integer in that many bytes, least significant first, sign-extended.
constexpr unsigned char kEmpty = 0;
constexpr unsigned char kIntBytesMax = 8;
constexpr unsigned char kFloat = 9;
constexpr unsigned char kLongText = 10;   // a pointer to the text's own block
constexpr unsigned char kShortText = 11;  // plus the length, up to the largest tag
constexpr std::size_t kShortTextMax = 255 - kShortText;
constexpr std::size_t kRowMax = std::numeric_limits<std::uint32_t>::max();

// The bytes a cell of each tag takes after the tags.
constexpr std::array<unsigned char, 256> kBytes = [] {
    std::array<unsigned char, 256> bytes{};
    for (unsigned t = 1; t <= kIntBytesMax; ++t) bytes[t] = static_cast<unsigned char>(t);
    bytes[kFloat] = sizeof(double);
    bytes[kLongText] = sizeof(char*);
    for (unsigned t = kShortText; t < 256; ++t)
        bytes[t] = static_cast<unsigned char>(t - kShortText);
    return bytes;
}();

// The block sizes the allocator hands out anyway (16-byte steps less its 8-byte header), so
// a row grows into the room it already has before it moves.
std::size_t blockFor(std::size_t size) {
    if (size == 0) return 0;
    const std::size_t rounded = std::max<std::size_t>(24, ((size + 8 + 15) & ~std::size_t{15}) - 8);
    return std::min(rounded, kRowMax);
}

// A long text's own block: its length, then its bytes.
char* newLongText(std::string_view s) {
    auto* block = static_cast<char*>(std::malloc(sizeof(std::size_t) + s.size()));
    if (!block) throw std::bad_alloc();
    const std::size_t n = s.size();
    std::memcpy(block, &n, sizeof n);
    std::memcpy(block + sizeof n, s.data(), n);
    return block;
}

char* longTextAt(const unsigned char* at) {
    char* block;
    std::memcpy(&block, at, sizeof block);
    return block;
}

}  // namespace

TCellStore::~TCellStore() {
    std::size_t p = count_;
    for (std::uint32_t i = 0; i < count_; ++i) {
        if (data_[i] == kLongText) std::free(longTextAt(data_ + p));
        p += kBytes[data_[i]];
    }
    std::free(data_);
}

std::size_t TCellStore::offsetOf(int column) const {
    std::size_t p = count_;
    for (int i = 0; i < column; ++i) p += kBytes[data_[i]];
    return p;
}

TCellView TCellStore::get(int column) const {
    if (column < 0 || static_cast<std::uint32_t>(column) >= count_) return {};
    const unsigned char tag = data_[column];
    if (tag == kEmpty) return {};
    const unsigned char* at = data_ + offsetOf(column);
    if (tag >= kShortText)
        return std::string_view(reinterpret_cast<const char*>(at), tag - kShortText);
    if (tag <= kIntBytesMax) {
        std::uint64_t u = 0;
        for (unsigned j = 0; j < tag; ++j) u |= std::uint64_t{at[j]} << (8 * j);
        if (tag < 8 && (at[tag - 1] & 0x80)) u |= ~std::uint64_t{0} << (8 * tag);
        return static_cast<std::int64_t>(u);
    }
    if (tag == kFloat) {
        double d;
        std::memcpy(&d, at, sizeof d);
        return d;
    }
    const char* block = longTextAt(at);
    std::size_t n;
    std::memcpy(&n, block, sizeof n);
    return std::string_view(block + sizeof n, n);
}

bool TCellStore::clear(int column) {
    return put(column, kEmpty, nullptr);
}

bool TCellStore::setInt(int column, std::int64_t i) {
    unsigned char bytes[8];
    unsigned n = 1;
    while (n < 8) {
        const std::int64_t limit = std::int64_t{1} << (8 * n - 1);
        if (i >= -limit && i < limit) break;
        ++n;
    }
    const auto u = static_cast<std::uint64_t>(i);
    for (unsigned j = 0; j < n; ++j) bytes[j] = static_cast<unsigned char>(u >> (8 * j));
    return put(column, static_cast<unsigned char>(n), bytes);
}

bool TCellStore::setFloat(int column, double d) {
    return put(column, kFloat, &d);
}

bool TCellStore::setText(int column, std::string_view s) {
    if (s.size() <= kShortTextMax) {
        // Copied first: the text may be one of this row's own, which the change moves.
        char bytes[kShortTextMax];
        if (!s.empty()) std::memcpy(bytes, s.data(), s.size());
        return put(column, static_cast<unsigned char>(kShortText + s.size()), bytes);
    }
    char* block = newLongText(s);
    try {
        if (put(column, kLongText, &block)) return true;
    } catch (...) {
        std::free(block);
        throw;
    }
    std::free(block);
    return false;
}

bool TCellStore::put(int column, unsigned char tag, const void* bytes) {
    if (column < 0) return false;
    const std::size_t n = kBytes[tag];
    if (static_cast<std::uint32_t>(column) >= count_) {
        if (tag == kEmpty) return false;
        // New tags up to the column's; the bytes of the stored cells move up behind them.
        const std::size_t added = static_cast<std::size_t>(column) - count_ + 1;
        const std::size_t newSize = std::size_t{size_} + added + n;
        if (newSize > kRowMax) throw std::length_error("a row's cells outgrow 4 GB");
        resize(newSize);
        std::memmove(data_ + count_ + added, data_ + count_, size_ - count_);
        std::memset(data_ + count_, kEmpty, added - 1);
        data_[column] = tag;
        std::memcpy(data_ + newSize - n, bytes, n);
        count_ = static_cast<std::uint32_t>(column) + 1;
        size_ = static_cast<std::uint32_t>(newSize);
        return true;
    }
    const std::size_t at = offsetOf(column);
    const unsigned char oldTag = data_[column];
    const std::size_t old = kBytes[oldTag];
    const std::size_t newSize = std::size_t{size_} - old + n;
    if (newSize > kRowMax) throw std::length_error("a row's cells outgrow 4 GB");
    if (n > old) resize(newSize);
    if (oldTag == kLongText) std::free(longTextAt(data_ + at));
    if (n != old) std::memmove(data_ + at + n, data_ + at + old, size_ - at - old);
    data_[column] = tag;
    if (n) std::memcpy(data_ + at, bytes, n);
    if (n < old) resize(newSize);
    size_ = static_cast<std::uint32_t>(newSize);
    if (tag == kEmpty && static_cast<std::uint32_t>(column) + 1 == count_) trim();
    return true;
}

void TCellStore::resize(std::size_t size) {
    const std::size_t want = blockFor(size), have = blockFor(size_);
    if (want == have) return;
    if (want == 0) {
        std::free(data_);
        data_ = nullptr;
        return;
    }
    auto* block = static_cast<unsigned char*>(std::realloc(data_, want));
    if (!block) {
        // A block that stays larger than it need be still holds the row.
        if (want > have) throw std::bad_alloc();
        return;
    }
    data_ = block;
}

void TCellStore::trim() {
    std::uint32_t kept = count_;
    while (kept > 0 && data_[kept - 1] == kEmpty) --kept;
    // Empty cells have no bytes after the tags: only the tags go.
    const std::size_t removed = count_ - kept;
    std::memmove(data_ + kept, data_ + count_, size_ - count_);
    const std::size_t newSize = size_ - removed;
    resize(newSize);
    size_ = static_cast<std::uint32_t>(newSize);
    count_ = kept;
}

}  // namespace platform
