#include "app/commands/SetCommand.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/PluginLibrary.h"
#include "host/BaseInfo.h"
#include "host/DateTime.h"
#include "host/HostError.h"
#include "intf/IntfBaseInfo.h"
#include "shared/AppFuncs.h"

namespace {

// A date as the window takes it from the keyboard: 2009-8-1, 2009/08/01, 20090801 or
// 2009年8月1日; none when the text is no date.
std::optional<std::chrono::year_month_day> typedDate(const std::string& text) {
    const std::string t = Trim(text);
    int parts[3] = {0, 0, 0};
    const auto digits = [&](size_t& i, size_t most) {
        const size_t start = i;
        int value = 0;
        while (i < t.size() && i - start < most && t[i] >= '0' && t[i] <= '9')
            value = value * 10 + (t[i++] - '0');
        return i > start ? value : -1;
    };
    size_t i = 0;
    if (t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos) {
        parts[0] = digits(i, 4);
        parts[1] = digits(i, 2);
        parts[2] = digits(i, 2);
    } else {
        const auto take = [&](const std::string& mark) {
            if (t.compare(i, mark.size(), mark) != 0) return false;
            i += mark.size();
            return true;
        };
        parts[0] = digits(i, 4);
        std::string second, third;
        if (take("-")) {
            second = third = "-";
        } else if (take("/")) {
            second = third = "/";
        } else if (take("年")) {
            second = "月";
            third = "日";
        } else {
            return std::nullopt;
        }
        parts[1] = digits(i, 2);
        if (!take(second)) return std::nullopt;
        parts[2] = digits(i, 2);
        if (third == "日" && !take(third)) return std::nullopt;
    }
    if (i != t.size() || parts[0] < 1 || parts[1] < 0 || parts[2] < 0) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{parts[0]},
                                           std::chrono::month{static_cast<unsigned>(parts[1])},
                                           std::chrono::day{static_cast<unsigned>(parts[2])}};
    if (!date.ok()) return std::nullopt;
    return date;
}

// Items the module computes from the costs and writes itself; a value set by hand would not
// stay. A project group's totals and cost composition come from its projects.
bool isComputedItem(const std::string& code, bool projectGroup) {
    static const std::set<std::string> always = {"GCJSJ", "JSJJZB", "ORGTOTAL"};
    static const std::set<std::string> group = {
        "TOTAL", "CONTROLPRICE", "ZZJ", "ZZJDX", "QDF", "QSF", "QTCSF",           "ZCSB", "RGF",
        "CLF",   "JXF",          "GLF", "LR",    "GF",  "SJ",  "KZXMAQFHWMSGCSF", "QTF"};
    const std::string folded = UpperCase(Trim(code));
    return always.count(folded) || (projectGroup && group.count(folded));
}

// The value as the window would take it into the item; a value the window would not take
// is refused, with the reason, before anything is written.
std::string windowValue(THostSession& session, const TBaseInfo& item, const std::string& value) {
    const std::string name = "\"" + item.Code + "\"";
    const auto refuse = [](const std::string& why) {
        throw ECommandError(HostExit::Failure, why + "; nothing was written");
    };
    if (!session.IsProjectGroup() && session.GroupDocument() &&
        UpperCase(Trim(item.Code)) == "DQLB")
        refuse("the region class " + name +
               " of a unit project follows its project group; change it in the group's "
               "document " +
               session.GroupDocument()->GetDBFile());
    if (isComputedItem(item.Code, session.IsProjectGroup()))
        refuse(name + " is computed from the costs and cannot be set");
    if (value.empty()) return value;  // the window clears any content
    if (item.Kind == 2) {
        std::vector<std::string> entries;
        for (size_t start = 0; start <= item.ExtValue.size();) {
            const size_t end = std::min(item.ExtValue.find('\\', start), item.ExtValue.size());
            entries.push_back(item.ExtValue.substr(start, end - start));
            start = end + 1;
        }
        if (std::find(entries.begin(), entries.end(), value) == entries.end()) {
            std::string list;
            for (const std::string& entry : entries)
                if (!entry.empty()) list += (list.empty() ? "" : ", ") + entry;
            refuse(name + " takes one of its entries (" + (list.empty() ? "none" : list) +
                   "), not \"" + value + "\"");
        }
    }
    if (item.Kind == 4 || item.Kind == 5) {
        const auto date = typedDate(value);
        if (!date)
            refuse(name + " takes a date (2009-8-1, 2009/08/01, 20090801 or 2009年8月1日), not \"" +
                   value + "\"");
        return FormatItemDate(*date);
    }
    return value;
}

// One attempt of set: the session is one transaction, so a refusal stores nothing, not
// even what the opening wrote.
int setOnce(Context& c, TPluginLibrary& library, const std::string& document,
            const std::string& code, const std::string& value, std::optional<int> group) {
    TSessionOptions options = withoutWindows(holdingOptions());
    options.OneTransaction = true;
    auto opened = openSession(library, document, std::move(options));
    THostSession& session = *opened;
    // SetValue would make a new item of a misspelt code; refuse it instead.
    TBaseInfo* item = findItem(session, code, group);
    if (!item)
        throw ECommandError(HostExit::NoItem,
                            "no item " + describeItem(code, group) + " in " + document);
    const std::string stored = windowValue(session, *item, value);
    const bool written = group ? session.Module().SetGroupValue(code, *group, stored)
                               : session.Module().SetValue(code, stored);
    if (!written)
        throw ECommandError(HostExit::Failure,
                            "the module did not write " + describeItem(code, group));
    session.Save();
    session.Commit();
    const std::string now =
        group ? session.Module().GetGroupValue(code, *group) : session.Module().GetValue(code);
    c.Out << code << " = " << now << "\n";
    session.Close();
    printTrace(c, session);
    return HostExit::Ok;
}

int commandSet(Context& c, const std::string& document, const std::string& code,
               const std::string& value, std::optional<int> group) {
    requireCode(code);
    if (!IsValidUtf8(value))
        throw ECommandError(HostExit::Refused, NotUtf8Message("item \"" + code + "\"", "Content"));
    requireDocument(document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    return RetryOnConflict([&] { return setOnce(c, library, document, code, value, group); });
}

}  // namespace

TCommand SetCommand() {
    return {.Name = "set",
            .Arguments = "DOCUMENT CODE VALUE [GROUP]",
            .Usage =
                "change the content of an item and save, as the window\n"
                "would: a pick-list item takes one of its entries, a date\n"
                "item a date (2009-8-1, 2009/08/01, 20090801, 2009年8月1日);\n"
                "computed items are refused\n",
            .MinPlain = 3,
            .MaxPlain = 4,
            .Run =
                [](Context& c, const TArguments& a) {
                    const std::optional<int> group = a.Integer(3, "GROUP");
                    return commandSet(c, a[0], a[1], a[2], group);
                },
            .Details =
                "  DOCUMENT  the document (.db)\n"
                "  CODE      the item's code\n"
                "  VALUE     the new content\n"
                "  GROUP     the item's group, where a code is in several\n",
            .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure, HostExit::NoItem,
                      HostExit::Held, HostExit::ReadOnly, HostExit::Refused, HostExit::NoSpace,
                      HostExit::Busy},
            .Example = "set Project.db BZDW \"某某设计院\""};
}
