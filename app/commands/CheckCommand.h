#pragma once
#include <string>

#include "app/commands/Command.h"

// "check": the required-item check of the window.
TCommand CheckCommand();

// The mask the window's check uses: the compile status with bit 4, or 4 alone.
int statusMask(THostSession& session);
// The report of the check with line feeds for a terminal.
std::string withLineFeeds(const std::string& text);
