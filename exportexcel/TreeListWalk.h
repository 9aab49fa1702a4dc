#pragma once

#include <string>
#include <string_view>

#include "exportexcel/Worksheet.h"

namespace platform {
class TTreeList;
}

namespace xls {

// The worksheet for a tree grid: every column in index order (caption, width, hidden,
// alignment) and every node depth first, with its depth as outline level. Integers and
// floating-point values become numbers; in right- or centre-aligned columns a text that is a
// plain decimal number ("2.500", "1.1") becomes a number shown with the same decimals. The
// texts are read where the tree keeps them, not copied per cell.
Worksheet worksheetFromTreeList(const platform::TTreeList& tree, const std::string& sheetName);

// "2.500" -> 2.5 with 3 decimals. Only plain decimal texts: optional "-", digits, optional
// "." and digits, at most 15 significant digits, no leading zeros, blanks or exponents.
bool parsePlainDecimal(std::string_view text, double& value, int& decimals);

}  // namespace xls
