/*
 * Runs the module once over a document and prints what came of each stage. The command entry at
 * the end passes its single plain argument to commandOpen, which opens a session, prints the
 * document and any project group, then the results of InitModule and OpenModule, and closes the
 * session. Notes go to the error stream, so the output holds the results alone.
 */
#include "app/commands/OpenCommand.h"

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/PluginLibrary.h"
#include "host/IoModule.h"

namespace {

int commandOpen(Context& c, const std::string& document) {
    requireDocument(document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    // Opened as a host opens it, for writing, unless this program may not write it.
    const bool writable = TIoModule::CanWrite(document);
    auto opened = openSession(library, document,
                              withoutWindows(writable ? holdingOptions() : readingOptions()));
    THostSession& session = *opened;
    c.Out << "document: " << session.Document().GetDBFile()
          << (session.IsReadOnly() ? " (read-only)" : "") << "\n";
    if (TIoModule* group = session.GroupDocument())
        c.Out << "project group: " << group->GetDBFile() << "\n";
    if (!session.GroupNote().empty())
        c.Err << "baseinfo-host: note: " << session.GroupNote() << "\n";
    // Both results are only printed; neither changes the exit code returned below.
    c.Out << "InitModule: " << yesNo(session.InitResult) << "\n";
    c.Out << "OpenModule: " << yesNo(session.OpenResult) << "\n";
    // The CloseModule line after this is fixed text, reached only when Close returns without
    // throwing.
    session.Close();
    c.Out << "CloseModule: true\n";
    printTrace(c, session);
    return HostExit::Ok;
}

}  // namespace

TCommand OpenCommand() {
    return {.Name = "open",
            .Arguments = "DOCUMENT",
            .Usage =
                "run the module through InitModule, OpenModule and\n"
                "CloseModule on DOCUMENT\n",
            .MinPlain = 1,
            .MaxPlain = 1,
            .Run = [](Context& c, const TArguments& a) { return commandOpen(c, a[0]); },
            .Details = "  DOCUMENT  the document (.db)\n",
            .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure, HostExit::Held,
                      HostExit::ReadOnly, HostExit::Refused, HostExit::NoSpace, HostExit::Busy},
            .Example = "open Samples/Sample.db"};
}
