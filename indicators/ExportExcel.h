#pragma once
#include <cstdint>
#include <string>

#include "host/Utils.h"

class TInfoMan;

namespace platform {
class TTreeList;
}

// Writes the tree to an Excel workbook through the export library "ExportExcel.Dll", loaded by
// full path from libraryDir (the host executable's folder) for this one call and released after
// it. With flag 0 the written workbook is then opened with its associated program. Returns the
// library's result; false, silently, when the library is missing or cannot be loaded. An error
// raised by the export reaches the caller after the release, as a std::runtime_error with the
// same message.
bool ExportTreeToExcel(const std::string& fileName, platform::TTreeList* tree, int32_t flag,
                       const std::string& libraryDir = GetExeDir());

// The indicator page's "导出Excel": asks where to save, proposing the budget name ("YSMC")
// followed by "-技术经济指标", and exports the tree there. False when the dialog was cancelled
// or nothing was written.
bool ExportTechNormTable(TInfoMan* infoMan, platform::TTreeList* tree,
                         const std::string& libraryDir = GetExeDir());
