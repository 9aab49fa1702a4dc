#pragma once

// The neutral model the workbook writer takes: one worksheet, a header row made of the column
// captions, then the data rows. No UI types here, so the writer can be used and tested alone.

#include <cstdint>
#include <string>
#include <vector>

namespace xls {

enum class Align { Left, Center, Right };

struct Column {
    std::string caption;  // UTF-8
    int widthPixels = 0;  // 0 or less: Excel's standard width
    bool hidden = false;
    Align align = Align::Left;
};

struct Cell {
    enum class Kind { Empty, Text, Number };
    Kind kind = Kind::Empty;
    std::string text;  // UTF-8, for Text
    double number = 0;
    int decimals = -1;  // Number only: fixed decimals shown ("0.000" for 3); -1 is General

    static Cell makeText(std::string t) {
        Cell c;
        c.kind = Kind::Text;
        c.text = std::move(t);
        return c;
    }
    static Cell makeNumber(double v, int decimals = -1) {
        Cell c;
        c.kind = Kind::Number;
        c.number = v;
        c.decimals = decimals;
        return c;
    }
};

struct Row {
    int level = 0;            // outline level, 0 for top-level rows
    std::vector<Cell> cells;  // by column; cells beyond the columns are not written
};

struct Workbook {
    std::string sheetName;  // UTF-8; made valid for the format when written
    std::vector<Column> columns;
    std::vector<Row> rows;  // data rows, below the header row
};

// The format's own limits.
inline constexpr std::size_t kMaxSheetRows = 65536;  // the header row included
inline constexpr std::size_t kMaxDataRows = kMaxSheetRows - 1;
inline constexpr std::size_t kMaxColumns = 256;
inline constexpr int kMaxOutlineLevel = 7;
inline constexpr std::size_t kMaxCellChars = 32767;  // UTF-16 units
inline constexpr std::size_t kMaxSheetNameChars = 31;

}  // namespace xls
