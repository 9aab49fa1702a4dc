#pragma once
#include <optional>
#include <string>

#include "app/commands/Command.h"

// "set": an item's content changed and saved, as the window would take it.
TCommand SetCommand();

// What set does, for a change another command makes by set's rules (a restore from the
// history), logged as origin. Prints "CODE = VALUE"; an exit code.
int setItem(Context& c, const std::string& document, const std::string& code,
            const std::string& value, std::optional<int> group, const std::string& origin);
