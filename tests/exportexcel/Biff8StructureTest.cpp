// The records Excel relies on and the test readers ignore: the stream positions kept in
// BOUNDSHEET, INDEX, DBCELL and EXTSST must point where they claim.

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "exportexcel/Biff8Writer.h"

namespace {
using xls::Cell;

struct Record {
    std::size_t pos;  // of the record header in the stream
    std::uint16_t type;
    std::vector<std::uint8_t> data;
    std::uint16_t u16(std::size_t at) const { return data[at] | (data[at + 1] << 8); }
    std::uint32_t u32(std::size_t at) const {
        return u16(at) | (static_cast<std::uint32_t>(u16(at + 2)) << 16);
    }
};

xls::Workbook sample(std::size_t rows, std::size_t every) {
    xls::Workbook b;
    b.sheetName = "S";
    b.columns = {{"编号"}, {"名称"}, {"数"}};
    for (std::size_t r = 0; r < rows; ++r) {
        xls::Row row;
        row.level = static_cast<int>(r % 4);
        // Some rows have no cells at all, some only a later column.
        if (r % every != every - 1) {
            if (r % 3 != 1) row.cells.push_back(Cell::makeText("行" + std::to_string(r)));
            row.cells.push_back(Cell::makeText(std::string(r % 50, 'x') + std::to_string(r)));
            row.cells.push_back(Cell::makeNumber(r * 1.25));
        }
        b.rows.push_back(row);
    }
    return b;
}

class Biff8Structure : public testing::TestWithParam<std::pair<std::size_t, std::size_t>> {};

TEST_P(Biff8Structure, PositionsPointAtTheirRecords) {
    const auto [rows, every] = GetParam();
    std::vector<std::uint8_t> s;
    std::string error;
    ASSERT_TRUE(xls::buildWorkbookStream(sample(rows, every), s, error)) << error;
    ASSERT_GE(s.size(), 4096u);

    // Records up to the sheet's EOF, then only zero padding.
    std::map<std::size_t, Record> recs;
    std::size_t p = 0;
    int eofs = 0;
    while (eofs < 2) {
        ASSERT_LE(p + 4, s.size());
        Record r{p, static_cast<std::uint16_t>(s[p] | (s[p + 1] << 8)), {}};
        const std::size_t len = s[p + 2] | (s[p + 3] << 8);
        ASSERT_LE(len, 8224u);
        ASSERT_LE(p + 4 + len, s.size());
        r.data.assign(s.begin() + p + 4, s.begin() + p + 4 + len);
        if (r.type == 0x000A) ++eofs;
        recs[p] = std::move(r);
        p += 4 + len;
    }
    for (std::size_t i = p; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << "padding at " << i;

    auto at = [&](std::size_t pos, std::uint16_t type) -> const Record& {
        const auto it = recs.find(pos);
        EXPECT_TRUE(it != recs.end()) << "no record at " << pos;
        if (it == recs.end()) throw std::runtime_error("no record");
        EXPECT_EQ(it->second.type, type) << "at " << pos;
        return it->second;
    };
    auto first = [&](std::uint16_t type) -> const Record& {
        for (const auto& [pos, r] : recs) {
            if (r.type == type) return r;
        }
        throw std::runtime_error("record missing");
    };

    // BOUNDSHEET -> the sheet's BOF.
    const Record& bof = at(first(0x0085).u32(0), 0x0809);
    EXPECT_EQ(bof.u16(2), 0x0010);

    // A tree's summary rows stand above their detail, and the outline symbols show.
    const std::uint16_t wsbool = first(0x0081).u16(0);
    EXPECT_EQ(wsbool & 0x0040, 0);
    EXPECT_EQ(wsbool & 0x0400, 0x0400);

    // INDEX -> DEFCOLWIDTH and one DBCELL per block of 32 rows.
    const Record& index = first(0x020B);
    const std::size_t nrows = rows + 1;
    EXPECT_EQ(index.u32(4), 0u);
    EXPECT_EQ(index.u32(8), nrows);
    at(index.u32(12), 0x0055);
    const std::size_t blocks = (nrows + 31) / 32;
    ASSERT_EQ(index.data.size(), 16 + 4 * blocks);

    // Row numbers of the cell records, to follow the DBCELL offsets.
    std::map<std::size_t, std::uint16_t> cellRow;
    for (const auto& [pos, r] : recs) {
        if (r.type == 0x00FD || r.type == 0x027E || r.type == 0x0203 || r.type == 0x0201) {
            cellRow[pos] = r.u16(0);
        }
    }
    std::size_t rowRecords = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const Record& db = at(index.u32(16 + 4 * b), 0x00D7);
        const std::size_t firstRow = db.pos - db.u32(0);
        const Record& row0 = at(firstRow, 0x0208);
        EXPECT_EQ(row0.u16(0), 32 * b);
        const std::size_t inBlock = std::min<std::size_t>(32, nrows - 32 * b);
        ASSERT_EQ(db.data.size(), 4 + 2 * inBlock);
        std::size_t cellPos = firstRow + 20;
        for (std::size_t k = 0; k < inBlock; ++k) {
            const Record& rowRec = at(firstRow + 20 * k, 0x0208);
            ++rowRecords;
            const std::uint16_t rw = rowRec.u16(0);
            EXPECT_EQ(rw, 32 * b + k);
            cellPos += db.u16(4 + 2 * k);
            // A row with cells starts exactly there; an empty row points where the next
            // row's cells begin.
            if (rowRec.u16(4) > rowRec.u16(2)) {
                ASSERT_TRUE(cellRow.count(cellPos)) << "row " << rw;
                EXPECT_EQ(cellRow[cellPos], rw);
            }
        }
    }
    EXPECT_EQ(rowRecords, nrows);

    // EXTSST: each bucket's stream position lies in an SST or CONTINUE record, at the
    // offset from that record's start it gives.
    const Record& ext = first(0x00FF);
    const std::size_t perBucket = ext.u16(0);
    EXPECT_GE(perBucket, 8u);
    const std::size_t unique = first(0x00FC).u32(4);
    const std::size_t buckets = (ext.data.size() - 2) / 8;
    EXPECT_EQ(buckets, (unique + perBucket - 1) / perBucket);
    EXPECT_LE(buckets, 128u);
    for (std::size_t k = 0; k < buckets; ++k) {
        const std::size_t ib = ext.u32(2 + 8 * k);
        const std::size_t cb = ext.u16(6 + 8 * k);
        auto it = recs.upper_bound(ib);
        ASSERT_NE(it, recs.begin());
        --it;
        EXPECT_TRUE(it->second.type == 0x00FC || it->second.type == 0x003C);
        EXPECT_EQ(ib - it->first, cb);
    }
}

INSTANTIATE_TEST_SUITE_P(RowCounts, Biff8Structure,
                         testing::Values(std::pair<std::size_t, std::size_t>{0, 1},
                                         std::pair<std::size_t, std::size_t>{30, 5},
                                         std::pair<std::size_t, std::size_t>{31, 7},
                                         std::pair<std::size_t, std::size_t>{64, 2},
                                         std::pair<std::size_t, std::size_t>{3000, 9}));

}  // namespace
