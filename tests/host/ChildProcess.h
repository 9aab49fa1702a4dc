#pragma once
// Another program for tests of several programs on one document: a forked child process.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace hosttest {

// Runs work in a child process; its exit status is work's result (0 good, 2 an exception).
inline pid_t Spawn(const std::function<int()>& work) {
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 1;
        try {
            code = work();
        } catch (...) {
            code = 2;
        }
        _exit(code);
    }
    return pid;
}

// Waits for the child; its exit status, -1 when it did not exit by itself.
inline int ExitOf(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace hosttest
