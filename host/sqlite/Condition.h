#pragma once
// Condition texts of the callers (a WHERE clause, optionally followed by ORDER BY) in the
// form SQLite runs.
#include <string>

namespace hostdb {

struct Condition {
    std::string Where;    // empty: every row
    std::string OrderBy;  // without the keywords; empty: none
};

// Rewrites the standard substring(x from a for b) to substr(x, a, b) and splits off a
// trailing ORDER BY. Quoted texts are left as they are.
Condition ParseCondition(const std::string& text);

}  // namespace hostdb
