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

TChangeEntry ChangeLogEntry(const std::function<std::string(int)>& text,
                            const std::function<int64_t(int)>& number,
                            std::optional<std::string> textAfter) {
    TChangeEntry e;
    e.Number = number(0);
    e.Time = text(1);
    e.Who = text(2);
    e.Program = text(3);
    e.Origin = text(4);
    e.Action = text(5);
    e.ItemId = text(6);
    e.Group = static_cast<int32_t>(number(7));
    e.Code = text(8);
    e.Name = text(9);
    e.ContentBefore = text(10);
    e.ContentAfter = text(11);
    e.ExtBefore = text(12);
    e.ExtAfter = text(13);
    e.DigestBefore = text(14);
    e.SizeBefore = number(15);
    e.DigestAfter = text(16);
    e.SizeAfter = number(17);
    e.TextAfter = std::move(textAfter);
    return e;
}

}  // namespace hostdetail
