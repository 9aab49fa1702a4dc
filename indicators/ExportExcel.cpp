#include "indicators/ExportExcel.h"

#include <optional>
#include <stdexcept>

#include "exportexcel/ExportExcelApi.h"
#include "host/LoadedLibrary.h"
#include "platform/Framework.h"
#include "records/InfoMan.h"

namespace {

std::string withSeparator(const std::string& folder) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder;
    return folder + "/";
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
    if (flag == 0 && result && FileExists(fileName)) ShellLaunch(fileName);
    return result;
}

bool ExportTechNormTable(TInfoMan* infoMan, platform::TTreeList* tree,
                         const std::string& libraryDir) {
    std::string fileName = (infoMan ? infoMan->GetValue("YSMC") : std::string()) + "-技术经济指标";
    if (!ExecSaveDlg(fileName, "导出EXCEL(*.XLS)|*.XLS", ".XLS", "", "")) return false;
    return ExportTreeToExcel(fileName, tree, 0, libraryDir);
}
