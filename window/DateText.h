#pragma once

#include <chrono>
#include <optional>
#include <string>

// Dates as a person types them and as the items store them.

// "2009-8-1", "2009/08/01", "2009.8.1", "20090801" and "2009年8月1日" (blanks around it
// allowed); none for any other text or a day that does not exist.
std::optional<std::chrono::year_month_day> ParseDateText(const std::string& text);
// The items' form: "2009年08月01日".
std::string FormatDateText(std::chrono::year_month_day date);
