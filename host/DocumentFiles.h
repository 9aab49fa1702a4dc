#pragma once
// A document a command makes is built under a name of its own beside its target and given the
// target's name only when whole. A copy's name is the target's with ".copy-" and the copying
// process's number; such a name never opens as a document, and what a killed copy left under
// it is removed by the next copy to the same target or by `baseinfo-host clean`.
#include <string>
#include <vector>

#include "host/HostApi.h"

// True for the name of a copy being made ("NAME.copy-<process>"), a file or a server document.
HOST_API bool IsCopyInProgressName(const std::string& name);
// The file a copy to the file target is made in by this process.
HOST_API std::string CopyInProgressName(const std::string& target);
// Whether the process has ended; one of another user that is still running has not.
HOST_API bool ProcessEnded(long pid);
// A document file with its log, shared-memory and journal files.
HOST_API void RemoveDocumentFiles(const std::string& path);
// The file whose log, shared-memory or journal file the name would be ("X" of "X-wal"), when
// such a file exists, else "". SQLite removes or replays what it finds under those names, so
// nothing else may be written there.
HOST_API std::string SideFileOwner(const std::string& name);
// Gives the closed, complete document file built the name target. A log, shared-memory or
// journal file left beside a target that is not there belongs to a document that is gone and
// would be replayed into this one: it is removed first. False, moving nothing, when a file is
// at target; throws EHostError when the file system refuses. The new name is on disk when
// this returns.
HOST_API bool PlaceDocumentFile(const std::string& built, const std::string& target);
// Removes what killed copies to target left (files whose process ended; on a server the
// temporary documents no session works on) and gives the names removed.
HOST_API std::vector<std::string> RemoveDeadCopies(const std::string& target);
// The same for every target in a folder, or in the database of a server name (with or without
// "document="; with one, for that document only).
HOST_API std::vector<std::string> RemoveDeadCopiesIn(const std::string& folderOrServer);
