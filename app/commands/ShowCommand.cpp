#include "app/commands/ShowCommand.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <climits>

#include "app/HostApplication.h"
#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/PluginLibrary.h"
#include "app/ReadOnlyWindow.h"
#include "host/DocumentHold.h"
#include "host/HostError.h"
#include "host/IoModule.h"
#include "intf/IntfBaseInfo.h"
#include "intf/IntfForm.h"

namespace {

// The module's window on the screen until the user closes it (or for the given seconds);
// then the host saves and closes the document as it does when its own window closes. The
// window holds the document meanwhile; a document held by another window, or one this
// program may not write, is shown read-only (asked first when held) and never written.
int commandShow(Context& c, const std::string& document, std::optional<int> seconds,
                bool readOnly) {
    requireDocument(document);
    std::string why = "as asked";
    std::unique_ptr<TDocumentHold> hold;
    if (!readOnly && !TIoModule::CanWrite(document)) {
        readOnly = true;
        why = "this program may not write it";
    }
    if (!readOnly) {
        // The question about a held document needs the application to find the display.
        PrepareHostApplication();
        TDocumentHolder holder;
        try {
            hold = holdForWindow(document, holder);
        } catch (const EDocumentReadOnly& e) {  // a role that may only read takes no hold
            readOnly = true;
            const std::string what = e.what();
            why = what.substr(what.rfind(": ") + 2);
        }
        if (!hold && !readOnly) {
            const std::string held = heldMessage(document, holder);
            // A person at the screen is asked; without one the message says what to run.
            if (!askReadOnly(document, holder))
                throw ECommandError(
                    HostExit::Held,
                    held + "; to read it: baseinfo-host show --read-only " + document);
            readOnly = true;
            why = "held by " + holder.describe();
        }
    }
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    TSessionOptions options = readOnly ? readingOptions() : TSessionOptions{};
    options.Window = true;
    auto opened = openSession(library, document, std::move(options));
    THostSession& session = *opened;
    TIntfForm* form = session.Module().Form;
    if (!form) throw ECommandError(HostExit::Failure, "the module has no window");
    if (!session.GroupNote().empty())
        c.Err << "baseinfo-host: note: " << session.GroupNote() << "\n";
    if (readOnly)
        c.Err << "baseinfo-host: note: " << document << " is shown read-only (" << why
              << "); nothing is written\n";
    // The caption names the document, as a desktop program's windows do.
    form->setCaption(form->caption() + " - " + TIoModule::OwnName(document));
    form->show();
    session.Module().RefreshView();
    // A save another user's change refused: the window shows the document as it now is.
    const TConflictReload reload([&session] { session.Reload(); });
    // The hold lasts as long as the window; one lost and not taken again leaves it read-only.
    TWindowHold windowHold(std::move(hold), session, form, [&c](const std::string& note) {
        c.Err << "baseinfo-host: note: " << note << std::endl;
    });
    // Past what a timer takes (24 days), the window stays until it is closed.
    if (seconds && *seconds <= INT_MAX / 1000)
        QTimer::singleShot(*seconds * 1000, qApp, &QCoreApplication::quit);
    QApplication::exec();
    readOnly = windowHold.readOnly();
    if (!readOnly) session.Save();
    session.Close();
    c.Out << "closed " << session.Document().GetDBFile() << (readOnly ? " (read-only)" : "")
          << "\n";
    printTrace(c, session);
    return HostExit::Ok;
}

}  // namespace

TCommand ShowCommand() {
    return {.Name = "show",
            .Arguments = "DOCUMENT [--seconds N] [--read-only]",
            .Usage =
                "show the module's window on DOCUMENT until it is closed\n"
                "(or for N seconds); closing the window saves. The window\n"
                "holds the document meanwhile. Read-only (asked, held by\n"
                "another window, or not writable): nothing is edited or written\n",
            .MinPlain = 1,
            .MaxPlain = 1,
            .Options = {"--seconds"},
            .Flags = {"--read-only"},
            .Run =
                [](Context& c, const TArguments& a) {
                    std::optional<int> seconds;
                    if (auto text = a.Option("--seconds")) {
                        seconds = parseInteger(*text, "SECONDS");
                        if (*seconds < 0)
                            throw EUsageError("--seconds takes 0 or more seconds, not " + *text);
                    }
                    return commandShow(c, a[0], seconds, a.Flag("--read-only"));
                },
            .Details =
                "  DOCUMENT     the document (.db)\n"
                "  --seconds N  close the window after N seconds\n"
                "  --read-only  open the window read-only: nothing is edited or written\n",
            .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure, HostExit::Held,
                      HostExit::ReadOnly, HostExit::Refused, HostExit::NoSpace, HostExit::Busy},
            .Example = "show Samples/Sample.db"};
}
