/*
 * Supplies the plain defaults of TIntfBaseInfo: the text getters return an empty string, the
 * setters store nothing, and the bool results are false. Only the float getters compute anything:
 * they fetch text through GetValue or GetGroupValue and convert it, so the text getters defined
 * here make them yield 0.
 */
#include "module/IntfBaseInfo.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace {

// A decimal number with optional blanks around it; anything else reads as 0.
double textToFloat(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    // isspace is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast.
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    if (begin == end) return 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    if (*first == '+') ++first;  // from_chars takes no plus sign
    double value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // The whole text must be consumed: "12abc" stops at the a and gives 0, not 12. from_chars
    // accepts "inf" and "nan", so they are turned into 0 here.
    if (ec != std::errc() || ptr != last || !std::isfinite(value)) return 0;
    return value;
}

}  // namespace

std::string TIntfBaseInfo::GetBudgetNo() {
    return {};
}

std::string TIntfBaseInfo::GetBudgetName() {
    return {};
}

void TIntfBaseInfo::SetBudgetNo(const std::string& /*text*/) {}

void TIntfBaseInfo::SetBudgetName(const std::string& /*text*/) {}

std::string TIntfBaseInfo::GetValue(const std::string& /*code*/) {
    return {};
}

bool TIntfBaseInfo::SetValue(const std::string& /*code*/, const std::string& /*value*/) {
    return false;
}

std::string TIntfBaseInfo::GetGroupValue(const std::string& /*code*/, int32_t /*group*/) {
    return {};
}

bool TIntfBaseInfo::SetGroupValue(const std::string& /*code*/, int32_t /*group*/,
                                  const std::string& /*value*/) {
    return false;
}

double TIntfBaseInfo::GetFloat(const std::string& code) {
    return textToFloat(GetValue(code));
}

double TIntfBaseInfo::GetGroupFloat(const std::string& code, int32_t group) {
    return textToFloat(GetGroupValue(code, group));
}

void TIntfBaseInfo::RefreshBD() {}

void TIntfBaseInfo::RefreshCalcInfo() {}

void TIntfBaseInfo::RefreshRegionClass() {}

bool TIntfBaseInfo::CheckRequired(std::string& /*message*/, int32_t /*flagMask*/,
                                  bool /*showWindow*/) {
    return false;
}
