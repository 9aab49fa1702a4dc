#include "indicators/ExportExcel.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "exportexcel/ExportExcelApi.h"
#include "host/LoadedLibrary.h"
#include "platform/Dialogs.h"
#include "platform/Framework.h"
#include "records/InfoMan.h"

namespace {

std::string withSeparator(const std::string& folder) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder;
    return folder + "/";
}

// Whether the desktop can open a workbook: a display, and the desktop's opener on the
// search path.
bool workbookOpenerAvailable() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/xdg-open").c_str(), X_OK) == 0) return true;
    return false;
}

}  // namespace

bool ExportTreeToExcel(const std::string& fileName, platform::TTreeList* tree, int32_t flag,
                       const std::string& libraryDir) {
    bool result = false;
    if (platform::Application) platform::Application->ProcessMessages();
    const std::string path = withSeparator(libraryDir) + kExportExcelLibraryName;
    if (!FileExists(path)) return false;
    // An error of the export reaches the caller after the library is released. Its object may
    // be of a type whose code lies in the library, so only its message is carried past the
    // release.
    std::optional<std::runtime_error> raised;
    {
        const TLoadedLibrary library(path);
        if (!library) return false;
        if (auto* exportTree =
                library.Function<ExportTreeListToExcelFn>(kExportExcelFunctionName)) {
            try {
                result = exportTree(fileName.empty() ? nullptr : fileName.c_str(), tree, flag);
            } catch (const std::exception& e) {
                raised.emplace(e.what());
            } catch (...) {
                raised.emplace(std::string(kExportExcelLibraryName) + ": export failed");
            }
        }
    }
    if (raised) throw *raised;
    // The export replaces the file only when it succeeds: after a failure the name shows an
    // older workbook or nothing, and neither is worth opening.
    if (flag == 0 && result && FileExists(fileName)) {
        ShellLaunch(fileName);
        // Without an opener nothing would show: the user learns where the workbook went.
        if (!workbookOpenerAvailable())
            platform::ShowMessage("Excel 工作簿已保存：" + fileName +
                                  "\n无法自动打开它：没有图形显示，或系统中没有打开文件的程序"
                                  "（xdg-open，见 xdg-utils）。");
    }
    return result;
}

bool ExportTechNormTable(TInfoMan* infoMan, platform::TTreeList* tree,
                         const std::string& libraryDir) {
    std::string fileName = (infoMan ? infoMan->GetValue("YSMC") : std::string()) + "-技术经济指标";
    if (!ExecSaveDlg(fileName, "导出EXCEL(*.XLS)|*.XLS", ".XLS", "", "")) return false;
    return ExportTreeToExcel(fileName, tree, 0, libraryDir);
}
