#pragma once
// Permission bits stop a user but not root, and the tests run as root on CI. A check that
// needs them to bite runs here in a child process that, as root, first gives up root for the
// user and group "nobody" (65534); as a user it runs in a child all the same.
#include <functional>
#include <string>

namespace testsupport {

// The check's answer, given by the child. Throws std::runtime_error when the child cannot be
// made or give up root, or dies, so that a check that never ran does not pass.
bool AnswerAsUser(const std::function<bool()>& check);

// Lets "nobody" reach the folder (and its parents' mode is the caller's concern): a check
// as that user meets the permission under test, not a folder it cannot enter.
void OpenToOthers(const std::string& folder);

}  // namespace testsupport
