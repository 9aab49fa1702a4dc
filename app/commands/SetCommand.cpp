/*
 * Changes items of a document, either one by code or many from a list, under the same rules the
 * window applies. SetCommand picks the form: setItem leads to setOnce, --from leads to
 * commandSetFrom and setFromOnce. Each attempt opens its own session as one transaction, finds the
 * items, passes the new contents through windowValue, and then sets, saves and commits. Anything
 * thrown before Commit leaves the document as it was. RetryOnConflict wraps a whole attempt, so
 * lookups and checks are made again on a fresh session.
 */
#include "app/commands/SetCommand.h"

#include <map>
#include <optional>
#include <utility>

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/InputFile.h"
#include "app/PluginLibrary.h"
#include "app/commands/ChangeList.h"
#include "app/commands/ItemRules.h"
#include "host/BaseInfo.h"
#include "host/ChangeLog.h"
#include "host/DateTime.h"
#include "host/HostError.h"
#include "intf/IntfBaseInfo.h"

namespace {

// One attempt of set: the session is one transaction, so a refusal stores nothing, not
// even what the opening wrote.
int setOnce(Context& c, TPluginLibrary& library, const std::string& document,
            const std::string& code, const std::string& value, std::optional<int> group,
            const std::string& origin) {
    TSessionOptions options = withoutWindows(holdingOptions());
    options.OneTransaction = true;
    options.Origin = origin;
    auto opened = openSession(library, document, std::move(options));
    THostSession& session = *opened;
    // SetValue would make a new item of a misspelt code; refuse it instead.
    TBaseInfo* item = findItem(session, code, group);
    if (!item)
        throw ECommandError(HostExit::NoItem,
                            "no item " + describeItem(code, group) + " in " + document);
    std::string stored;
    try {
        stored = windowValue(session, *item, value);
    } catch (const ECommandError& e) {
        // The code is passed on unchanged, so the exit code still tells the kind of refusal; only
        // the text grows.
        throw ECommandError(e.Code, std::string(e.what()) + "; nothing was written");
    }
    // With a group the write is aimed at that group's item; without one the module is asked by
    // code alone.
    const bool written = group ? session.Module().SetGroupValue(code, *group, stored)
                               : session.Module().SetValue(code, stored);
    if (!written)
        throw ECommandError(HostExit::Failure,
                            "the module did not write " + describeItem(code, group));
    // Save comes before Commit, since the transaction must hold the saved contents when it is made
    // final.
    session.Save();
    session.Commit();
    // Read back from the module, so the line printed shows what it now holds, which can differ in
    // form from the value typed.
    const std::string now =
        group ? session.Module().GetGroupValue(code, *group) : session.Module().GetValue(code);
    c.Out << code << " = " << now << "\n";
    session.Close();
    printTrace(c, session);
    return HostExit::Ok;
}

}  // namespace

int setItem(Context& c, const std::string& document, const std::string& code,
            const std::string& value, std::optional<int> group, const std::string& origin) {
    // The code and the value's encoding are checked first, as neither needs the document.
    requireCode(code);
    if (!IsValidUtf8(value))
        throw ECommandError(HostExit::Refused, NotUtf8Message("item \"" + code + "\"", "Content"));
    requireDocument(document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    // The library is loaded once outside the retry; only the session is opened anew for each
    // attempt.
    return RetryOnConflict(
        [&] { return setOnce(c, library, document, code, value, group, origin); });
}

namespace {

// One change of a batch, checked: the item and the content to store.
struct TCheckedChange {
    // Code and Group are copied from the item that was found, not from the change as given.
    std::string Code;
    int Group = 0;
    // What windowValue returned, ready to be set without another check.
    std::string Stored;
};

// One attempt of set --from: every change is checked before the first is made, and all of
// them, with what the opening wrote, are stored in the session's one transaction.
int setFromOnce(Context& c, TPluginLibrary& library, const std::string& document,
                const std::vector<TItemChange>& changes) {
    TSessionOptions options = withoutWindows(holdingOptions());
    options.OneTransaction = true;
    options.Origin = ChangeOrigin::Batch;
    auto opened = openSession(library, document, std::move(options));
    THostSession& session = *opened;
    std::vector<TCheckedChange> checked;
    std::vector<std::string> refusals;
    // Stays true while every refusal is a missing item, and chooses the exit code at the end: two
    // missing items give NoItem, one missing and one repeated give Refused.
    bool onlyMissing = true;
    std::map<std::pair<std::string, int>, std::string> seen;  // item -> where it was given
    // Each change ends up refused, counted here or added to checked, so without refusals this
    // count and checked.size() add up to changes.size().
    size_t unchanged = 0;
    for (const TItemChange& change : changes) {
        const auto refuse = [&](const std::string& why, bool missing) {
            refusals.push_back(change.Where + ": " + why);
            onlyMissing = onlyMissing && missing;
        };
        // A heading's line of the list: no code, nothing to set.
        if (change.Code.empty() && change.Content.empty()) {
            ++unchanged;
            continue;
        }
        // An empty code that gets this far has content with it; it is reported as a missing item
        // without a search.
        TBaseInfo* item =
            change.Code.empty() ? nullptr : findItem(session, change.Code, change.Group);
        if (!item) {
            refuse("no item " + describeItem(change.Code, change.Group), true);
            continue;
        }
        // The key is the found item's own code and group, so two lines that reach the same item
        // collide however they named it. emplace keeps the first entry, so a third line is also
        // told where the first one was. This runs before the comparison of contents: repeating an
        // item is refused even when both lines carry what is already stored.
        const auto key = std::make_pair(item->Code, int{item->GroupNo});
        if (auto [it, added] = seen.emplace(key, change.Where); !added) {
            refuse(describeItem(item->Code, item->GroupNo) + " is given again (first at " +
                       it->second + ")",
                   false);
            continue;
        }
        // What is there already is no change, whatever the rules (a computed item's total).
        if (change.Content == item->Content) {
            ++unchanged;
            continue;
        }
        try {
            std::string stored = windowValue(session, *item, change.Content);
            // Compared again after windowValue, because a content written differently, such as a
            // date in another form, may come out as the text already stored.
            if (stored == item->Content)
                ++unchanged;
            else
                checked.push_back({item->Code, item->GroupNo, std::move(stored)});
        } catch (const ECommandError& e) {
            // The refusal is noted and the loop goes on, so one run names all the refused items.
            refuse(e.what(), false);
        }
    }
    // No item has been set up to this point. With 2 refusals among 7 changes the message starts "2
    // of the 7 changes refused" and then gives one line for each.
    if (!refusals.empty()) {
        std::string message = std::to_string(refusals.size()) + " of the " +
                              std::to_string(changes.size()) +
                              " changes refused, nothing was written:";
        for (const std::string& refusal : refusals) message += "\n  " + refusal;
        throw ECommandError(onlyMissing ? HostExit::NoItem : HostExit::Refused, message);
    }
    // Nothing to change: nothing is stored, not even what the opening would write.
    if (checked.empty()) {
        // Returns without Save or Commit; three lines that all match print "set 0 items" and "3
        // given as they were".
        c.Out << "set 0 items of " << document << " (" << unchanged << " given as they were)\n";
        session.Close();
        printTrace(c, session);
        return HostExit::Ok;
    }
    // A failure partway throws before Commit, so the items already set in this loop are not stored
    // either.
    for (const TCheckedChange& change : checked)
        if (!session.Module().SetGroupValue(change.Code, change.Group, change.Stored))
            throw ECommandError(HostExit::Failure, "the module did not write " +
                                                       describeItem(change.Code, change.Group) +
                                                       "; nothing was written");
    session.Save();
    session.Commit();
    c.Out << "set " << checked.size() << " items of " << document << " (" << unchanged
          << " given as they were)\n";
    session.Close();
    printTrace(c, session);
    return HostExit::Ok;
}

int commandSetFrom(Context& c, const std::string& document, const std::string& from) {
    requireDocument(document);
    // Read and parsed once, outside the retry: the standard input cannot be read a second time,
    // and each attempt works from the same list.
    const std::string text = from == "-" ? readStandardInput(InputLimit::Changes, "the changes")
                                         : readInputFile(from, InputLimit::Changes, "the changes");
    const std::vector<TItemChange> changes =
        readChanges(text, from == "-" ? "the standard input" : from);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    return RetryOnConflict([&] { return setFromOnce(c, library, document, changes); });
}

// The value "-" is read from the standard input, without its one final line feed, so that a
// value with line breaks or one that starts with "-" needs no quoting.
std::string givenValue(const std::string& value) {
    if (value != "-") return value;
    std::string text = readStandardInput(InputLimit::Value, "the value");
    // Only one line feed goes: "a\n\n" becomes "a\n". Empty input stays an empty value, and the
    // test for it must come first because back() needs a character.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

TCommand SetCommand() {
    return {.Name = "set",
            .Arguments = "DOCUMENT CODE VALUE [GROUP] | DOCUMENT --from FILE",
            .Usage =
                "change the content of an item and save, as the window\n"
                "would: a pick-list item takes one of its entries, a date\n"
                "item a date (2009-8-1, 2009/08/01, 20090801, 2009年8月1日);\n"
                "computed items are refused. With --from, many items at\n"
                "once, all or nothing, from what list --json or --csv wrote\n",
            .MinPlain = 1,
            .MaxPlain = 4,
            .Options = {"--from"},
            .Run =
                [](Context& c, const TArguments& a) {
                    // MinPlain is 1 for the sake of this form, so the counts are checked here:
                    // exactly one plain argument with --from, at least three without.
                    if (const auto from = a.Option("--from")) {
                        if (a.Plain.size() != 1)
                            throw EUsageError("set --from takes the document alone");
                        return commandSetFrom(c, a[0], *from);
                    }
                    if (a.Plain.size() < 3) throw EUsageError("wrong arguments for set");
                    // GROUP is taken before givenValue, which may wait on the standard input. It
                    // stays empty when no fourth argument is given.
                    const std::optional<int> group = a.Integer(3, "GROUP");
                    return setItem(c, a[0], a[1], givenValue(a[2]), group, ChangeOrigin::Set);
                },
            .Details =
                "  DOCUMENT     the document (.db)\n"
                "  CODE         the item's code\n"
                "  VALUE        the new content; - reads it from the standard\n"
                "               input, without its one final line feed (so\n"
                "               \"-\" itself is given as: printf - | set DOC CODE -)\n"
                "  GROUP        the item's group, where a code is in several\n"
                "  --from FILE  the changes: the JSON of list --json ({\"items\":\n"
                "               [{\"group\", \"code\", \"content\"}]} or the array\n"
                "               alone) or the CSV of list --csv (a header line\n"
                "               naming \"group\", \"code\" and \"content\"); - reads\n"
                "               the standard input. Only the items that differ need\n"
                "               to be given; an item given as it is stays as it is.\n"
                "               Every value follows the rules of set; one refused\n"
                "               value writes nothing, and the message names every\n"
                "               refused item with its reason\n",
            .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure, HostExit::NoItem,
                      HostExit::Source, HostExit::Held, HostExit::ReadOnly, HostExit::Refused,
                      HostExit::NoSpace, HostExit::Busy},
            .Example = "set Project.db BZDW \"某某设计院\""};
}
