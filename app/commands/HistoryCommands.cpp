/*
 * Lists a document's logged changes and puts earlier values back. Both commands read the log
 * through ReadChanges and rely on its entries being newest first. A restore turns a change number
 * or a time into one item version, then hands it to the same writers that the set commands use,
 * marked with the restore origin. Arguments are checked for form before the document is looked at.
 */
#include "app/commands/HistoryCommands.h"

#include <cctype>
#include <optional>

#include "app/HostCommands.h"
#include "app/commands/DescriptionCommands.h"
#include "app/commands/JsonWriter.h"
#include "app/commands/OneLine.h"
#include "app/commands/SetCommand.h"
#include "host/ChangeLog.h"

namespace {

constexpr const char* kDescriptionCode = "BZXX";

// Size zero stands for no description, whatever the digest says. Otherwise the first 12 characters
// of the digest are enough to tell versions apart by eye; the JSON output has the whole digest.
std::string descriptionState(const std::string& digest, int64_t size) {
    return size == 0 ? std::string("none")
                     : std::to_string(size) + " bytes, sha256 " + digest.substr(0, 12);
}

// The description's text itself is not written, only textKept, which tells whether the entry still
// carries it and so whether it can serve a restore.
void writeEntry(TJsonWriter& json, const TChangeEntry& e) {
    json.BeginObject()
        .Key("number")
        .Integer(e.Number)
        .Key("time")
        .String(e.Time)
        .Key("who")
        .String(e.Who)
        .Key("program")
        .String(e.Program)
        .Key("origin")
        .String(e.Origin)
        .Key("action")
        .String(e.Action)
        .Key("group")
        .Integer(e.Group)
        .Key("code")
        .String(e.Code)
        .Key("name")
        .String(e.Name)
        .Key("id")
        .String(e.ItemId)
        .Key("before")
        .String(e.ContentBefore)
        .Key("after")
        .String(e.ContentAfter)
        .Key("extBefore")
        .String(e.ExtBefore)
        .Key("extAfter")
        .String(e.ExtAfter)
        .Key("description")
        .BeginObject()
        .Key("digestBefore")
        .String(e.DigestBefore)
        .Key("sizeBefore")
        .Integer(e.SizeBefore)
        .Key("digestAfter")
        .String(e.DigestAfter)
        .Key("sizeAfter")
        .Integer(e.SizeAfter)
        .Key("textKept")
        .Bool(e.TextAfter.has_value())
        .EndObject()
        .EndObject();
}

int commandHistory(Context& c, const std::string& document, const std::string& code,
                   const std::optional<std::string>& since, bool asJson) {
    TChangeFilter filter;
    filter.Code = code;
    if (since) {
        // logTime gives an empty string for anything that is not a time, so a mistyped --since
        // ends as a usage error instead of as an unfiltered list.
        filter.Since = logTime(*since);
        if (filter.Since.empty())
            throw EUsageError("--since takes a time (2027-01-04, 2027-01-04T03:25:00), not \"" +
                              *since + "\"");
    }
    requireDocument(document);
    const std::vector<TChangeEntry> entries = ReadChanges(document, filter);
    if (asJson) {
        TJsonWriter json;
        json.BeginObject().Key("document").String(document).Key("changes").BeginArray();
        for (const TChangeEntry& e : entries) writeEntry(json, e);
        c.Out << json.EndArray().EndObject().Text();
        return HostExit::Ok;
    }
    // The heading is printed even when no change matches, so the output has at least this line.
    c.Out << "number\ttime\twho\tprogram\torigin\taction\tgroup\tcode\tname\tbefore\tafter\t"
             "description\n";
    for (const TChangeEntry& e : entries) {
        // The last column is filled only for changes that touched the description; for others it
        // stays empty, and the line keeps its twelve columns.
        const bool described = e.DigestBefore != e.DigestAfter || e.SizeBefore != e.SizeAfter;
        c.Out << e.Number << "\t" << e.Time << "\t" << oneLine(e.Who) << "\t" << oneLine(e.Program)
              << "\t" << e.Origin << "\t" << e.Action << "\t" << e.Group << "\t" << oneLine(e.Code)
              << "\t" << oneLine(e.Name) << "\t" << oneLine(e.ContentBefore) << "\t"
              << oneLine(e.ContentAfter) << "\t"
              << (described ? descriptionState(e.DigestBefore, e.SizeBefore) + " -> " +
                                  descriptionState(e.DigestAfter, e.SizeAfter)
                            : std::string())
              << "\n";
    }
    return HostExit::Ok;
}

// Tells a change number from a time: an optional "#" and 1 to 18 digits. Eighteen digits fit into
// int64_t, so the later std::stoll cannot overflow. "2027" is thus change 2027 and not a year,
// while "2027-01-04" fails at the dash and is tried as a time.
bool isNumber(const std::string& text) {
    std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 18) return false;
    for (char ch : digits)
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    return true;
}

// Picks the version to restore from the log, by number or by time, then writes it either as a
// compile description or as an ordinary item value.
int commandRestore(Context& c, const std::string& document, const std::string& code,
                   const std::string& when, std::optional<int> group) {
    requireCode(code);
    const bool byNumber = isNumber(when);
    const std::string time = byNumber ? std::string() : logTime(when);
    if (!byNumber && time.empty())
        throw EUsageError(
            "history restore takes a time (2027-01-04T03:25:00) or a change's "
            "number (#42), not \"" +
            when + "\"");
    requireDocument(document);
    TChangeFilter filter;
    filter.Code = code;
    std::vector<TChangeEntry> entries = ReadChanges(document, filter);
    // Narrowing to the group comes before any search, so a change number belonging to another
    // group is reported as not found. The entries keep their order, newest first, which the code
    // below needs.
    if (group) {
        std::vector<TChangeEntry> ofGroup;
        for (TChangeEntry& e : entries)
            if (e.Group == *group) ofGroup.push_back(std::move(e));
        entries.swap(ofGroup);
    }
    const std::string item = describeItem(code, group);
    TItemVersion version;
    std::string why;
    if (byNumber) {
        const int64_t number = std::stoll(when[0] == '#' ? when.substr(1) : when);
        const TChangeEntry* found = nullptr;
        for (const TChangeEntry& e : entries)
            if (e.Number == number) found = &e;
        if (!found)
            throw ECommandError(HostExit::NoItem, "no logged change #" + std::to_string(number) +
                                                      " of " + item + " in " + document);
        // A removal leaves no value behind it, so there is nothing to put back. The time branch
        // refuses the same case inside versionAtTime.
        if (found->Action == "removed")
            throw ECommandError(HostExit::Failure, "change #" + std::to_string(number) +
                                                       " removed " + item +
                                                       ", so it set no value to restore");
        version = {found->ContentAfter, found->DigestAfter, found->SizeAfter};
    } else if (!versionAtTime(entries, time, version, why)) {
        throw ECommandError(HostExit::NoItem, why + " (" + item + " in " + document + ")");
    }
    // The compile description: its text as that version had it, where the log keeps it.
    const bool described = !entries.empty() && entries.front().DigestAfter != version.Digest;
    // The newest entry's DigestAfter is the latest logged state of the description. When the
    // wanted version has that same digest, the description has not changed since, and the request
    // goes on to setItem with the content.
    if (code == kDescriptionCode && described) {
        // Null means that no entry has the text. Otherwise it points into entries, which must not
        // change before the text is stored.
        const std::optional<std::string>* text = nullptr;
        // The text is found by digest, not by change number: if the description went from X to Y
        // and back to X, the newer entry can supply the text for the older one even when the older
        // no longer keeps its own.
        for (const TChangeEntry& e : entries)
            if (!text && e.DigestAfter == version.Digest && e.TextAfter) text = &e.TextAfter;
        // A version without a description is refused as well. All of this is settled before
        // anything is written.
        if (!text || version.Size == 0)
            throw ECommandError(HostExit::Failure,
                                "the compile description of that version is no longer kept "
                                "(the log keeps its text for its last " +
                                    std::to_string(kKeptTexts) +
                                    " changes), so it cannot be "
                                    "restored; nothing was written");
        return storeDescriptionAs(c, document, **text, ChangeOrigin::Restore, [&](THostSession&) {
            c.Out << "restored the compile description of " << document << " (" << version.Size
                  << " bytes)\n";
        });
    }
    return setItem(c, document, code, version.Content, group, ChangeOrigin::Restore);
}

}  // namespace

// Brings a typed time into the form in which logged times are compared as text, or returns an
// empty string. "2027-01-04 03:25Z" becomes "2027-01-04T03:25". The lengths 10, 13, 16 and 19 are
// times that end after the day, hour, minute and second.
std::string logTime(const std::string& text) {
    // YYYY-MM-DD, then optionally [T ]HH[:MM[:SS[.fff]]], then optionally Z.
    std::string t = text;
    // The Z is dropped because times are compared by their leading characters, and a trailing
    // letter would spoil the match with a logged time that goes on to finer digits.
    if (!t.empty() && (t.back() == 'Z' || t.back() == 'z')) t.pop_back();
    // In the shape, d stands for a digit and T for "T", "t" or a space; other characters stand for
    // themselves. Past its 19 characters only a dot and then digits may follow.
    const std::string shape = "dddd-dd-ddTdd:dd:dd";
    if (t.size() < 10) return {};
    for (size_t i = 0; i < t.size(); ++i) {
        const char ch = t[i];
        if (i < shape.size()) {
            const char want = shape[i];
            const bool ok = want == 'd'   ? std::isdigit(static_cast<unsigned char>(ch)) != 0
                            : want == 'T' ? (ch == 'T' || ch == 't' || ch == ' ')
                                          : ch == want;
            if (!ok) return {};
        } else if (i == shape.size()) {
            if (ch != '.') return {};
        } else if (!std::isdigit(static_cast<unsigned char>(ch))) {
            return {};
        }
    }
    // A time cut within a field, or a fraction without digits, is none.
    if (t.size() != 10 && t.size() != 13 && t.size() != 16 && t.size() < 19) return {};
    if (t.size() == 20) return {};
    // A space sorts before "T", so leaving one in would make each logged time of that day look
    // later than the time asked for.
    if (t.size() > 10) t[10] = 'T';
    return t;
}

// Needs the entries newest first. On false, why holds the reason and version is left as it was.
bool versionAtTime(const std::vector<TChangeEntry>& entries, const std::string& time,
                   TItemVersion& version, std::string& why) {
    if (entries.empty()) {
        why = "the log holds no change of the item";
        return false;
    }
    // Newest first: the first entry at or before the time set what the item held then. A
    // time given to the second holds the whole second, so it is compared as a prefix.
    for (const TChangeEntry& e : entries) {
        // Only as many characters as the time has are compared. For "2027-01-04T03:25" an entry at
        // 03:25:40 compares equal and counts, while one at 03:26:00 is later and is skipped.
        if (e.Time.compare(0, time.size(), time) > 0) continue;
        if (e.Action == "removed") {
            why = "the item was removed at that time";
            return false;
        }
        version = {e.ContentAfter, e.DigestAfter, e.SizeAfter};
        return true;
    }
    // Reaching this point means that every logged change is later than the time, so the oldest
    // entry tells what the item held before it.
    const TChangeEntry& first = entries.back();
    if (first.Action == "added") {
        why = "the item was not there yet at that time";
        return false;
    }
    // No logged change lies between the time and the oldest entry, so the value that entry
    // replaced is the one held then.
    version = {first.ContentBefore, first.DigestBefore, first.SizeBefore};
    return true;
}

TCommand HistoryCommand() {
    return {.Name = "history",
            .Arguments = "DOCUMENT [CODE] [--since TIME] [--json]",
            .Usage =
                "the document's logged changes, newest first: when, who,\n"
                "what made them, the item and its value before and after\n",
            .MinPlain = 1,
            .MaxPlain = 2,
            .Options = {"--since"},
            .Flags = {"--json"},
            .Run =
                [](Context& c, const TArguments& a) {
                    // Without a CODE an empty string is passed, and the filter then names no item.
                    return commandHistory(c, a[0], a.Plain.size() > 1 ? a[1] : std::string(),
                                          a.Option("--since"), a.Flag("--json"));
                },
            .Details =
                "  DOCUMENT      the document (.db, or a name on a server)\n"
                "  CODE          only the changes of this item\n"
                "  --since TIME  only changes at or after TIME (UTC,\n"
                "                2027-01-04 or 2027-01-04T03:25:00)\n"
                "  --json        print {\"document\", \"changes\": [{\"number\",\n"
                "                \"time\", \"who\", \"program\", \"origin\", \"action\",\n"
                "                \"group\", \"code\", \"name\", \"before\", \"after\",\n"
                "                ...}]}\n",
            .Exits = {HostExit::Document, HostExit::Failure},
            .Example = "history Project.db BZDW --since 2027-01-01"};
}

TCommand HistoryRestoreCommand() {
    return {.Name = "history restore",
            .Arguments = "DOCUMENT CODE TIME|#NUMBER [GROUP]",
            .Usage =
                "puts back the value the item held at TIME, or the value\n"
                "change NUMBER set, as a new change made as set makes one\n",
            .MinPlain = 3,
            .MaxPlain = 4,
            .Run =
                [](Context& c, const TArguments& a) {
                    return commandRestore(c, a[0], a[1], a[2], a.Integer(3, "GROUP"));
                },
            .Details =
                "  DOCUMENT  the document (.db, or a name on a server)\n"
                "  CODE      the item's code\n"
                "  TIME      UTC, as history prints it (or a prefix of it)\n"
                "  #NUMBER   a change's number, as history prints it\n"
                "  GROUP     the item's group, where a code is in several\n",
            .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure, HostExit::NoItem,
                      HostExit::Held, HostExit::ReadOnly, HostExit::Refused, HostExit::NoSpace,
                      HostExit::Busy},
            .Example = "history restore Project.db BZDW \"#42\""};
}
