#include "app/commands/DesktopCommand.h"

#include <QApplication>

#include "app/HostApplication.h"
#include "app/HostCommands.h"
#include "app/HostMainWindow.h"
#include "app/PluginLibrary.h"

namespace {

int runDesktop(Context& c, const std::string& document) {
    if (!document.empty()) requireDocumentNow(document);
    // The window is made before any session, which would otherwise make the application.
    PrepareHostApplication();
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    // The window is a widget: the application comes first.
    PrepareHostApplication();
    THostMainWindow window(library);
    // A held document is asked about when there is a display; what kept it from opening is
    // told on the screen and here.
    THostMainWindow::TOpenFailure failure;
    if (!document.empty() && !window.openDocument(document, false, &failure))
        throw ECommandError(
            failure.Code ? failure.Code : HostExit::Document,
            failure.Message.empty() ? "cannot open document " + document : failure.Message);
    window.show();
    QApplication::exec();
    window.closeDocument();
    c.Out << "closed\n";
    return HostExit::Ok;
}

}  // namespace

TCommand DesktopCommand() {
    return {.Name = "desktop",
            .Arguments = "[DOCUMENT]",
            .Usage =
                "the host's main window with menus (文件, 编辑, 报表, 帮助)\n"
                "and a status bar, on DOCUMENT or none\n",
            .MinPlain = 0,
            .MaxPlain = 1,
            .Run =
                [](Context& c, const TArguments& a) {
                    return runDesktop(c, a.Plain.empty() ? std::string() : a[0]);
                },
            .Details = "  DOCUMENT  the document (.db) to open first\n",
            .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Held},
            .Example = "desktop Samples/Sample.db"};
}
