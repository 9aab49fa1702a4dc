#pragma once

// Little-endian BIFF records appended to a byte vector: a record's length is patched in when
// it ends, and checked against the format's limit.

#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "exportexcel/BiffRecord.h"

namespace xls {

inline constexpr std::size_t kMaxRecordData = 8224;

inline void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put64(std::uint8_t* p, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Characters of a string, one byte each when all fit (the "compressed" form), else two.
inline bool compressible(std::u16string_view s) {
    for (const char16_t c : s) {
        if (c >= 0x100) return false;
    }
    return true;
}

class BiffBuffer {
public:
    explicit BiffBuffer(std::vector<std::uint8_t>& b) : b_(b) {}

    std::size_t pos() const { return b_.size(); }
    // Room for n bytes at the end, to be filled in place.
    std::uint8_t* grow(std::size_t n) {
        const std::size_t at = b_.size();
        b_.resize(at + n);
        return b_.data() + at;
    }
    void bytes(const std::uint8_t* p, std::size_t n) { b_.insert(b_.end(), p, p + n); }
    void u8(std::uint8_t v) { b_.push_back(v); }
    void u16(std::uint16_t v) { put16(grow(2), v); }
    void u32(std::uint32_t v) { put32(grow(4), v); }
    void f64(double v) { put64(grow(8), v); }
    void zeros(std::size_t n) { b_.insert(b_.end(), n, 0); }
    void patch32(std::size_t at, std::uint32_t v) { put32(b_.data() + at, v); }

    void chars(std::u16string_view s, bool compressed) {
        std::uint8_t* p = grow(s.size() * (compressed ? 1 : 2));
        if constexpr (std::endian::native == std::endian::little) {
            if (!compressed) {
                std::memcpy(p, s.data(), s.size() * 2);
                return;
            }
        }
        for (const char16_t c : s) {
            if (compressed) {
                *p++ = static_cast<std::uint8_t>(c);
            } else {
                put16(p, c);
                p += 2;
            }
        }
    }
    // ShortXLUnicodeString (8-bit length) and XLUnicodeString (16-bit length).
    void shortString(std::u16string_view s) {
        const bool c = compressible(s);
        u8(static_cast<std::uint8_t>(s.size()));
        u8(c ? 0 : 1);
        chars(s, c);
    }
    void string16(std::u16string_view s) {
        const bool c = compressible(s);
        u16(static_cast<std::uint16_t>(s.size()));
        u8(c ? 0 : 1);
        chars(s, c);
    }

    // A record's header; the result is where its length goes, for end().
    std::size_t begin(BiffRecord type) {
        u16(static_cast<std::uint16_t>(type));
        const std::size_t at = pos();
        u16(0);
        return at;
    }
    void end(std::size_t lengthAt) {
        const std::size_t len = pos() - lengthAt - 2;
        if (len > kMaxRecordData) throw std::logic_error("BIFF record too long");
        put16(b_.data() + lengthAt, static_cast<std::uint16_t>(len));
    }
    // Bytes of the record begun at lengthAt, so far.
    std::size_t recordSize(std::size_t lengthAt) const { return pos() - lengthAt - 2; }
    void record16(BiffRecord type, std::uint16_t v) {
        const auto at = begin(type);
        u16(v);
        end(at);
    }
    void record0(BiffRecord type) { end(begin(type)); }

private:
    std::vector<std::uint8_t>& b_;
};

}  // namespace xls
