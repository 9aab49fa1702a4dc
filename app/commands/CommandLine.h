#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "app/commands/Command.h"

// The command line of baseinfo-host over a table of commands: the usage text, each
// command's help, and a command line sorted into its command's arguments and run, every
// error answered with a message and an exit code.

// The usage text: every command of the table, the help calls and the exit codes.
std::string UsageText(const std::vector<TCommand>& commands);

// Runs one command line (without the program name); what it prints goes to out, messages
// to err.
int RunCommandLine(const std::vector<TCommand>& commands, const std::vector<std::string>& arguments,
                   std::ostream& out, std::ostream& err);
