#include "app/commands/ListCommand.h"

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/PluginLibrary.h"
#include "app/commands/JsonWriter.h"
#include "host/BaseInfo.h"
#include "shared/AppFuncs.h"

namespace {

// A content on one line: line breaks, tabs and the backslash written as \r, \n, \t, \\, so
// every line reads back to one value.
std::string oneLine(const std::string& text) {
    std::string result;
    for (char ch : text) {
        if (ch == '\\')
            result += "\\\\";
        else if (ch == '\n')
            result += "\\n";
        else if (ch == '\r')
            result += "\\r";
        else if (ch == '\t')
            result += "\\t";
        else
            result += ch;
    }
    return result;
}

// A field of RFC 4180: quoted, with its quotes doubled, when it holds a comma, a quote or a
// line break.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    return "\"" + ReplaceAll(text, "\"", "\"\"") + "\"";
}

// How list prints: a tab between the fields with \n, \t, \\ escaped; CSV; or JSON.
enum class TListForm { Plain, Csv, Json };

int commandList(Context& c, const std::string& document, TListForm form) {
    requireDocument(document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    auto opened = openSession(library, document, withoutWindows(readingOptions()));
    THostSession& session = *opened;
    TBaseInfoTable* table = session.Document().BaseInfoTable();
    if (!table || (!table->IsOpen() && !table->Open()))
        throw ECommandError(HostExit::Failure, "no basic-information table in " + document);
    TJsonWriter json;
    if (form == TListForm::Json)
        json.BeginObject().Key("document").String(document).Key("items").BeginArray();
    else if (form == TListForm::Csv)
        c.Out << "group,code,name,content\r\n";
    else
        c.Out << "组别\t代号\t名称\t内容\n";
    size_t written = 0;
    for (table->MoveFirst(); !table->Eof(); table->MoveNext()) {
        auto* item = dynamic_cast<TBaseInfo*>(table->GetCurObject());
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
                .String(item->Content)
                .EndObject();
            // Streamed: a long list is never held whole.
            if (++written % 1024 == 0) c.Out << json.Take();
        } else if (form == TListForm::Csv)
            c.Out << item->GroupNo << "," << csvField(item->Code) << "," << csvField(item->Name)
                  << "," << csvField(item->Content) << "\r\n";
        else
            c.Out << item->GroupNo << "\t" << oneLine(item->Code) << "\t" << oneLine(item->Name)
                  << "\t" << oneLine(item->Content) << "\n";
    }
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
                "            lines ending in CR LF\n"
                "  --json    print {\"document\", \"items\": [{\"group\", \"code\",\n"
                "            \"name\", \"content\"}]}\n"
                "  Without either: one item a line, fields between tabs, with\n"
                "  line breaks, tabs and backslashes written \\n, \\r, \\t, \\\\.\n",
            .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure, HostExit::Busy},
            .Example = "list Samples/Sample.db --csv"};
}
