#pragma once

// The shared string table: every distinct text once, in order of first use. The characters
// of all texts live in one buffer and the look-up is an open-addressing table sized up front,
// so interning a cell's text allocates nothing in the common case. Texts can be staged and
// interned in batches: the table's memory is fetched for the whole batch at once instead of
// once per text, which is what the look-up costs when a large sheet's texts all differ.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

class StringPool {
public:
    explicit StringPool(std::size_t expectedTexts = 0);

    // The index of the text (UTF-8, cut at the format's cell limit). lineBreak tells whether
    // it holds a line break.
    std::uint32_t add(std::string_view utf8, bool& lineBreak);

    // A text converted to the end of the buffer, waiting for intern().
    struct Staged {
        std::size_t offset;
        std::uint32_t length;
        std::uint64_t hash;
        bool lineBreak;
    };
    Staged stage(std::string_view utf8);
    // The indices of the texts staged since the last intern(), in the order they were staged.
    void intern(std::span<const Staged> staged, std::span<std::uint32_t> indices);

    std::uint32_t references() const { return references_; }
    std::size_t size() const { return entries_.size(); }
    std::size_t characters() const { return chars_.size(); }
    std::u16string_view text(std::size_t i) const {
        return {chars_.data() + entries_[i].offset, entries_[i].length};
    }
    bool compressed(std::size_t i) const { return entries_[i].compressed; }

private:
    struct Entry {
        std::uint64_t hash;
        std::size_t offset;
        std::uint32_t length;
        bool compressed;
        bool lineBreak;
    };
    void rehash(std::size_t slots);

    std::u16string chars_;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> slots_;  // entry index + 1; 0 is free
    std::size_t mask_ = 0;
    std::uint32_t references_ = 0;
};

}  // namespace xls
