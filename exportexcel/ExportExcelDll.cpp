// The export of "ExportExcel.Dll".

#include <cstdint>
#include <string>

#include "exportexcel/ExportExcelApi.h"
#include "exportexcel/TreeListWalk.h"
#include "exportexcel/WorkbookFile.h"

namespace {

// The sheet is named after the file: its name without folder and extension.
std::string sheetNameFor(const std::string& path) {
    std::string base = path.substr(path.find_last_of('/') + 1);
    const auto dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return base;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool ExportTreeListToExcel(
    const char* fileName, platform::TTreeList* tree, std::int32_t /*flag*/) {
    if (fileName == nullptr || *fileName == '\0' || tree == nullptr) return false;
    // Nothing may unwind into a caller that loaded us by name.
    try {
        const std::string path(fileName);
        const xls::Worksheet sheet = xls::worksheetFromTreeList(*tree, sheetNameFor(path));
        std::string error;
        return xls::writeWorkbookFile(sheet, path, error);
    } catch (...) {
        return false;
    }
}
