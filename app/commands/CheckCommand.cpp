/*
 * Runs the module's required-item check on a document opened for reading and prints the report as
 * text or as JSON. The mask comes from the command line or, when none is given, from statusMask.
 * The message that CheckRequired fills decides the rest: an empty one means passed and exit Ok,
 * any other is printed and gives Incomplete.
 */
#include "app/commands/CheckCommand.h"

#include <sstream>

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/PluginLibrary.h"
#include "app/commands/JsonWriter.h"
#include "intf/IntfBaseInfo.h"
#include "shared/AppFuncs.h"

std::string withLineFeeds(const std::string& text) {
    return ReplaceAll(text, "\r\n", "\n");
}

// The mask is a sum of bits: 招标 gives 5 (1 + 4), 投标 gives 6 (2 + 4), and any other value, an empty
// one too, gives 4.
int statusMask(THostSession& session) {
    const std::string status = Trim(session.Module().GetValue("BZZT"));
    if (status == "招标") return 5;
    if (status == "投标") return 6;
    return 4;
}

namespace {

// The lines of the check's report, without the empty ones.
std::vector<std::string> reportLines(const std::string& message) {
    std::vector<std::string> lines;
    // getline splits at LF only, so without the replacement each line of a CR LF report would keep
    // its CR and an empty line would not look empty.
    std::istringstream in(withLineFeeds(message));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

int commandCheck(Context& c, const std::string& document, std::optional<int> mask, bool json) {
    requireDocument(document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    auto opened = openSession(library, document, withoutWindows(readingOptions()));
    THostSession& session = *opened;
    // The test is whether a mask was given, not its value, so a given 0 is used as 0.
    const int used = mask ? *mask : statusMask(session);
    std::string message;
    // False stands for a missing table. Items that are not filled in come back as true with a
    // message.
    if (!session.Module().CheckRequired(message, used, false))
        throw ECommandError(HostExit::Failure, "no basic-information table in " + document);
    // The session object must outlive its closing, as printTrace still reads its log below.
    session.Close();
    if (json) {
        TJsonWriter out;
        out.BeginObject().Key("document").String(document).Key("mask").Integer(used);
        out.Key("passed").Bool(message.empty()).Key("report").BeginArray();
        for (const std::string& line : reportLines(message)) out.String(line);
        c.Out << out.EndArray().EndObject().Text();
    } else {
        c.Out << (message.empty() ? std::string("检测通过!") : withLineFeeds(message)) << "\n";
    }
    printTrace(c, session);
    return message.empty() ? HostExit::Ok : HostExit::Incomplete;
}

}  // namespace

TCommand CheckCommand() {
    return {.Name = "check",
            .Arguments = "DOCUMENT [MASK] [--json]",
            .Usage =
                "run the required-item check (MASK: 1 tender, 2 bid,\n"
                "4 project characteristics; default from the compile status)\n",
            .MinPlain = 1,
            .MaxPlain = 2,
            .Flags = {"--json"},
            .Run =
                [](Context& c, const TArguments& a) {
                    // Read before commandCheck runs, so a mask that is no integer is refused
                    // before any document is opened.
                    const std::optional<int> mask = a.Integer(1, "MASK");
                    return commandCheck(c, a[0], mask, a.Flag("--json"));
                },
            .Details =
                "  DOCUMENT  the document (.db)\n"
                "  MASK      the sum of 1 tender, 2 bid, 4 project characteristics\n"
                "  --json    print {\"document\", \"mask\", \"passed\", \"report\": [lines]}\n",
            .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure, HostExit::Incomplete,
                      HostExit::Busy},
            .Example = "check Samples/Sample.db 1 --json"};
}
