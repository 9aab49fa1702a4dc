#pragma once

// A compound file (version 3, 512-byte sectors) holding one stream, as Excel 97-2003 expects
// for its "Workbook" stream. The stream's bytes are not copied: the file is prefix, stream,
// suffix, so a large workbook is written without a second copy in memory.

#include <cstdint>
#include <string>
#include <vector>

namespace xls {

struct CompoundFileFrame {
    std::vector<std::uint8_t> prefix;  // the header sector
    std::vector<std::uint8_t> suffix;  // stream padding, directory, FAT and DIFAT sectors
};

// Streams below the mini-stream cut-off (4096 bytes) would have to live in the mini stream;
// the caller pads them to 4096 bytes first (the workbook reader stops at its EOF record).
inline constexpr std::size_t kMiniStreamCutoff = 4096;

// streamSize must be at least kMiniStreamCutoff. streamName is the directory entry's name.
CompoundFileFrame buildCompoundFileFrame(std::uint64_t streamSize,
                                         const std::u16string& streamName);

}  // namespace xls
