/*
 * Checks the document, loads the plug-in and opens a session, then shows the form and clicks
 * through its page buttons before the extension writes the PDF. The clicks must come before the
 * writing, since they bring up the pages whose contents the report needs.
 */
#include "app/ReportCommand.h"

#include <filesystem>

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/PluginLibrary.h"
#include "host/HostError.h"
#include "intf/BaseInfoExtension.h"
#include "intf/IntfBaseInfo.h"
#include "intf/IntfForm.h"

namespace fs = std::filesystem;

int RunReportCommand(const std::string& document, const std::string& pdfPath, std::ostream& out,
                     std::ostream& err) {
    std::error_code ec;
    if (!fs::is_regular_file(document, ec)) {
        err << "baseinfo-host: document not found: " << document << "\n";
        return HostExit::Document;
    }
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    // Declared after the library, so it is destroyed first, while the plug-in's code is still
    // loaded.
    std::unique_ptr<THostSession> session;
    try {
        session = std::make_unique<THostSession>(library, document);
    } catch (const EHostError& e) {
        err << "baseinfo-host: cannot open document " << document << ": " << e.what() << "\n";
        return HostExit::Document;
    }
    TIntfBaseInfo& module = session->Module();
    TBaseInfoExtension* extension = FindBaseInfoExtension(&module);
    TIntfForm* form = module.Form;
    if (!extension || !form) {
        err << "baseinfo-host: the plug-in offers no report\n";
        session->Close();
        return HostExit::Plugin;
    }
    form->show();
    for (const char* button : {"btnCalcInfo", "btnTechNorm", "btnAttrInfo", "btnOnlineFiling",
                               "btnCompileInfo", "btnBudgetInfo"}) {
        platform::TControl* control = form->findControl(button);
        // A button that is absent or hidden is skipped, and the report is still written.
        if (control && control->visible()) control->click();
    }
    const bool written = extension->WriteReportPdf(pdfPath);
    form->hide();
    // Closed before the result is looked at, so a failed write also ends the session in order.
    session->Close();
    if (!written) {
        err << "baseinfo-host: cannot write " << pdfPath << "\n";
        return HostExit::Failure;
    }
    out << "written: " << fs::absolute(pdfPath).string() << "\n";
    return HostExit::Ok;
}
