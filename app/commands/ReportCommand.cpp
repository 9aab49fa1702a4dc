/*
 * Writes the printed report of a document as a PDF. writeReport claims the output name, opens a
 * reading session, asks the module for its report extension and walks the window's pages so that
 * their contents are filled in. The extension then writes to the partial file, and Commit puts it
 * in place before the session closes.
 */
#include "app/commands/ReportCommand.h"

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/PluginLibrary.h"
#include "app/commands/OutputFile.h"
#include "app/commands/WindowDriver.h"
#include "intf/BaseInfoExtension.h"
#include "intf/IntfBaseInfo.h"

namespace {

// Every page is opened as a user would, so the amounts and the indicator rows are there; the
// budget page last, as the window opens.
int writeReport(Context& c, const std::string& document, const std::string& file) {
    requireDocument(document);
    TOutputFile output(file, document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    auto opened = openSession(library, document, readingOptions());
    THostSession& session = *opened;
    TBaseInfoExtension* extension = FindBaseInfoExtension(&session.Module());
    if (!extension) throw ECommandError(HostExit::Plugin, "the plug-in offers no report");
    bool written = false;
    {
        TWindowDriver window(session.Module());
        // Unlike render, a page that is not found or does not open is passed over, and the report
        // goes on with the rest.
        for (int number : {3, 4, 2, 6, 1, 0})
            if (const TWindowPage* page = FindWindowPage(number)) window.Open(*page);
        // Called inside the block, while the window whose pages were just opened still exists; the
        // result is judged after the driver is gone.
        written = extension->WriteReportPdf(output.Partial());
    }
    if (!written) output.Failed("the report");
    output.Commit("the report");
    session.Close();
    c.Out << "written: " << file << "\n";
    printTrace(c, session);
    return HostExit::Ok;
}

}  // namespace

TCommand ReportCommand() {
    return {.Name = "report",
            .Arguments = "DOCUMENT OUT.pdf",
            .Usage =
                "write the printed basic information (A4, PDF): the title\n"
                "lines, the four trees, the indicators, the description\n",
            .MinPlain = 2,
            .MaxPlain = 2,
            .Run = [](Context& c, const TArguments& a) { return writeReport(c, a[0], a[1]); },
            .Details =
                "  DOCUMENT  the document (.db)\n"
                "  OUT.pdf   the report to write\n",
            .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure, HostExit::Output,
                      HostExit::NoSpace, HostExit::Busy},
            .Example = "report Samples/Sample.db Sample.pdf"};
}
