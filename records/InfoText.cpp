/*
 * Text conversions that keep no state and report no errors: a text that is no date, for instance,
 * simply becomes today's. They search byte by byte, which suits UTF-8 because the separators are
 * ASCII and don't occur inside a longer character. CatalogueToPickList builds on SplitLines and
 * writes the "\" separators that SplitPickList splits at.
 */
#include "records/InfoText.h"

#include <chrono>

#include "host/IoModule.h"
#include "host/Utils.h"
#include "shared/AppFuncs.h"

namespace {

std::string WithoutExtension(const std::string& name) {
    // A dot in a folder name starts no extension: "v1.2/list" stays whole, while "v1.2/list.txt"
    // loses ".txt".
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

}  // namespace

namespace InfoText {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // CR LF is stepped over as one break; stepping by 1 would add an empty line after each
        // such pair.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::string BaseName(const std::string& path) {
    // A document on a server is known by its name there; the rest is the connection.
    if (TIoModule::IsServerName(path)) return TIoModule::OwnName(path);
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The folder is gone by now, so the last dot is the name's own: "docs/plan.v2.xml" gives
    // "plan.v2".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string CatalogueToPickList(const std::string& lines) {
    std::string result;
    bool first = true;
    for (const std::string& line : SplitLines(lines)) {
        const size_t eq = line.find('=');
        const std::string name =
            WithoutExtension(eq == std::string::npos ? line : line.substr(0, eq));
        // The flag, not an empty result, marks the first entry, since the first name may itself be
        // empty: "=1" and "b=2" give "\b".
        if (!first) result += "\\";
        result += name;
        first = false;
    }
    return result;
}

std::vector<std::string> SplitPickList(const std::string& text) {
    std::vector<std::string> entries;
    size_t i = 0;
    // Where char is signed, UTF-8 bytes above 127 would compare as negative and pass for blanks
    // without the cast.
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (i < text.size() && isBlank(text[i])) ++i;
    while (i < text.size()) {
        std::string entry;
        if (text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    // Inside quotes a doubled quote is one literal quote, so "a ""b"" c" is read
                    // as a "b" c. A missing closing quote lets the entry run to the end.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        entry += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != '\\' && !isBlank(text[i])) entry += text[i++];
        }
        entries.push_back(entry);
        while (i < text.size() && isBlank(text[i])) ++i;
        if (i < text.size() && text[i] == '\\') {
            ++i;
            while (i < text.size() && isBlank(text[i])) ++i;
            // A "\" at the end still has an empty entry behind it: "a\" gives "a" and "".
            if (i == text.size()) entries.emplace_back();
        }
    }
    return entries;
}

std::string WizardDateText(const std::string& text) {
    const std::string t = Trim(text);
    int parts[3] = {0, 0, 0};
    size_t i = 0;
    for (int p = 0; p < 3; ++p) {
        const size_t start = i;
        // Four digits at most keep the sum far from overflow; a fifth one fails the separator test
        // or, after the day, the test for the end of the text.
        while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i - start < 4) {
            parts[p] = parts[p] * 10 + (t[i] - '0');
            ++i;
        }
        if (i == start) return TodayItemDate();
        if (p < 2) {
            if (i >= t.size() || (t[i] != '-' && t[i] != '/' && t[i] != '.'))
                return TodayItemDate();
            ++i;
        }
    }
    if (i != t.size()) return TodayItemDate();
    const std::chrono::year_month_day date{std::chrono::year{parts[0]},
                                           std::chrono::month{static_cast<unsigned>(parts[1])},
                                           std::chrono::day{static_cast<unsigned>(parts[2])}};
    // ok() rejects days such as 30 February but accepts year 0, hence the second test.
    if (!date.ok() || parts[0] < 1) return TodayItemDate();
    return FormatItemDate(date);
}

}  // namespace InfoText
