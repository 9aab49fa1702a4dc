#pragma once
#include <string>
#include <vector>

#include "app/commands/Command.h"
#include "host/ChangeLog.h"

// "history": the document's logged changes, newest first; "history restore": an earlier
// value of an item put back, as set puts one.
TCommand HistoryCommand();
TCommand HistoryRestoreCommand();

// What an item held at one point of its log: its content and its description's digest and
// size.
struct TItemVersion {
    std::string Content;
    std::string Digest;
    int64_t Size = 0;
};
// The version the item held at a time (an entry's own time or later, before the next
// change), from its entries newest first; false, with why, when the log cannot tell it.
bool versionAtTime(const std::vector<TChangeEntry>& entries, const std::string& time,
                   TItemVersion& version, std::string& why);
// A time as the commands take it (2027-01-04, 2027-01-04T03:25, 2027-01-04 03:25:01.5Z) in
// the log's form, a prefix that orders as the times do; empty for a text that is no time.
std::string logTime(const std::string& text);
