#pragma once
// Permission bits stop a user but not root, and the tests run as root on CI. A check that
// needs them to bite runs here in a child process that, as root, first gives up root for the
// user and group "nobody" (65534); as a user it runs in a child all the same.
#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

// The check's answer, given by the child. Throws std::runtime_error when the child cannot be
// made or give up root, or dies, so that a check that never ran does not pass.
bool AnswerAsUser(const std::function<bool()>& check);

// In a child process: as root, becomes "nobody" (no supplementary groups either); as a user,
// stays that user. False when root could not be given up.
bool BecomeNobodyIfRoot();

// Lets "nobody" reach the folder (and its parents' mode is the caller's concern): a check
// as that user meets the permission under test, not a folder it cannot enter.
void OpenToOthers(const std::string& folder);

// A folder holding what `program`'s folder holds (the program, the libraries and plug-ins it
// loads beside it, the installation it reads there) that "nobody" can enter: the folder
// itself when it can already, else a copy made once per test process in the temporary
// folder and removed when the process ends. A checkout may sit in a private home folder.
std::filesystem::path FolderNobodyReaches(const std::filesystem::path& folder);

}  // namespace testsupport
