#pragma once
// Condition texts of the callers (a WHERE clause, optionally followed by ORDER BY) for
// the server. The server has no authorizer, so a condition is read word by word and
// allowed only when every name in it is a column of the table, a keyword of plain
// comparisons or one of a few functions without side effects: it can only read the row.
#include <string>
#include <vector>

namespace hostpg {

struct Condition {
    bool Accepted = false;
    std::string Problem;  // why not, when refused
    std::string Where;    // empty: every row
    std::string OrderBy;  // without the keywords; empty: none
};

// columns: the table's column names in lower case.
Condition CheckCondition(const std::string& text, const std::vector<std::string>& columns);

}  // namespace hostpg
