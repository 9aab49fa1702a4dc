#pragma once
// A new document is built under a name of its own beside its target and moved into place
// whole, so a build killed at any moment leaves no document or a complete one. The name
// keeps the target's up to its extension (the module takes the document's name from its
// file), then ".building-", the builder's process and a random tag.
#include <filesystem>
#include <string>
#include <vector>

#include "host/DocumentFiles.h"

// The file to build the target's document in.
std::filesystem::path BuildingFile(const std::filesystem::path& target);
// Removes what builds of the target that were killed left (their process is gone).
void RemoveDeadBuilds(const std::filesystem::path& target);
// The same for every target in the folder; the files removed.
std::vector<std::string> RemoveDeadBuildsIn(const std::filesystem::path& folder);
// Moves the finished file to the target; false, moving nothing, when a document appeared
// there meanwhile. Throws EHostError when the file system refuses.
bool MoveIntoPlace(const std::filesystem::path& built, const std::filesystem::path& target);
