#include "tests/support/AsUser.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

bool AnswerAsUser(const std::function<bool()>& check) {
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot start the child for the check as a user");
    if (child == 0) {
        constexpr int kNobody = 65534;
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(3);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        throw std::runtime_error(
            "the check as a user did not run (the child could not give "
            "up root, or died)");
    return WEXITSTATUS(status) == 0;
}

void OpenToOthers(const std::string& folder) {
    ::chmod(folder.c_str(), 0755);
}

}  // namespace testsupport
