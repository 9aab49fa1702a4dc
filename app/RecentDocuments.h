#pragma once
// The documents the window opened or made last. The program's own list is a file in the
// user's XDG state folder ($XDG_STATE_HOME/baseinfo-host/recent: one name a line, newest
// first); each document file is also added to the desktop's list of recently used files
// ($XDG_DATA_HOME/recently-used.xbel), which file managers and file dialogs show. Both files
// are replaced whole, never left half written.
#include <string>
#include <vector>

namespace recent {

// The most the program's list keeps.
constexpr size_t kCount = 8;

// The program's list, newest first. Before the list had a file of its own it was kept in the
// program's settings; that list is taken over once.
std::vector<std::string> Documents();

// name (a file's absolute path, or a server document's name) goes first in the program's
// list; a file is added to the desktop's list, or its entry there updated. A list that cannot
// be read or written stays as it is: remembering is no part of opening a document.
void Remember(const std::string& name);

// The two files, from the environment as the XDG base directories say.
std::string StateFile();
std::string DesktopFile();

// The desktop's list (XBEL) with the file at path added or its entry updated, at the time
// given (ISO 8601, UTC); false when the list given is not one (nothing should be written then).
bool AddToDesktopList(std::string& xbel, const std::string& path, const std::string& when);

}  // namespace recent
