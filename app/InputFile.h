#pragma once
// The files a command reads as its input (a template, a JSON description, a compile
// description): regular files only, read whole up to a limit that fits their kind. A pipe,
// device or folder is refused before anything is read from it, so no command waits on one.
#include <cstdint>
#include <string>

namespace InputLimit {
constexpr std::uintmax_t Template = 64u << 20;     // an item template (.Data)
constexpr std::uintmax_t Description = 16u << 20;  // a JSON description of a new document
constexpr std::uintmax_t Rtf = 32u << 20;          // a compile description: RTF, .doc, .docx, .odt
constexpr std::uintmax_t Changes = 64u << 20;      // the changes of set --from (JSON or CSV)
constexpr std::uintmax_t Value = 16u << 20;        // one value of set, read from the standard input
}  // namespace InputLimit

// The bytes of the file. Throws ECommandError (HostExit::Source) naming what (e.g. "the
// template") and the file: missing, unreadable, not a regular file (saying what it is), or
// larger than limit.
std::string readInputFile(const std::string& path, std::uintmax_t limit, const std::string& what);

// What the file is when it is there but no regular file ("a folder", "a named pipe (FIFO)",
// "a character device", ...); empty for a regular file or none.
std::string nonRegularKind(const std::string& path);

// All of the standard input (a pipe, a file or a terminal), up to limit bytes. Throws
// ECommandError (HostExit::Source) naming what when it cannot be read or holds more.
std::string readStandardInput(std::uintmax_t limit, const std::string& what);
