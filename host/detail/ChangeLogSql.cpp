#include "host/detail/ChangeLogSql.h"

namespace hostdetail {

std::string ChangeLogWhere(const TChangeFilter& filter, std::string (*mark)(int)) {
    std::string where;
    int n = 0;
    const auto add = [&](const std::string& test) {
        where += (where.empty() ? " WHERE " : " AND ") + test + mark(++n);
    };
    if (filter.Number != 0) add("id = ");
    if (!filter.Code.empty()) add("code = ");
    if (!filter.Since.empty()) add("time >= ");
    return where + " ORDER BY id DESC";
}

std::vector<std::string> ChangeLogValues(const TChangeFilter& filter) {
    std::vector<std::string> values;
    if (filter.Number != 0) values.push_back(std::to_string(filter.Number));
    if (!filter.Code.empty()) values.push_back(filter.Code);
    if (!filter.Since.empty()) values.push_back(filter.Since);
    return values;
}

}  // namespace hostdetail
