#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/Api.h"

namespace platform {

// A cell holds nothing, a text, an integer or a floating-point number.
using TCellValue = std::variant<std::monostate, std::string, std::int64_t, double>;
// A cell read in place: its text points into the row's cells and stays valid until the row
// is changed or goes.
using TCellView = std::variant<std::monostate, std::string_view, std::int64_t, double>;

// The cells of one row in one block: first a tag byte per column, then the columns' bytes in
// order, as many as the tag says: none for an empty cell, an integer's significant bytes, a
// double's eight, a short text's bytes (its length is in its tag), or for a long text a
// pointer to a block of its own. A column's bytes are thus found from the tags before it
// alone. Columns after the last stored one take no room.
class PLATFORM_API TCellStore {
public:
    TCellStore() = default;
    ~TCellStore();
    TCellStore(const TCellStore&) = delete;
    TCellStore& operator=(const TCellStore&) = delete;

    // A column beyond the stored ones (or negative) reads as nothing.
    TCellView get(int column) const;

    // Each returns whether the row changed: clearing a column beyond the stored ones (or
    // any negative column) does not. A row that would outgrow 4 GB throws std::length_error.
    bool clear(int column);
    bool setText(int column, std::string_view s);
    bool setInt(int column, std::int64_t i);
    bool setFloat(int column, double d);

private:
    // Puts one cell, its tag and its bytes, in place of the column's.
    bool put(int column, unsigned char tag, const void* bytes);
    // Where the column's bytes start; the column is one of the stored ones.
    std::size_t offsetOf(int column) const;
    // Gives the block the room for size bytes (none for none), keeping what fits.
    void resize(std::size_t size);
    // Drops the empty cells at the end of the row.
    void trim();

    unsigned char* data_ = nullptr;
    std::uint32_t size_ = 0;   // bytes in use; the block is always the allocator's size for them
    std::uint32_t count_ = 0;  // stored columns, the tags at the block's start
};

}  // namespace platform
