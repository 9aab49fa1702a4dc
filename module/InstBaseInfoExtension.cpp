#include "host/Utils.h"
#include "module/BaseInfoReport.h"
#include "module/InstBaseInfo.h"
#include "platform/Shortcuts.h"
#include "platform/report/Report.h"
#include "records/InfoMan.h"
#include "window/BaseInfoFrm.h"
#include "window/CompareList.h"
#include "window/CostChart.h"
#include "window/EditCommands.h"
#include "window/FindBar.h"

int32_t TInstBaseInfo::ExtensionVersion() const {
    return BASEINFO_EXTENSION_VERSION;
}

bool TInstBaseInfo::CanUndo() {
    return InfoMan && InfoMan->Journal.CanUndo();
}

bool TInstBaseInfo::CanRedo() {
    return InfoMan && InfoMan->Journal.CanRedo();
}

bool TInstBaseInfo::Undo() {
    // With a window the step goes through UndoEdit; the manager is called directly just when there
    // is no window.
    if (TBaseInfoForm* form = window()) return UndoEdit(*form);
    return InfoMan && InfoMan->Undo();
}

bool TInstBaseInfo::Redo() {
    if (TBaseInfoForm* form = window()) return RedoEdit(*form);
    return InfoMan && InfoMan->Redo();
}

void TInstBaseInfo::ShowFind() {
    if (TBaseInfoForm* form = window())
        if (TFindBar* bar = FindBarOf(*form)) bar->open();
}

bool TInstBaseInfo::WriteReportPdf(const std::string& path) {
    TBaseInfoForm* form = window();
    if (!form || !InfoMan || path.empty()) return false;
    // The temporary report lives until the end of this statement, so writePdf finishes before it
    // is freed.
    return BuildBaseInfoReport(*form, *InfoMan)->writePdf(path);
}

bool TInstBaseInfo::PreviewReport() {
    TBaseInfoForm* form = window();
    if (!form || !InfoMan) return false;
    return BuildBaseInfoReport(*form, *InfoMan)->preview(form);
}

bool TInstBaseInfo::PrintReport() {
    TBaseInfoForm* form = window();
    if (!form || !InfoMan) return false;
    return BuildBaseInfoReport(*form, *InfoMan)->print(form);
}

void TInstBaseInfo::SetChartVisible(bool visible) {
    if (TBaseInfoForm* form = window()) SetCostChartVisible(*form, visible);
}

bool TInstBaseInfo::ChartVisible() {
    TBaseInfoForm* form = window();
    return form && CostChartVisible(*form);
}

void TInstBaseInfo::installReportKeys() {
    TBaseInfoForm* form = window();
    if (!form) return;
    // The handlers capture this, and the window they are registered on is owned by this module.
    // Their bool results are dropped.
    platform::addShortcut(form, "Ctrl+P", [this] { PreviewReport(); });
    platform::addShortcut(form, "Ctrl+Shift+P", [this] { PrintReport(); });
    platform::addShortcut(form, "Ctrl+Shift+E", [this] { exportReportPdf(); });
}

bool TInstBaseInfo::exportReportPdf() {
    // Serves as the proposed name and, after the dialog, as the path to write; if the dialog
    // returns false nothing is written.
    std::string fileName = "基本信息.pdf";
    if (!ExecSaveDlg(fileName, "*.pdf", "pdf", "", "")) return false;
    return WriteReportPdf(fileName);
}

bool TInstBaseInfo::CompareWith(const std::string& otherDocument) {
    TBaseInfoForm* form = window();
    if (!form) return false;
    ShowCompareList(*form, otherDocument);
    return true;
}
