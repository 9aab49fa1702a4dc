/*
 * Reads each document into plain values, one session after the other, then compares the two sets
 * of values with neither document open any more. Items are matched by DiffItems, descriptions line
 * by line by diffLines, and indicator rows through maps keyed by code. The collected differences
 * are printed once, either as a single JSON object or as tab-separated lines. Differences do not
 * alter the exit code: a comparison that ran to its end returns Ok.
 */
#include "app/commands/DiffCommand.h"

#include <map>
#include <optional>
#include <sstream>

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/PluginLibrary.h"
#include "app/commands/DescriptionCommands.h"
#include "app/commands/JsonWriter.h"
#include "app/commands/OneLine.h"
#include "host/BaseInfo.h"
#include "host/IoModule.h"
#include "host/ProjectObjects.h"
#include "records/ItemDiff.h"
#include "shared/AppFuncs.h"

namespace {

constexpr const char* kDescriptionCode = "BZXX";

// An indicator row (a bill item of a unit project, a project of a group).
struct TIndicatorValue {
    std::string Code, Name, Unit, IndexText;
    double Quantity = 0, Total = 0;
    // Compares every field, the two doubles exactly. A row can therefore count as changed although
    // its quantities print alike, since number() shows 15 significant digits.
    bool operator==(const TIndicatorValue&) const = default;
};

// What one document holds for the comparison.
struct TSide {
    std::vector<TItemValue> Items;
    // The RTF decides whether the description changed; the text below only supplies the lines
    // shown for it.
    std::string DescriptionRtf;
    std::string DescriptionText;
    // The map's order also makes the indicator differences come out sorted by code.
    std::map<std::string, TIndicatorValue> Indicators;  // by code
};

// Gathers all that the comparison needs and closes the session before returning, so the second
// document is opened only after the first is done with.
TSide readSide(TPluginLibrary& library, const std::string& document) {
    requireDocument(document);
    auto opened = openSession(library, document, readingOptions());
    THostSession& session = *opened;
    TSide side;
    TBaseInfoTable* table = session.Document().BaseInfoTable();
    // A table that is already open is used as it stands; Open is tried only on a closed one.
    // Without this table there is nothing to compare, so the command fails here.
    if (!table || (!table->IsOpen() && !table->Open()))
        throw ECommandError(HostExit::Failure, "no basic-information table in " + document);
    side.Items = ItemValues(*table);
    // Locate makes the found row the current one, which GetCurObject then returns. Without such an
    // item the RTF stays empty, which counts as having no description.
    if (table->Locate("Code", TFieldValue{std::string(kDescriptionCode)}))
        if (auto* item = dynamic_cast<TBaseInfo*>(table->GetCurObject()))
            side.DescriptionRtf = item->Blob.AsString();
    const bool group = session.IsProjectGroup();
    // Unlike the basic-information table, this one may be missing or fail to open: the side then
    // simply has no indicators, and the other side's rows appear as added or removed.
    if (TIoTable* rows =
            session.Document().GetIoTable(group ? TTableClass::Project : TTableClass::BQItem);
        rows && (rows->IsOpen() || rows->Open())) {
        for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext()) {
            TIndicatorValue value;
            if (auto* bill = dynamic_cast<TBQItem*>(rows->GetCurObject()))
                value = {bill->Code,      bill->Name,     bill->Unit,
                         bill->IndexText, bill->Quantity, bill->Total};
            else if (auto* project = dynamic_cast<TProject*>(rows->GetCurObject()))
                value = {project->Code,      project->Name,     project->Unit,
                         project->IndexText, project->Quantity, project->Total};
            else
                continue;
            // emplace does not overwrite: where several rows share a code, the first one read
            // stands for it.
            side.Indicators.emplace(value.Code, value);
        }
    }
    // The markers are filled in from the session, so this has to come before Close. An empty RTF
    // skips the call and leaves the text empty.
    side.DescriptionText =
        side.DescriptionRtf.empty() ? std::string() : BrowsedDescriptionText(session, document);
    session.Close();
    return side;
}

// A line feed at the very end adds no line: "a\nb\n" and "a\nb" both give two lines, and an empty
// text gives none. Texts that differ only in that final line feed have equal lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Fifteen significant digits hide the binary rounding of a double: 0.1 prints as 0.1 and 12.50 as
// 12.5. A value of 1e15 or more switches to exponent form, such as 1e+15.
std::string number(double value) {
    std::ostringstream out;
    out.precision(15);
    out << value;
    return out.str();
}

// Writes into an object the caller has begun and leaves it open, so that the caller can add the
// content or the before and after values and end it.
void writeItem(TJsonWriter& json, const TItemValue& item) {
    json.Key("group")
        .Integer(item.Group)
        .Key("code")
        .String(item.Code)
        .Key("name")
        .String(item.Name);
}

// Writes a whole object, unlike writeItem. The numbers go out as strings made by number(), so JSON
// and plain output show the same digits.
void writeIndicator(TJsonWriter& json, const TIndicatorValue& row) {
    json.BeginObject()
        .Key("code")
        .String(row.Code)
        .Key("name")
        .String(row.Name)
        .Key("unit")
        .String(row.Unit)
        .Key("quantity")
        .String(number(row.Quantity))
        .Key("total")
        .String(number(row.Total))
        .Key("indices")
        .String(row.IndexText)
        .EndObject();
}

// Joins the fields with " | " instead of tabs, so that a whole row fills just one column of the
// tab-separated output.
std::string indicatorText(const TIndicatorValue& row) {
    return oneLine(row.Name) + " | " + oneLine(row.Unit) + " | " + number(row.Quantity) + " | " +
           number(row.Total) + " | " + oneLine(row.IndexText);
}

int commandDiff(Context& c, const std::string& firstName, const std::string& secondName,
                bool asJson) {
    // Both names are checked before the library is loaded, so that a bad second name is reported
    // without first reading the first document.
    requireDocument(firstName);
    requireDocument(secondName);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    const TSide first = readSide(library, firstName);
    const TSide second = readSide(library, secondName);

    // These hold pointers, not copies: into differences for the items, and further down into the
    // maps of first and second for the rows. All of those must stay alive and unchanged until the
    // output is written.
    std::vector<const TItemValue*> added, removed;
    std::vector<std::pair<const TItemValue*, const TItemValue*>> changed;
    const std::vector<TItemDifference> differences = DiffItems(first.Items, second.Items);
    for (const TItemDifference& d : differences) {
        if (d.Kind == TItemDifference::TKind::Added) added.push_back(&d.Second);
        if (d.Kind == TItemDifference::TKind::Removed) removed.push_back(&d.First);
        if (d.Kind == TItemDifference::TKind::Changed) changed.emplace_back(&d.First, &d.Second);
    }
    // Compares the stored bytes, while the line diff compares the text as shown, so the two can
    // disagree. A change of formatting alone alters the RTF but gives no lines; a marker filled
    // from a changed item gives lines though the RTF is the same.
    const bool descriptionChanged = first.DescriptionRtf != second.DescriptionRtf;
    const std::vector<TDiffLine> text = diffLines(first.DescriptionText, second.DescriptionText);

    std::vector<const TIndicatorValue*> rowsAdded, rowsRemoved;
    std::vector<std::pair<const TIndicatorValue*, const TIndicatorValue*>> rowsChanged;
    // This pass finds the removed and the changed rows. Codes that only the second document has
    // cannot turn up here, so the loop after it looks for those.
    for (const auto& [code, row] : first.Indicators) {
        auto other = second.Indicators.find(code);
        if (other == second.Indicators.end())
            rowsRemoved.push_back(&row);
        else if (!(row == other->second))
            rowsChanged.emplace_back(&row, &other->second);
    }
    for (const auto& [code, row] : second.Indicators)
        if (!first.Indicators.count(code)) rowsAdded.push_back(&row);

    if (asJson) {
        TJsonWriter json;
        json.BeginObject().Key("first").String(firstName).Key("second").String(secondName);
        json.Key("items").BeginObject().Key("added").BeginArray();
        for (const TItemValue* item : added) {
            json.BeginObject();
            writeItem(json, *item);
            json.Key("content").String(item->Content).EndObject();
        }
        json.EndArray().Key("removed").BeginArray();
        for (const TItemValue* item : removed) {
            json.BeginObject();
            writeItem(json, *item);
            json.Key("content").String(item->Content).EndObject();
        }
        json.EndArray().Key("changed").BeginArray();
        for (const auto& [was, now] : changed) {
            json.BeginObject();
            // Group, code and name are those of the second document; the earlier name goes into
            // nameBefore.
            writeItem(json, *now);
            json.Key("before")
                .String(was->Content)
                .Key("after")
                .String(now->Content)
                .Key("nameBefore")
                .String(was->Name)
                .Key("extBefore")
                .String(was->ExtValue)
                .Key("extAfter")
                .String(now->ExtValue)
                .EndObject();
        }
        json.EndArray().EndObject();
        json.Key("description").BeginObject().Key("changed").Bool(descriptionChanged);
        // shownChanged tells of the filled-in text and changed of the RTF, so JSON keeps apart the
        // two cases that the plain output does not.
        json.Key("shownChanged").Bool(!text.empty()).Key("diff").BeginArray();
        // Each entry is the sign followed directly by the line, such as "-old line".
        for (const TDiffLine& line : text) json.String(std::string(1, line.Op) + line.Text);
        json.EndArray().EndObject();
        json.Key("indicators").BeginObject().Key("added").BeginArray();
        for (const TIndicatorValue* row : rowsAdded) writeIndicator(json, *row);
        json.EndArray().Key("removed").BeginArray();
        for (const TIndicatorValue* row : rowsRemoved) writeIndicator(json, *row);
        json.EndArray().Key("changed").BeginArray();
        for (const auto& [was, now] : rowsChanged) {
            json.BeginObject().Key("before");
            writeIndicator(json, *was);
            json.Key("after");
            writeIndicator(json, *now);
            json.EndObject();
        }
        c.Out << json.EndArray().EndObject().EndObject().Text();
        return HostExit::Ok;
    }
    // The content before is the fifth column and the content after the sixth in all three kinds of
    // item line. An added item leaves the fifth empty and a removed one the sixth, hence the
    // doubled and the trailing tab.
    for (const TItemValue* item : added)
        c.Out << "added\t" << item->Group << "\t" << oneLine(item->Code) << "\t"
              << oneLine(item->Name) << "\t\t" << oneLine(item->Content) << "\n";
    for (const TItemValue* item : removed)
        c.Out << "removed\t" << item->Group << "\t" << oneLine(item->Code) << "\t"
              << oneLine(item->Name) << "\t" << oneLine(item->Content) << "\t\n";
    for (const auto& [was, now] : changed)
        c.Out << "changed\t" << now->Group << "\t" << oneLine(now->Code) << "\t"
              << oneLine(now->Name) << "\t" << oneLine(was->Content) << "\t"
              << oneLine(now->Content) << "\n";
    // A text filled in otherwise only follows the items listed already.
    if (descriptionChanged) {
        c.Out << "description\tchanged\n";
        for (const TDiffLine& line : text) c.Out << line.Op << " " << oneLine(line.Text) << "\n";
    }
    for (const TIndicatorValue* row : rowsAdded)
        c.Out << "indicator added\t" << oneLine(row->Code) << "\t\t" << indicatorText(*row) << "\n";
    for (const TIndicatorValue* row : rowsRemoved)
        c.Out << "indicator removed\t" << oneLine(row->Code) << "\t" << indicatorText(*row)
              << "\t\n";
    for (const auto& [was, now] : rowsChanged)
        c.Out << "indicator changed\t" << oneLine(now->Code) << "\t" << indicatorText(*was) << "\t"
              << indicatorText(*now) << "\n";
    return HostExit::Ok;
}

}  // namespace

// Cuts off the common start and end, then finds the longest common subsequence of what is left and
// writes out the lines not in it.
std::vector<TDiffLine> diffLines(const std::string& first, const std::string& second) {
    const std::vector<std::string> a = splitLines(first), b = splitLines(second);
    // The common start and end need no table.
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    size_t tail = 0;
    // The tail may only use lines the head has not taken. For "x" against "x", "x" the head takes
    // one line, which leaves none of the first text; without the bound that line would count twice
    // and n would wrap below zero.
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const size_t n = a.size() - head - tail, m = b.size() - head - tail;
    std::vector<TDiffLine> out;
    // Beyond this many cells the middle is told as removed and added whole.
    constexpr size_t kMostCells = 4'000'000;
    // A middle of 2000 by 2000 lines still gets the table, about 16 MB of 32-bit counts; one line
    // more on either side takes this way out, which is no longer the shortest edit.
    if (n * m > kMostCells) {
        for (size_t i = 0; i < n; ++i) out.push_back({'-', a[head + i]});
        for (size_t j = 0; j < m; ++j) out.push_back({'+', b[head + j]});
        return out;
    }
    // Longest common subsequence of the middles, from the end.
    std::vector<std::vector<uint32_t>> common(n + 1, std::vector<uint32_t>(m + 1, 0));
    // common[i][j] is the length of the longest common subsequence of the lines from i and from j
    // on. Each cell needs its neighbours at i + 1 and j + 1, so both loops run downwards from the
    // extra row and column of zeros.
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            common[i][j] = a[head + i] == b[head + j]
                               ? common[i + 1][j + 1] + 1
                               : std::max(common[i + 1][j], common[i][j + 1]);
    size_t i = 0, j = 0;
    // With A, B, C against A, C, D the head takes A. At B against C, dropping B keeps a common
    // length of 1 and adding C keeps 0, so "-B" is written; C matches and is passed over, and "+D"
    // ends the list.
    while (i < n || j < m) {
        if (i < n && j < m && a[head + i] == b[head + j]) {
            ++i;
            ++j;
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            // A tie goes to the removal, so a replaced line shows as "-" before "+". The test j ==
            // m comes first because common[i][j + 1] would then lie outside the table.
            out.push_back({'-', a[head + i++]});
        } else {
            out.push_back({'+', b[head + j++]});
        }
    }
    return out;
}

TCommand DiffCommand() {
    return {.Name = "diff",
            .Arguments = "FIRST SECOND [--json]",
            .Usage =
                "compares two documents (files or on a server, in any pair):\n"
                "the items added, removed and changed by group and code, the\n"
                "compile description and the indicator table\n",
            .MinPlain = 2,
            .MaxPlain = 2,
            .Flags = {"--json"},
            .Run = [](Context& c,
                      const TArguments& a) { return commandDiff(c, a[0], a[1], a.Flag("--json")); },
            .Details =
                "  FIRST, SECOND  the documents; the changes lead from FIRST to SECOND\n"
                "  --json         print {\"first\", \"second\", \"items\": {\"added\",\n"
                "                 \"removed\", \"changed\"}, \"description\": {\"changed\",\n"
                "                 \"shownChanged\", \"diff\"}, \"indicators\": {...}}\n",
            .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure},
            .Example = "diff Budget.db Revision.db"};
}
