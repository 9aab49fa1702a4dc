/*
 * Reads a typed date by trying three patterns on the trimmed text, and writes a date back in one
 * fixed form.
 */
#include "window/DateText.h"

#include <cstdio>
#include <regex>

namespace {

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::optional<std::chrono::year_month_day> ParseDateText(const std::string& text) {
    // Year, month and day are groups 1, 3 and 4 in each pattern, which is why the second one has
    // an empty group 2. The \2 demands the same separator twice: "2009-8-1" passes, "2009-8/1"
    // does not.
    static const std::regex forms[] = {
        std::regex(R"((\d{4})([-/.])(\d{1,2})\2(\d{1,2}))"),
        std::regex(R"((\d{4})()(\d{2})(\d{2}))"),
        std::regex("(\\d{4})(年)(\\d{1,2})月(\\d{1,2})日"),
    };
    const std::string t = trimmed(text);
    std::smatch m;
    for (const std::regex& form : forms) {
        if (!std::regex_match(t, m, form)) continue;
        const std::chrono::year_month_day d{
            std::chrono::year(std::stoi(m[1].str())),
            std::chrono::month(static_cast<unsigned>(std::stoi(m[3].str()))),
            std::chrono::day(static_cast<unsigned>(std::stoi(m[4].str())))};
        // The patterns check digits only; ok() turns down days such as 2009-02-30.
        if (d.ok()) return d;
        return std::nullopt;
    }
    return std::nullopt;
}

std::string FormatDateText(std::chrono::year_month_day date) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d年%02u月%02u日", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return buf;
}
