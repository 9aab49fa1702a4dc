/*
 * Looks up one item's content by code, and by group when one is given, in a session opened for
 * reading without windows. The value and the item are fetched separately, because a code may yield
 * a value without having an item of its own. Both feed the check for an unknown code and the
 * output, which is written before the session closes.
 */
#include "app/commands/GetCommand.h"

#include <optional>

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/PluginLibrary.h"
#include "app/commands/ItemRules.h"
#include "app/commands/JsonWriter.h"
#include "host/BaseInfo.h"
#include "intf/IntfBaseInfo.h"

namespace {

int commandGet(Context& c, const std::string& document, const std::string& code,
               std::optional<int> group, bool json) {
    // The code's form is checked first, before the document or the library is touched.
    requireCode(code);
    requireDocument(document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    auto opened = openSession(library, document, withoutWindows(readingOptions()));
    THostSession& session = *opened;
    const std::string value =
        group ? session.Module().GetGroupValue(code, *group) : session.Module().GetValue(code);
    // Some codes stand for other items (the signers of the compile status).
    TBaseInfo* item = findItem(session, code, group);
    // An empty value alone is no error: an existing item with no content prints an empty line.
    // Only when the item is missing as well is the code reported as unknown.
    if (value.empty() && !item)
        throw ECommandError(HostExit::NoItem,
                            "no item " + describeItem(code, group) + " in " + document);
    if (json) {
        TJsonWriter out;
        out.BeginObject().Key("document").String(document).Key("code").String(code);
        // The item's own group comes first, then the one asked for. It is null when the code has
        // no item and no group was given.
        out.Key("group");
        if (item)
            out.Integer(item->GroupNo);
        else if (group)
            out.Integer(*group);
        else
            out.Null();
        out.Key("value").String(value);
        // A code that stands for other items has no item of its own to describe.
        if (item) {
            out.Key("name").String(item->Name);
            // Reads from the session and the item, so it has to run before session.Close().
            writeItemFields(out, session, *item);
        }
        c.Out << out.EndObject().Text();
    } else {
        c.Out << value << "\n";
    }
    session.Close();
    printTrace(c, session);
    return HostExit::Ok;
}

}  // namespace

TCommand GetCommand() {
    return {.Name = "get",
            .Arguments = "DOCUMENT CODE [GROUP] [--json]",
            .Usage = "print the content of an item\n",
            .MinPlain = 2,
            .MaxPlain = 3,
            .Flags = {"--json"},
            .Run =
                [](Context& c, const TArguments& a) {
                    // GROUP is the third plain argument and may be left out, in which case the
                    // lookup goes by code alone.
                    const std::optional<int> group = a.Integer(2, "GROUP");
                    return commandGet(c, a[0], a[1], group, a.Flag("--json"));
                },
            .Details =
                "  DOCUMENT  the document (.db)\n"
                "  CODE      the item's code (\"YSMC\")\n"
                "  GROUP     the item's group, where a code is in several\n"
                "  --json    print {\"document\", \"code\", \"group\", \"value\",\n"
                "            \"name\" and the fields list --json gives an item:\n"
                "            \"group_name\", \"kind\", \"type\", \"flag\", \"required\",\n"
                "            \"entries\", \"settable\", \"reason\"}; without it the\n"
                "            content as stored, then a line feed\n",
            .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure, HostExit::NoItem,
                      HostExit::Busy},
            .Example = "get Samples/Sample.db YSMC --json"};
}
