/*
 * Encodes cells into binary records as they arrive, while their texts wait in the string pool
 * until the row is complete. A text cell is written with string index 0 and its position
 * remembered; starting the next row or finishing the sheet interns the row's texts and fills in
 * the indices. Cell formats are numbered at first use, apart from the header and plain text
 * formats set up by the constructor. Once the sheet exceeds the format's limits, rows are only
 * counted and cells dropped.
 */
#include "exportexcel/Worksheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "exportexcel/BiffBuffer.h"

namespace xls {
namespace {

constexpr std::size_t kNumberXfsPerColumn = kMaxDecimals + 2;  // General and 0..15 decimals
// The string table is sized for this many texts up front; beyond it, it grows.
constexpr std::size_t kMaxReservedTexts = std::size_t{1} << 21;

// Every negative count becomes -1, so the result plus one is a valid index into a column's number
// formats.
int clampDecimals(int d) {
    return d < 0 ? -1 : std::min(d, kMaxDecimals);
}

// Tries three 30-bit forms, with the low two bits as flags: 2 for an integer, 1 for a value stored
// times 100. 5 becomes 5 * 4 + 2 = 22; 2.5 becomes 250 * 4 + 3 = 1003.
bool encodeRk(double v, std::uint32_t& rk) {
    constexpr double kLimit = 536870912.0;  // 2^29: RK integers have 30 bits
    if (v == std::floor(v) && v >= -kLimit && v < kLimit) {
        rk = (static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) << 2) | 2;
        return true;
    }
    const double h = v * 100;
    if (h == std::floor(h) && h >= -kLimit && h < kLimit) {
        const auto i = static_cast<std::int32_t>(h);
        // The multiplication may have rounded to a whole number, so the form is used only if
        // dividing gives back exactly v.
        if (static_cast<double>(i) / 100 == v) {
            rk = (static_cast<std::uint32_t>(i) << 2) | 3;
            return true;
        }
    }
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    // The upper 30 bits hold the whole double when the lower 34 are zero, which also leaves both
    // flags clear. 0.125 is stored as 0x3FC00000.
    if ((bits & 0x3FFFFFFFFull) == 0) {
        rk = static_cast<std::uint32_t>(bits >> 32);
        return true;
    }
    return false;
}

// The head every cell record shares: type, length, row, column, format.
std::uint8_t* cellRecord(BiffBuffer& b, BiffRecord type, std::size_t data, std::uint16_t row,
                         std::uint16_t col, std::uint16_t xf) {
    // data counts the bytes after type and length, including the six for row, column and format. A
    // size of 10 therefore leaves 4 bytes at the returned pointer, and 14 leaves 8.
    std::uint8_t* p = b.grow(4 + data);
    put16(p, static_cast<std::uint16_t>(type));
    put16(p + 2, static_cast<std::uint16_t>(data));
    put16(p + 4, row);
    put16(p + 6, col);
    put16(p + 8, xf);
    return p + 10;
}

void writeBlank(BiffBuffer& b, std::uint16_t row, std::uint16_t col, std::uint16_t xf) {
    cellRecord(b, BiffRecord::Blank, 6, row, col, xf);
}

void writeLabelSst(BiffBuffer& b, std::uint16_t row, std::uint16_t col, std::uint16_t xf,
                   std::uint32_t isst) {
    put32(cellRecord(b, BiffRecord::LabelSst, 10, row, col, xf), isst);
}

// RK when the value fits its 30 bits, else NUMBER.
void writeNumber(BiffBuffer& b, std::uint16_t row, std::uint16_t col, std::uint16_t xf, double v) {
    std::uint32_t rk;
    if (encodeRk(v, rk)) {
        put32(cellRecord(b, BiffRecord::Rk, 10, row, col, xf), rk);
    } else {
        put64(cellRecord(b, BiffRecord::Number, 14, row, col, xf), v);
    }
}

// Rows are capped before multiplying, so a huge row count cannot overflow. 1,000 rows of 10
// columns give 1,001 * 10 = 10,010 texts, header included.
std::size_t expectedTexts(std::size_t rows, std::size_t columns) {
    if (columns > kMaxColumns) return 0;
    return std::min((std::min(rows, kMaxDataRows) + 1) * columns, kMaxReservedTexts);
}

}  // namespace

// The string pool is sized from columns_, as the parameter has been moved from by then; this
// relies on columns_ being declared before strings_.
Worksheet::Worksheet(std::string sheetName, std::vector<Column> columns, std::size_t expectedRows)
    : sheetName_(std::move(sheetName)),
      columns_(std::move(columns)),
      strings_(expectedTexts(expectedRows, columns_.size())) {
    const std::size_t ncols = columns_.size();
    // With too many columns the format tables and rows_ stay empty; keeping() is then false, so no
    // append call touches them.
    if (!withinLimits()) return;
    textXf_.resize(ncols);
    wrapXf_.assign(ncols, 0);
    numberXf_.assign(ncols * kNumberXfsPerColumn, 0);
    std::vector<std::uint16_t> headerXf(ncols);
    for (std::size_t c = 0; c < ncols; ++c) {
        const Align align = columns_[c].align;
        headerXf[c] = formats_.index({true, align, false, -1});
        textXf_[c] = formats_.index({false, align, false, -1});
    }
    rows_.reserve(std::min(expectedRows, kMaxDataRows) + 1);
    staged_.reserve(ncols);
    stagedAt_.reserve(ncols);
    // 14 bytes is a whole LabelSst or Rk record; a Number record takes 18, so the buffer may still
    // grow.
    cells_.reserve(std::min(expectedRows, kMaxDataRows) * ncols * 14 + ncols * 10);

    // The caption row: every column has a cell, bold, blank where there is no caption.
    rows_.push_back({0, 0, static_cast<std::uint16_t>(ncols), 0});
    BiffBuffer b(cells_);
    for (std::size_t c = 0; c < ncols; ++c) {
        const auto col = static_cast<std::uint16_t>(c);
        if (columns_[c].caption.empty()) {
            writeBlank(b, 0, col, headerXf[c]);
        } else {
            bool lineBreak;
            // add() interns at once, which is fine only while no other text is staged, as here
            // before the first row.
            writeLabelSst(b, 0, col, headerXf[c], strings_.add(columns_[c].caption, lineBreak));
        }
    }
}

void Worksheet::internRow() {
    if (staged_.empty()) return;
    indices_.resize(staged_.size());
    strings_.intern(staged_, indices_);
    // stagedAt_ holds offsets rather than pointers because cells_ may have been reallocated since
    // the record was written.
    for (std::size_t i = 0; i < staged_.size(); ++i)
        put32(cells_.data() + stagedAt_[i], indices_[i]);
    staged_.clear();
    stagedAt_.clear();
}

void Worksheet::beginRow(int level) {
    // Must come before the new row, while the staged texts are exactly those of the row that ends.
    internRow();
    // Counted before the limit check, so data row 65,536 puts the sheet beyond its limits and its
    // cells cannot land in the last kept row.
    ++dataRows_;
    column_ = 0;
    if (!withinLimits()) return;
    const int l = std::clamp(level, 0, kMaxOutlineLevel);
    maxLevel_ = std::max(maxLevel_, l);
    rows_.push_back({cells_.size(), 0, 0, static_cast<std::uint8_t>(l)});
}

void Worksheet::noteCell() {
    RowInfo& r = rows_.back();
    // colMax is at least 1 once a cell is written, so 0 means this is the first. Cells in columns
    // 2 and 5 give colMin 2 and colMax 6.
    if (r.colMax == 0) r.colMin = static_cast<std::uint16_t>(column_);
    r.colMax = static_cast<std::uint16_t>(column_ + 1);
    ++column_;
}

void Worksheet::appendText(std::string_view utf8) {
    if (utf8.empty() || !keeping()) {
        // The column advances even without a record, so later cells keep their places.
        ++column_;
        return;
    }
    staged_.push_back(strings_.stage(utf8));
    std::uint16_t xf = textXf_[column_];
    if (staged_.back().lineBreak) {
        auto& wrap = wrapXf_[column_];
        // The wrapping format is created at the column's first text with a line break and reused
        // afterwards.
        if (wrap == 0) wrap = formats_.index({false, columns_[column_].align, true, -1});
        xf = wrap;
    }
    BiffBuffer b(cells_);
    writeLabelSst(b, static_cast<std::uint16_t>(rows_.size() - 1),
                  static_cast<std::uint16_t>(column_), xf, 0);
    // The string index is the last four bytes of the record just written.
    stagedAt_.push_back(cells_.size() - 4);
    noteCell();
}

void Worksheet::appendNumber(double value, int decimals) {
    if (!std::isfinite(value) || !keeping()) {
        ++column_;
        return;
    }
    const int d = clampDecimals(decimals);
    // One block of formats per column, General first: column 2 with 3 decimals uses entry 2 * 17 +
    // 4 = 38.
    auto& xf = numberXf_[column_ * kNumberXfsPerColumn + static_cast<std::size_t>(d + 1)];
    if (xf == 0) xf = formats_.index({false, columns_[column_].align, false, d});
    BiffBuffer b(cells_);
    writeNumber(b, static_cast<std::uint16_t>(rows_.size() - 1),
                static_cast<std::uint16_t>(column_), xf, value);
    noteCell();
}

Worksheet toWorksheet(const Workbook& book) {
    Worksheet sheet(book.sheetName, book.columns, book.rows.size());
    // No text is staged on this path, so the sheet counts as finished without a call to finish().
    if (book.rows.size() > kMaxDataRows || !sheet.withinLimits()) {
        // Refused when written: only the count matters.
        for (std::size_t r = 0; r < book.rows.size(); ++r) sheet.beginRow(0);
        return sheet;
    }
    for (const Row& row : book.rows) {
        sheet.beginRow(row.level);
        for (const Cell& cell : row.cells) {
            switch (cell.kind) {
                case Cell::Kind::Text:
                    sheet.appendText(cell.text);
                    break;
                case Cell::Kind::Number:
                    sheet.appendNumber(cell.number, cell.decimals);
                    break;
                case Cell::Kind::Empty:
                    sheet.appendEmpty();
                    break;
            }
        }
    }
    // Interns the last row's texts, which no further beginRow would do.
    sheet.finish();
    return sheet;
}

}  // namespace xls
