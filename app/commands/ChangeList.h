#pragma once
// The changes of `set DOCUMENT --from FILE`: what `list --json` or `list --csv` writes, read
// back. An item is named by its code and, where given, its group; its new content is
// "content". Other fields (name, kind, entries, ...) are the list's and are not read.
#include <optional>
#include <string>
#include <vector>

struct TItemChange {
    std::string Code;
    std::optional<int> Group;
    std::string Content;
    std::string Where;  // where the file gives it ("line 3", "item 2"), for messages
};

// The changes in text, JSON when its first character that is not blank is "{" or "[", else
// CSV with a header line naming the columns ("group", "code", "content"; "code" and "content"
// needed). name names the file in messages. Throws ECommandError (HostExit::Source) for a text
// that is neither, with where it fails.
std::vector<TItemChange> readChanges(const std::string& text, const std::string& name);
