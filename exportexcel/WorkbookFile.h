#pragma once

#include <string>

#include "exportexcel/Workbook.h"
#include "exportexcel/Worksheet.h"

namespace xls {

// Writes the workbook as an Excel 97-2003 file (.xls) at path (UTF-8), atomically. false with
// a reason in error when the workbook is beyond the format's limits or the file cannot be
// written; the target is then left as it was and no temporary file remains.
bool writeWorkbookFile(const Worksheet& sheet, const std::string& path, std::string& error);
bool writeWorkbookFile(const Workbook& book, const std::string& path, std::string& error);

}  // namespace xls
