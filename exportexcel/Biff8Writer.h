#pragma once

// The "Workbook" stream of an Excel 97-2003 file (BIFF8): the workbook globals and one
// worksheet with a bold caption row, the data rows as outline levels (summary rows above their
// detail), column widths, hidden columns and alignment.

#include <cstdint>
#include <string>
#include <vector>

#include "exportexcel/Workbook.h"
#include "exportexcel/Worksheet.h"

namespace xls {

// Builds the stream into out; false with a reason in error when the workbook is beyond the
// format's limits (rows, columns). The stream is at least 4096 bytes long.
bool buildWorkbookStream(const Worksheet& sheet, std::vector<std::uint8_t>& out,
                         std::string& error);
bool buildWorkbookStream(const Workbook& book, std::vector<std::uint8_t>& out, std::string& error);

// The name as the format allows it: at most 31 characters, none of []:*?/\ and no apostrophe
// at either end (replaced by "_"), never empty.
std::u16string validSheetName(const std::string& utf8);

// Column width in the format's unit (1/256 of the width of a digit of the default font, 7
// pixels for 10-point SimSun) from a width in pixels.
std::uint16_t columnWidthUnits(int pixels);

}  // namespace xls
