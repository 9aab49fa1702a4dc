/*
 * Prints the items of a document's basic-information table in one of three forms. Run picks the
 * form from the flags, and commandList opens the document through the plug-in library, prints a
 * header or opens the JSON object, walks the table once and closes the session. Plain and CSV rows
 * go straight to the output, while JSON collects in a writer that is emptied from time to time.
 * Type, entries and the settable mark come from the item rules and appear in CSV and JSON, not in
 * the plain form.
 */
#include "app/commands/ListCommand.h"

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/PluginLibrary.h"
#include "app/commands/ItemRules.h"
#include "app/commands/JsonWriter.h"
#include "app/commands/OneLine.h"
#include "host/BaseInfo.h"
#include "shared/AppFuncs.h"

namespace {

// How list prints: a tab between the fields with \n, \t, \\ escaped; CSV; or JSON.
enum class TListForm { Plain, Csv, Json };

int commandList(Context& c, const std::string& document, TListForm form) {
    requireDocument(document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    // Declared after the library it is opened with, so the session is destroyed first, on an
    // exception too.
    auto opened = openSession(library, document, withoutWindows(readingOptions()));
    THostSession& session = *opened;
    TBaseInfoTable* table = session.Document().BaseInfoTable();
    // The table may already be open, and Open is tried only when it is not; the null test has to
    // come first. This stands before the header is printed, so a failure here leaves no half-begun
    // list.
    if (!table || (!table->IsOpen() && !table->Open()))
        throw ECommandError(HostExit::Failure, "no basic-information table in " + document);
    TJsonWriter json;
    if (form == TListForm::Json)
        json.BeginObject().Key("document").String(document).Key("items").BeginArray();
    else if (form == TListForm::Csv)
        c.Out << "group,code,name,content," << itemCsvHeader() << "\r\n";
    else
        c.Out << "组别\t代号\t名称\t内容\n";
    size_t written = 0;
    for (table->MoveFirst(); !table->Eof(); table->MoveNext()) {
        auto* item = dynamic_cast<TBaseInfo*>(table->GetCurObject());
        // Rows that are no TBaseInfo are passed over and not counted.
        if (!item) continue;
        if (form == TListForm::Json) {
            json.BeginObject()
                .Key("group")
                .Integer(item->GroupNo)
                .Key("code")
                .String(item->Code)
                .Key("name")
                .String(item->Name)
                .Key("content")
                .String(item->Content);
            // Adds to the object opened above, so EndObject has to wait until after it.
            writeItemFields(json, session, *item);
            json.EndObject();
            // Streamed: a long list is never held whole.
            if (++written % 1024 == 0) c.Out << json.Take();
        } else if (form == TListForm::Csv) {
            // The order follows the header line: four columns here, then those of itemCsvFields,
            // which brings no leading comma.
            c.Out << item->GroupNo << "," << csvField(item->Code) << "," << csvField(item->Name)
                  << "," << csvField(item->Content) << "," << itemCsvFields(session, *item)
                  << "\r\n";
        } else
            c.Out << item->GroupNo << "\t" << oneLine(item->Code) << "\t" << oneLine(item->Name)
                  << "\t" << oneLine(item->Content) << "\n";
    }
    // Text gives what is left since the last Take: for 1030 items the last 6 and the closing
    // brackets, for fewer than 1024 the whole document.
    if (form == TListForm::Json) c.Out << json.EndArray().EndObject().Text();
    session.Close();
    printTrace(c, session);
    return HostExit::Ok;
}

}  // namespace

TCommand ListCommand() {
    return {.Name = "list",
            .Arguments = "DOCUMENT [--csv | --json]",
            .Usage = "print every item: group, code, name, content\n",
            .MinPlain = 1,
            .MaxPlain = 1,
            .Flags = {"--csv", "--json"},
            .Run =
                [](Context& c, const TArguments& a) {
                    // Thrown before the document is opened. Past this check at most one flag is
                    // set, so the order of the tests below does not matter.
                    if (a.Flag("--csv") && a.Flag("--json"))
                        throw EUsageError("list takes --csv or --json, not both");
                    return commandList(c, a[0],
                                       a.Flag("--json")  ? TListForm::Json
                                       : a.Flag("--csv") ? TListForm::Csv
                                                         : TListForm::Plain);
                },
            .Details =
                "  DOCUMENT  the document (.db)\n"
                "  --csv     RFC 4180: a header line, fields quoted where needed,\n"
                "            lines ending in CR LF; the columns group, code, name,\n"
                "            content, group_name, kind, type, flag, required,\n"
                "            entries (a pick list's, between backslashes),\n"
                "            settable and reason (why it may not be set)\n"
                "  --json    print {\"document\", \"items\": [{\"group\", \"code\",\n"
                "            \"name\", \"content\", \"group_name\", \"kind\" (the\n"
                "            edit type: 2 pick list, 4 and 5 date), \"type\" (pick,\n"
                "            date or text), \"flag\" (the check marks: 1 招标,\n"
                "            2 投标, 4 工程特征), \"required\" (a mark is set),\n"
                "            \"entries\" (a pick list's), \"settable\", \"reason\"}]}\n"
                "  Both read back with set DOCUMENT --from FILE.\n"
                "  Without either: one item a line, fields between tabs, with\n"
                "  line breaks, tabs and backslashes written \\n, \\r, \\t, \\\\.\n",
            .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure, HostExit::Busy},
            .Example = "list Samples/Sample.db --csv"};
}
