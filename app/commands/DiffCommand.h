#pragma once
#include <string>
#include <vector>

#include "app/commands/Command.h"

// "diff": two documents compared item by item, in any stores.
TCommand DiffCommand();

// A line of a text diff: ' ' in both, '-' only in the first, '+' only in the second.
struct TDiffLine {
    char Op;
    std::string Text;
};
// The lines of two texts that differ, as the shortest edit gives them; the common lines are
// left out.
std::vector<TDiffLine> diffLines(const std::string& first, const std::string& second);
