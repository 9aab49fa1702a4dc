#pragma once
#include <ostream>
#include <string>
#include <vector>

// Exit codes of baseinfo-host.
namespace HostExit {
constexpr int Ok = 0;
constexpr int Usage = 1;       // wrong usage: unknown command, missing or bad argument
constexpr int Plugin = 2;      // plug-in missing or unusable
constexpr int Document = 3;    // document missing, unreadable, or (new) already there
constexpr int Failure = 4;     // any other error
constexpr int NoItem = 5;      // no item with that code (and group)
constexpr int Source = 6;      // input file (description, template, RTF) missing or invalid
constexpr int Incomplete = 7;  // check: required items are missing
constexpr int Held = 8;        // another program's window holds the document
constexpr int Output = 9;      // the output file cannot be written
constexpr int ReadOnly = 10;   // the document cannot be written here: a read-only server or role
constexpr int Refused = 11;    // the value was refused (not valid UTF-8, or the item's own check)
constexpr int NoSpace = 12;    // the disk is full or the file-size limit was reached
constexpr int Busy = 13;       // a wait for another program's lock or statement ran out
}  // namespace HostExit

// Runs one command line of baseinfo-host (without the program name); what it prints
// goes to out, messages to err. Every command catches its errors and answers with a
// message and an exit code.
int RunHost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage text.
const char* HostUsage();

struct TCommand;
// The commands, in the order the usage text lists them (the manual page and the shell's
// completion are made from it).
const std::vector<TCommand>& HostCommandTable();
