/*
 * Makes the workbook by operating the indicator page as a user would: it opens the page in a
 * driven window, clicks the export button and lets a scripted dialog answer with the output's
 * partial file. The order matters: the dialog script must be in place before the click, and the
 * output is committed only once the page has asked for a file. A failure on the way throws before
 * the commit.
 */
#include "app/commands/ExportCommand.h"

#include <QImage>

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/PluginLibrary.h"
#include "app/commands/JsonWriter.h"
#include "app/commands/OutputFile.h"
#include "app/commands/WindowDriver.h"
#include "intf/IntfBaseInfo.h"
#include "intf/IntfForm.h"
#include "platform/Toolbar.h"

namespace {

constexpr int kIndicatorPage = 4;

int exportIndicators(Context& c, const std::string& document, const std::string& file, bool json) {
    requireDocument(document);
    TOutputFile output(file, document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    auto opened = openSession(library, document, readingOptions());
    THostSession& session = *opened;
    {
        // The inner block ends the window driver and the dialog script before the output is
        // committed and the session closed, as the window works on the session's module.
        TWindowDriver window(session.Module());
        if (!window.Open(*FindWindowPage(kIndicatorPage)))
            throw ECommandError(HostExit::Failure, "the window does not show the indicator page");
        auto* toolbar =
            dynamic_cast<platform::TToolbar*>(window.Find("tabTechNorm", "TBXToolbar1"));
        // A missing toolbar, or a control of another type, gives null from the cast and ends in
        // the same error as a missing button.
        platform::TToolItem* button = toolbar ? toolbar->findItem("tbxBtnExcel") : nullptr;
        if (!button)
            throw ECommandError(HostExit::Failure, "the indicator page has no \"导出Excel\"");
        // The dialog answers with the file; the workbook is not opened afterwards.
        TScriptedFileDialogs dialogs(output.Partial());
        // The click runs the page's own export. If no dialog was answered, the page never asked
        // where to save, and that is reported here instead of as a missing file.
        button->click();
        if (dialogs.Answered() == 0)
            throw ECommandError(HostExit::Failure, "the indicator page did not offer to export");
    }
    output.Commit("the export library (" + GetExeDir() + "/ExportExcel.Dll)");
    session.Close();
    if (json)
        c.Out << TJsonWriter()
                     .BeginObject()
                     .Key("document")
                     .String(document)
                     .Key("file")
                     .String(file)
                     .EndObject()
                     .Text();
    else
        c.Out << "exported the indicator table of " << document << " to " << file << "\n";
    printTrace(c, session);
    return HostExit::Ok;
}

}  // namespace

TCommand ExportCommand() {
    return {.Name = "export",
            .Arguments = "DOCUMENT FILE [--json]",
            .Usage =
                "write the indicator table to an Excel workbook (.XLS)\n"
                "through ExportExcel.Dll beside the host; no dialog, and\n"
                "the workbook is not opened\n",
            .MinPlain = 2,
            .MaxPlain = 2,
            .Flags = {"--json"},
            .Run =
                [](Context& c, const TArguments& a) {
                    return exportIndicators(c, a[0], a[1], a.Flag("--json"));
                },
            .Details =
                "  DOCUMENT  the document (.db)\n"
                "  FILE      the workbook to write; replaced only when complete\n"
                "  --json    print {\"document\", \"file\"}\n",
            .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure, HostExit::Output,
                      HostExit::NoSpace, HostExit::Busy},
            .Example = "export Samples/Sample.db 指标.XLS"};
}
