#pragma once
// A program run as a process, the way a script runs the host: its output thrown away, its
// input from a file when one is given. The exit code, or -1 when it did not exit.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace benchproc {

inline int RunProcess(const std::vector<std::string>& args, const std::string& input = "") {
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
        if (!input.empty() && freopen(input.c_str(), "r", stdin) == nullptr) _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace benchproc
