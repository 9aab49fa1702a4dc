#pragma once
// The change log's table, the same on both stores (names in lower case, which both fold to).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/ChangeLog.h"

namespace hostdetail {

// The log's table (its name unquoted) and its columns in the order the reads take them.
constexpr const char* kChangeLogTable = "changelog";
constexpr const char* kChangeLogColumns =
    "id, time, who, program, origin, action, itemid, groupno, code, name, contentbefore, "
    "contentafter, extbefore, extafter, digestbefore, sizebefore, digestafter, sizeafter, "
    "textafter";
// The columns a trigger fills, all but id.
constexpr const char* kChangeLogFilled =
    "time, who, program, origin, action, itemid, groupno, code, name, contentbefore, "
    "contentafter, extbefore, extafter, digestbefore, sizebefore, digestafter, sizeafter, "
    "textafter";

// The WHERE and ORDER BY of a read with the filter, with placeholders made by mark(n) for
// the values in the order of ChangeLogValues.
std::string ChangeLogWhere(const TChangeFilter& filter, std::string (*mark)(int));
std::vector<std::string> ChangeLogValues(const TChangeFilter& filter);

// An entry from a row of the read's columns: text(c) and number(c) give column c, the
// last column's text none when it is NULL.
TChangeEntry ChangeLogEntry(const std::function<std::string(int)>& text,
                            const std::function<int64_t(int)>& number,
                            std::optional<std::string> textAfter);

}  // namespace hostdetail
