/*
 * Turns a cell value into text: the owning form is converted to a view first, so both overloads
 * share one set of rules, and floating-point numbers go through numberText.
 */
#include "platform/CellText.h"

#include <cmath>
#include <cstdio>

namespace platform {

namespace {

std::string numberText(double d) {
    // NaN and the infinities give the same empty text as an empty cell.
    if (std::isnan(d) || std::isinf(d)) return {};
    char buf[64];
    const double a = std::fabs(d);
    // Plain decimals for ordinary magnitudes, as the general float-to-text form gives.
    if (a == 0 || (a >= 1e-5 && a < 1e15)) {
        std::snprintf(buf, sizeof buf, "%.15g", d);
        std::string t = buf;
        if (t.find('e') == std::string::npos) return t;
        // %g changes to an exponent below 1e-4, so 0.00001 arrives here as "1e-05". Fixed notation
        // gives "0.000010000000000", and dropping the trailing zeros leaves "0.00001".
        std::snprintf(buf, sizeof buf, "%.15f", d);
        t = buf;
        while (!t.empty() && t.back() == '0') t.pop_back();
        if (!t.empty() && t.back() == '.') t.pop_back();
        return t;
    }
    std::snprintf(buf, sizeof buf, "%.15G", d);
    return buf;
}

}  // namespace

std::string cellText(const TCellValue& v) {
    return std::visit([](const auto& x) { return cellText(TCellView(x)); }, v);
}

std::string cellText(const TCellView& v) {
    if (const auto* s = std::get_if<std::string_view>(&v)) return std::string(*s);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) return numberText(*d);
    return {};
}

}  // namespace platform
