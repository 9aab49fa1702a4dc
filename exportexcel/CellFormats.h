#pragma once

// The cell formats (XF records) a worksheet uses, numbered in order of first use after the
// 16 standard XFs.

#include <array>
#include <cstdint>
#include <vector>

#include "exportexcel/Workbook.h"

namespace xls {

inline constexpr std::uint16_t kDefaultCellXf = 15;
inline constexpr int kMaxDecimals = 15;

// A cell format: font, horizontal alignment, wrapping and number format.
struct XfKey {
    bool bold = false;
    Align align = Align::Left;
    bool wrap = false;
    int decimals = -1;  // -1 General

    int slot() const {
        return (((decimals + 1) * 2 + (bold ? 1 : 0)) * 3 + static_cast<int>(align)) * 2 +
               (wrap ? 1 : 0);
    }
};

class CellFormats {
public:
    CellFormats() { slots_.fill(-1); }
    std::uint16_t index(const XfKey& k) {
        auto& s = slots_[k.slot()];
        if (s < 0) {
            s = static_cast<int>(kDefaultCellXf + 1 + keys_.size());
            keys_.push_back(k);
            if (k.decimals >= 0) decimalsUsed_[k.decimals] = true;
        }
        return static_cast<std::uint16_t>(s);
    }
    const std::vector<XfKey>& keys() const { return keys_; }
    // The fixed-decimal number formats in use, ascending: one FORMAT record each.
    std::vector<int> numberFormats() const {
        std::vector<int> out;
        for (int d = 0; d <= kMaxDecimals; ++d) {
            if (decimalsUsed_[d]) out.push_back(d);
        }
        return out;
    }

private:
    std::array<int, (kMaxDecimals + 2) * 12> slots_;
    std::array<bool, kMaxDecimals + 1> decimalsUsed_{};
    std::vector<XfKey> keys_;
};

}  // namespace xls
