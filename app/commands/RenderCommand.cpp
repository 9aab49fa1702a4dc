/*
 * Draws one page of the module's window into a PNG without changing the document. The command
 * entry parses the arguments and calls renderPage, which checks the page number, claims the output
 * name, opens a reading session and drives the window to the page. The picture goes first to the
 * partial file of TOutputFile and takes its final name at Commit, so an error before that leaves
 * an earlier picture untouched.
 */
#include "app/commands/RenderCommand.h"

#include <QImage>

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/PluginLibrary.h"
#include "app/commands/JsonWriter.h"
#include "app/commands/OutputFile.h"
#include "app/commands/WindowDriver.h"
#include "intf/IntfBaseInfo.h"
#include "intf/IntfForm.h"
#include "platform/Render.h"

namespace {

int renderPage(Context& c, const std::string& document, int number, const std::string& file,
               bool json) {
    // The number is looked up before any file is touched: 5 has no entry and ends here as a usage
    // error.
    const TWindowPage* page = FindWindowPage(number);
    if (!page)
        throw ECommandError(HostExit::Usage, "PAGE must be one of " + WindowPageNumbers() +
                                                 ", not " + std::to_string(number) +
                                                 " (the window has no button for page 5)");
    requireDocument(document);
    // Made before the session, so a refused output name costs no opening of the module.
    TOutputFile output(file, document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    auto opened = openSession(library, document, readingOptions());
    THostSession& session = *opened;
    // Declared outside the block because the picture is saved and its size printed after the
    // window driver is gone.
    QImage image;
    {
        // The block ends the driver before session.Close(), as it works on the session's module.
        TWindowDriver window(session.Module());
        if (!window.Open(*page))
            throw ECommandError(
                HostExit::Failure,
                "the window of " + document + " does not show page " + std::to_string(number));
        image = platform::renderToImage(window.Form());
    }
    if (image.isNull()) throw ECommandError(HostExit::Output, "cannot write " + file);
    if (!image.save(QString::fromStdString(output.Partial()), "PNG")) output.Failed("the renderer");
    // A save that reported success is still checked here before the file is put in place.
    output.Commit("the renderer");
    session.Close();
    // Both forms name the file as the user gave it, not the partial path.
    if (json)
        c.Out << TJsonWriter()
                     .BeginObject()
                     .Key("document")
                     .String(document)
                     .Key("page")
                     .Integer(number)
                     .Key("file")
                     .String(file)
                     .Key("width")
                     .Integer(image.width())
                     .Key("height")
                     .Integer(image.height())
                     .EndObject()
                     .Text();
    else
        c.Out << "rendered page " << number << " of " << document << " to " << file << " ("
              << image.width() << "x" << image.height() << ")\n";
    printTrace(c, session);
    return HostExit::Ok;
}

}  // namespace

TCommand RenderCommand() {
    return {.Name = "render",
            .Arguments = "DOCUMENT PAGE FILE [--json]",
            .Usage =
                "open a page of the window off screen through its button\n"
                "and write a picture of the window (PNG)\n",
            .MinPlain = 3,
            .MaxPlain = 3,
            .Flags = {"--json"},
            .Run =
                [](Context& c, const TArguments& a) {
                    return renderPage(c, a[0], parseInteger(a[1], "PAGE"), a[2], a.Flag("--json"));
                },
            .Details =
                "  DOCUMENT  the document (.db)\n"
                "  PAGE      0 budget, 1 compile description, 2 characteristics,\n"
                "            3 calculation, 4 indicators, 6 filing (page 5 has no\n"
                "            button in the window and cannot be reached)\n"
                "  FILE      the PNG file to write\n"
                "  --json    print {\"document\", \"page\", \"file\", \"width\", \"height\"}\n",
            .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure, HostExit::Output,
                      HostExit::NoSpace, HostExit::Busy},
            .Example = "render Samples/Sample.db 2 page2.png"};
}
