/*
 * Computes the sectors that surround a stream in a compound file, working from its size and never
 * touching its bytes. The sector counts are settled first, because the header, directory, FAT and
 * DIFAT all refer to positions derived from them. The header then goes into the prefix, and the
 * end padding and the other sectors into the suffix.
 */
#include "exportexcel/CompoundFile.h"

#include <stdexcept>

namespace xls {
namespace {

constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kEntriesPerFatSector = kSectorSize / 4;
constexpr std::uint32_t kHeaderDifatEntries = 109;
constexpr std::uint32_t kFatIdsPerDifatSector = kEntriesPerFatSector - 1;  // last: next DIFAT

constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
// Same value as kFreeSect, but used for links between directory entries, not for sectors.
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// One 128-byte directory entry.
void putEntry(std::vector<std::uint8_t>& b, std::size_t at, const std::u16string& name,
              std::uint8_t type, std::uint32_t child, std::uint32_t start, std::uint64_t size) {
    // The name field is 64 bytes, so 31 UTF-16 units leave room for the terminating zero. That
    // zero, like other fields not set here, comes from the caller's zero-filled buffer.
    if (name.size() > 31) throw std::invalid_argument("compound file entry name too long");
    for (std::size_t i = 0; i < name.size(); ++i) put16(b, at + 2 * i, name[i]);
    // The length is in bytes and counts the terminator: "Root Entry" has 10 characters and gives
    // 22.
    put16(b, at + 64, static_cast<std::uint16_t>((name.size() + 1) * 2));
    b[at + 66] = type;
    b[at + 67] = 1;  // black
    put32(b, at + 68, kNoStream);
    put32(b, at + 72, kNoStream);
    put32(b, at + 76, child);
    put32(b, at + 116, start);
    put32(b, at + 120, static_cast<std::uint32_t>(size));
    put32(b, at + 124, static_cast<std::uint32_t>(size >> 32));
}

// Zero is a valid entry number (the root), so an empty slot needs its links set to kNoStream
// explicitly.
void putUnusedEntry(std::vector<std::uint8_t>& b, std::size_t at) {
    put32(b, at + 68, kNoStream);
    put32(b, at + 72, kNoStream);
    put32(b, at + 76, kNoStream);
}

}  // namespace

// The caller must write exactly streamSize bytes between prefix and suffix, since the padding and
// sector numbers depend on it. Throws std::invalid_argument for a size out of range or a name over
// 31 units.
CompoundFileFrame buildCompoundFileFrame(std::uint64_t streamSize,
                                         const std::u16string& streamName) {
    if (streamSize < kMiniStreamCutoff) {
        throw std::invalid_argument("stream below the mini-stream cut-off");
    }
    // Version 3 keeps sizes in 32 bits.
    if (streamSize > 0x7FFFFFFFu) throw std::invalid_argument("stream too large");

    // Rounds up to whole sectors: 5000 bytes take 10.
    const auto streamSectors =
        static_cast<std::uint32_t>((streamSize + kSectorSize - 1) / kSectorSize);
    const std::uint32_t dirSectors = 1;

    // The FAT must also cover its own sectors and the DIFAT sectors; grow until it fits.
    std::uint32_t fatSectors = 1;
    std::uint32_t difatSectors = 0;
    // With 126 stream sectors the total is 128 and one FAT sector suffices; with 127 it is 129, so
    // a second is added. Each further FAT sector brings 128 entries and uses up at most two, so
    // the loop ends.
    for (;;) {
        // The header lists the first 109 FAT sectors. 110 need one DIFAT sector, 237 need two.
        difatSectors = fatSectors > kHeaderDifatEntries
                           ? (fatSectors - kHeaderDifatEntries + kFatIdsPerDifatSector - 1) /
                                 kFatIdsPerDifatSector
                           : 0;
        const std::uint64_t total =
            std::uint64_t(streamSectors) + dirSectors + fatSectors + difatSectors;
        if (total <= std::uint64_t(fatSectors) * kEntriesPerFatSector) break;
        ++fatSectors;
    }

    // Sector order: stream, directory, FAT, DIFAT.
    const std::uint32_t dirStart = streamSectors;
    const std::uint32_t fatStart = dirStart + dirSectors;
    const std::uint32_t difatStart = fatStart + fatSectors;

    CompoundFileFrame f;
    auto& h = f.prefix;
    h.assign(kSectorSize, 0);
    static constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i) h[i] = kSignature[i];
    put16(h, 24, 0x003E);  // minor version
    put16(h, 26, 0x0003);  // major version 3
    put16(h, 28, 0xFFFE);  // little-endian
    put16(h, 30, 9);       // 512-byte sectors
    put16(h, 32, 6);       // 64-byte mini sectors
    put32(h, 44, fatSectors);
    // Sector numbers start after the header, so sector n lies at byte (n + 1) * 512 of the file.
    put32(h, 48, dirStart);
    put32(h, 56, kMiniStreamCutoff);
    put32(h, 60, kEndOfChain);  // no mini FAT
    put32(h, 64, 0);
    put32(h, 68, difatSectors ? difatStart : kEndOfChain);
    put32(h, 72, difatSectors);
    for (std::uint32_t i = 0; i < kHeaderDifatEntries; ++i) {
        put32(h, 76 + 4 * i, i < fatSectors ? fatStart + i : kFreeSect);
    }

    auto& s = f.suffix;
    // Fills the last stream sector: 5000 bytes in 10 sectors leave 120. Offsets in the suffix
    // therefore start from this padding, not from a sector boundary.
    const std::size_t padding = std::size_t(streamSectors) * kSectorSize - streamSize;
    const std::size_t dirAt = padding;
    const std::size_t fatAt = dirAt + std::size_t(dirSectors) * kSectorSize;
    const std::size_t difatAt = fatAt + std::size_t(fatSectors) * kSectorSize;
    s.assign(difatAt + std::size_t(difatSectors) * kSectorSize, 0);

    // Child 1 is the index of the stream's entry below. The root's own chain is empty because
    // there is no mini stream.
    putEntry(s, dirAt, u"Root Entry", 5, 1, kEndOfChain, 0);
    putEntry(s, dirAt + 128, streamName, 2, kNoStream, 0, streamSize);
    putUnusedEntry(s, dirAt + 256);
    putUnusedEntry(s, dirAt + 384);

    const std::uint32_t fatEntries = fatSectors * kEntriesPerFatSector;
    // Each entry names the sector that follows its own. For 10 stream sectors, entries 0 to 8 hold
    // 1 to 9, entries 9 and 10 end their chains, 11 marks the FAT itself and the rest are free.
    for (std::uint32_t i = 0; i < fatEntries; ++i) {
        std::uint32_t v = kFreeSect;
        if (i < streamSectors) {
            v = i + 1 == streamSectors ? kEndOfChain : i + 1;
        } else if (i < fatStart) {
            v = kEndOfChain;  // the one directory sector
        } else if (i < difatStart) {
            v = kFatSect;
        } else if (i < difatStart + difatSectors) {
            v = kDifSect;
        }
        put32(s, fatAt + 4 * std::size_t(i), v);
    }

    for (std::uint32_t d = 0; d < difatSectors; ++d) {
        const std::size_t at = difatAt + std::size_t(d) * kSectorSize;
        for (std::uint32_t k = 0; k < kFatIdsPerDifatSector; ++k) {
            // Continues where the header's list stops: the first DIFAT sector starts at FAT sector
            // 109, the second at 236.
            const std::uint32_t fatIndex = kHeaderDifatEntries + d * kFatIdsPerDifatSector + k;
            put32(s, at + 4 * k, fatIndex < fatSectors ? fatStart + fatIndex : kFreeSect);
        }
        put32(s, at + 4 * kFatIdsPerDifatSector,
              d + 1 < difatSectors ? difatStart + d + 1 : kEndOfChain);
    }
    return f;
}

}  // namespace xls
