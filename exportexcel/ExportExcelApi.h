#pragma once

// The export library "ExportExcel.Dll": installed beside the host executable, loaded by full
// path for one export and released after it.
//
//   bool ExportTreeListToExcel(const char* fileName, platform::TTreeList* tree, int32_t flag);
//
// fileName: the workbook to write, zero-terminated UTF-8 (null or empty: nothing is written).
// tree:     the tree grid; its columns (caption, width, hidden, alignment) and its rows, depth
//           first, become one worksheet named after the file, with a bold caption row and the
//           tree's levels as outline levels. Hidden columns are written as hidden columns.
// flag:     reserved; pass 0.
// Result:   true when the workbook was written. On failure (no name, a tree beyond 65,535 rows
//           or 256 columns, a folder that cannot be written) the result is false and the file
//           name shows what it showed before: the workbook is written to a temporary file
//           beside it and renamed at the end.

#include <cstdint>

namespace platform {
class TTreeList;
}

inline constexpr const char* kExportExcelLibraryName = "ExportExcel.Dll";
inline constexpr const char* kExportExcelFunctionName = "ExportTreeListToExcel";

extern "C" {
using ExportTreeListToExcelFn = bool (*)(const char* fileName, platform::TTreeList* tree,
                                         std::int32_t flag);
}
