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

// The cells of one row, packed in one block, column after column. Each cell is a tag byte
// and what the tag says follows: nothing for an empty cell, an integer in as many bytes as
// it needs, a double's eight bytes, or a text's bytes (a short text's length is in its tag,
// a long one's in four bytes after it). Columns after the last stored one take no room.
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

    // Bytes the row's block holds, in use and in all.
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }

private:
    // Puts one encoded cell (head, then the text bytes) in place of the column's.
    bool put(int column, const unsigned char* head, std::size_t headSize, std::string_view text);
    // Offset of the column's cell; size_ or more when it is beyond, stored then telling how
    // many cells the row has.
    std::size_t offsetOf(int column, int& stored) const;
    std::size_t spanAt(std::size_t offset) const;
    void reserve(std::size_t need);
    // Drops the empty cells at the end of the row, then fits the block.
    void trim();
    // Gives a block much larger than the row back to the allocator; frees an empty row's.
    void fit();

    unsigned char* data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
};

}  // namespace platform
