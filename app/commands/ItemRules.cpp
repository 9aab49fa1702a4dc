/*
 * Decides whether an item may be set, turns a typed value into the form that is stored, and
 * describes items for JSON and CSV output. windowValue is the gate for writing: it asks
 * notSettableReason first, then checks encoding, pick-list entries and dates, and throws on
 * refusal. The describing functions ask the same notSettableReason, so an item a script reads as
 * not settable is one that windowValue refuses. No state is kept between calls.
 */
#include "app/commands/ItemRules.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/commands/Command.h"
#include "app/commands/JsonWriter.h"
#include "host/BaseInfo.h"
#include "host/DateTime.h"
#include "host/HostError.h"
#include "shared/AppFuncs.h"

namespace {

// A date as the window takes it from the keyboard: 2009-8-1, 2009/08/01, 20090801 or
// 2009年8月1日; none when the text is no date.
std::optional<std::chrono::year_month_day> typedDate(const std::string& text) {
    const std::string t = Trim(text);
    int parts[3] = {0, 0, 0};
    // Reads at most the given number of digits from i on and moves i past them; -1 when there is
    // none, which the check after parsing rejects. The limit also keeps the value far from
    // overflow.
    const auto digits = [&](size_t& i, size_t most) {
        const size_t start = i;
        int value = 0;
        while (i < t.size() && i - start < most && t[i] >= '0' && t[i] <= '9')
            value = value * 10 + (t[i++] - '0');
        return i > start ? value : -1;
    };
    size_t i = 0;
    // Without marks the text has to be exactly eight digits, cut 4, 2 and 2: 20090801 gives 2009,
    // 8 and 1.
    if (t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos) {
        parts[0] = digits(i, 4);
        parts[1] = digits(i, 2);
        parts[2] = digits(i, 2);
    } else {
        // Moves past the mark only when the text has it at i, so a failed attempt leaves i in
        // place for the next mark to be tried. At the end of the text i equals the size, which
        // compare still accepts.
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
        // The mark after the month has to be the partner of the one after the year, so 2009-8/1 is
        // refused.
        if (!take(second)) return std::nullopt;
        parts[2] = digits(i, 2);
        // With - or / the date ends at the day; the 年 form has to close with 日.
        if (third == "日" && !take(third)) return std::nullopt;
    }
    // Text left over fails here, as in 2009-8-123, where the day stops at 12. The sign checks keep
    // a -1 out of the unsigned casts below.
    if (i != t.size() || parts[0] < 1 || parts[1] < 0 || parts[2] < 0) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{parts[0]},
                                           std::chrono::month{static_cast<unsigned>(parts[1])},
                                           std::chrono::day{static_cast<unsigned>(parts[2])}};
    // Catches what has the right shape but is no calendar day, such as 2009-2-30 or month 13.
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
    // Codes are compared trimmed and in upper case, so " gcjsj " counts as GCJSJ; entries of the
    // sets have to be in upper case to match.
    const std::string folded = UpperCase(Trim(code));
    return always.count(folded) || (projectGroup && group.count(folded));
}

bool isDate(const TBaseInfo& item) {
    return item.Kind == 4 || item.Kind == 5;
}

}  // namespace

std::string notSettableReason(THostSession& session, const TBaseInfo& item) {
    const std::string name = "\"" + item.Code + "\"";
    if (Trim(item.Code).empty()) return "a heading without a code cannot be set";
    // Holds only for a unit project whose group document is at hand; without one the region class
    // stays settable.
    if (!session.IsProjectGroup() && session.GroupDocument() &&
        UpperCase(Trim(item.Code)) == "DQLB")
        return "the region class " + name +
               " of a unit project follows its project group; change it in the group's "
               "document " +
               session.GroupDocument()->GetDBFile();
    if (isComputedItem(item.Code, session.IsProjectGroup()))
        return name + " is computed from the costs and cannot be set";
    return {};
}

std::vector<std::string> pickEntries(const TBaseInfo& item) {
    std::vector<std::string> entries;
    if (item.Kind != 2) return entries;
    for (size_t start = 0; start <= item.ExtValue.size();) {
        const size_t end = std::min(item.ExtValue.find('\\', start), item.ExtValue.size());
        entries.push_back(item.ExtValue.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

std::string windowValue(THostSession& session, const TBaseInfo& item, const std::string& value) {
    const std::string name = "\"" + item.Code + "\"";
    // Throws, so the code after a call can rely on the check having passed; *date below depends on
    // that.
    const auto refuse = [](const std::string& why) { throw ECommandError(HostExit::Refused, why); };
    if (const std::string why = notSettableReason(session, item); !why.empty()) refuse(why);
    if (!IsValidUtf8(value)) refuse(NotUtf8Message("item " + name, "Content"));
    // Stands before the pick-list and date checks, since the latter would refuse an empty text.
    if (value.empty()) return value;  // the window clears any content
    if (item.Kind == 2) {
        const std::vector<std::string> entries = pickEntries(item);
        // The match is exact: case and surrounding spaces count, unlike in the code comparisons
        // above.
        if (std::find(entries.begin(), entries.end(), value) == entries.end()) {
            std::string list;
            for (const std::string& entry : entries)
                if (!entry.empty()) list += (list.empty() ? "" : ", ") + entry;
            refuse(name + " takes one of its entries (" + (list.empty() ? "none" : list) +
                   "), not \"" + value + "\"");
        }
    }
    if (isDate(item)) {
        const auto date = typedDate(value);
        if (!date)
            refuse(name + " takes a date (2009-8-1, 2009/08/01, 20090801 or 2009年8月1日), not \"" +
                   value + "\"");
        return FormatItemDate(*date);
    }
    return value;
}

const char* kindType(const TBaseInfo& item) {
    if (item.Kind == 2) return "pick";
    if (isDate(item)) return "date";
    return "text";
}

std::string groupName(const TBaseInfo& item) {
    switch (item.GroupNo) {
        case 1:
            return "预算、招投标信息";
        case 2:
            return "工程特征信息";
        case 3:
            return "计算信息";
        // Group 0 has a page name only for an item whose RECORDID is not blank.
        case 0:
            return Trim(item.RECORDID).empty() ? "" : "备案信息";
        default:
            return "";
    }
}

void writeItemFields(TJsonWriter& json, THostSession& session, const TBaseInfo& item) {
    const std::string reason = notSettableReason(session, item);
    json.Key("group_name").String(groupName(item));
    json.Key("kind").Integer(item.Kind).Key("type").String(kindType(item));
    json.Key("flag").Integer(item.Flag).Key("required").Bool(item.Flag != 0);
    json.Key("entries").BeginArray();
    for (const std::string& entry : pickEntries(item)) json.String(entry);
    json.EndArray();
    json.Key("settable").Bool(reason.empty()).Key("reason").String(reason);
}

// These names and the fields of itemCsvFields have to stay in the same order; list puts its own
// four columns in front.
const char* itemCsvHeader() {
    return "group_name,kind,type,flag,required,entries,settable,reason";
}

std::string csvField(const std::string& text) {
    // A text without comma, quote or line break goes out bare; otherwise it is wrapped and its
    // quotes are doubled: 5" pipe becomes "5"" pipe".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    return "\"" + ReplaceAll(text, "\"", "\"\"") + "\"";
}

std::string itemCsvFields(THostSession& session, const TBaseInfo& item) {
    const std::string reason = notSettableReason(session, item);
    // Numbers, type words and booleans cannot hold a comma or a quote, so they skip csvField.
    return csvField(groupName(item)) + "," + std::to_string(item.Kind) + "," + kindType(item) +
           "," + std::to_string(item.Flag) + "," + (item.Flag != 0 ? "true" : "false") + "," +
           csvField(item.Kind == 2 ? item.ExtValue : std::string()) + "," +
           (reason.empty() ? "true" : "false") + "," + csvField(reason);
}
