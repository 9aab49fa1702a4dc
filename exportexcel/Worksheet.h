#pragma once

// A worksheet as the workbook writer needs it, built cell by cell: texts interned in the
// shared string table, cell formats numbered, and each cell's record encoded as it is added.
// Nothing is kept per cell but its record, so a large sheet costs a few buffers, not an
// object per cell. Row 0 holds the column captions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exportexcel/CellFormats.h"
#include "exportexcel/StringPool.h"
#include "exportexcel/Workbook.h"

namespace xls {

class Worksheet {
public:
    Worksheet(std::string sheetName, std::vector<Column> columns, std::size_t expectedRows = 0);

    // Cells go in column order after beginRow; cells beyond the columns are dropped, and
    // missing ones are empty. finish() after the last row, before the sheet is written.
    void beginRow(int level);
    void appendText(std::string_view utf8);              // empty: an empty cell
    void appendNumber(double value, int decimals = -1);  // not finite: an empty cell
    void appendEmpty() { ++column_; }
    void finish() { internRow(); }

    struct RowInfo {
        std::size_t cellsAt;  // where the row's cell records start
        std::uint16_t colMin = 0;
        std::uint16_t colMax = 0;  // one past the last written cell
        std::uint8_t level = 0;
    };

    const std::string& sheetName() const { return sheetName_; }
    const std::vector<Column>& columns() const { return columns_; }
    // Data rows added, also those beyond the format's limits, which are not kept.
    std::size_t dataRows() const { return dataRows_; }
    bool withinLimits() const {
        return dataRows_ <= kMaxDataRows && columns_.size() <= kMaxColumns;
    }
    bool finished() const { return staged_.empty(); }
    const std::vector<RowInfo>& rows() const { return rows_; }  // captions first
    const std::vector<std::uint8_t>& cellRecords() const { return cells_; }
    const StringPool& strings() const { return strings_; }
    const CellFormats& formats() const { return formats_; }
    std::uint16_t columnXf(std::size_t c) const { return textXf_[c]; }
    int maxLevel() const { return maxLevel_; }

private:
    bool keeping() const { return column_ < columns_.size() && withinLimits(); }
    void noteCell();
    // A row's texts are interned together, and their string indices filled into its records.
    void internRow();

    std::string sheetName_;
    std::vector<Column> columns_;
    StringPool strings_;
    CellFormats formats_;
    std::vector<std::uint16_t> textXf_;    // per column: plain text
    std::vector<std::uint16_t> wrapXf_;    // per column: text with line breaks, 0 until used
    std::vector<std::uint16_t> numberXf_;  // per column and decimals + 1, 0 until used
    std::vector<RowInfo> rows_;
    std::vector<std::uint8_t> cells_;
    std::vector<StringPool::Staged> staged_;  // the current row's texts
    std::vector<std::size_t> stagedAt_;       // where their string indices go in cells_
    std::vector<std::uint32_t> indices_;
    std::size_t dataRows_ = 0;
    std::size_t column_ = 0;
    int maxLevel_ = 0;
};

// The worksheet of a workbook model.
Worksheet toWorksheet(const Workbook& book);

}  // namespace xls
