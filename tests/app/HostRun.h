#pragma once
// Runs the built baseinfo-host as a user runs it: without a shell, collecting what it writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/AsUser.h"

namespace hostrun {

inline std::filesystem::path binDir() {
    const char* dir = std::getenv("BASEINFO_BIN_DIR");
    return dir && *dir ? dir : BASEINFO_BIN_DIR_DEFAULT;
}

inline std::filesystem::path host() {
    return binDir() / "baseinfo-host";
}

struct Result {
    int exitCode = -1;   // -1: killed by a signal
    std::string output;  // stdout and stderr together
    bool has(const std::string& text) const { return output.find(text) != std::string::npos; }
    // What the program printed first: a value, or a message.
    std::string firstLine() const { return output.substr(0, output.find('\n')); }
};

// A program started in the background; its output goes to a pipe read by wait().
class Running {
public:
    // asReader: as a user who may not write other users' files (root runs it as "nobody",
    // from a copy of its folder when nobody cannot reach the build).
    Running(const std::filesystem::path& given, const std::vector<std::string>& args,
            bool asReader = false) {
        const std::filesystem::path program =
            asReader ? testsupport::FolderNobodyReaches(given.parent_path()) / given.filename()
                     : given;
        int fds[2];
        if (pipe(fds) != 0) return;
        Pid = fork();
        if (Pid == 0) {
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[0]);
            close(fds[1]);
            if (asReader && !testsupport::BecomeNobodyIfRoot()) _exit(126);
            std::vector<char*> argv;
            std::string path = program.string();
            argv.push_back(path.data());
            std::vector<std::string> copies = args;
            for (std::string& a : copies) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        Out = fds[0];
    }
    ~Running() {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            wait();
        }
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    pid_t pid() const { return Pid; }
    void kill(int signal) const {
        if (Pid > 0) ::kill(Pid, signal);
    }
    Result wait() {
        Result result;
        if (Pid <= 0) return result;
        char buffer[4096];
        ssize_t n;
        while ((n = read(Out, buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
        close(Out);
        int status = 0;
        waitpid(Pid, &status, 0);
        Pid = 0;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

private:
    pid_t Pid = -1;
    int Out = -1;
};

inline Result run(const std::filesystem::path& program, const std::vector<std::string>& args,
                  bool asReader = false) {
    return Running(program, args, asReader).wait();
}

// A description of a small unit project; extra items are added as given.
inline std::string unitSource(const std::string& extraItems = "") {
    return R"({
      "wizard": {"1": "测试单位工程", "2": "T-001", "13": "标底", "14": "二类地区",
                 "15": "公路", "17": "公路工程", "10": "2024-05-06"},
      "items": [{"code": "BZDW", "value": "测试编制单位"},
                {"code": "JZMJ", "value": "3"})" +
           extraItems + R"(],
      "bill": [{"code": "100", "name": "第100章", "children": [
                 {"kind": 2, "code": "101-1", "name": "保险费", "unit": "总额",
                  "quantity": 1, "total": 1000}]}]
    })";
}

// A folder with a description and the document made from it.
class NewDocument {
public:
    explicit NewDocument(const std::string& source = unitSource()) {
        Dir = std::filesystem::temp_directory_path() /
              ("app_new_" + std::to_string(getpid()) + "_" + std::to_string(Counter++));
        std::filesystem::create_directories(Dir);
        Source = Dir / "source.json";
        std::ofstream(Source, std::ios::binary) << source;
        Path = Dir / "Made.db";
    }
    ~NewDocument() { std::filesystem::remove_all(Dir); }
    Result create() { return run(host(), {"new", Source.string(), Path.string()}); }
    std::string get(const std::string& code, const std::string& group = "") {
        std::vector<std::string> args = {"get", Path.string(), code};
        if (!group.empty()) args.push_back(group);
        Result r = run(host(), args);
        EXPECT_EQ(r.exitCode, 0) << code << ": " << r.output;
        return r.output.substr(0, r.output.find('\n'));
    }
    std::filesystem::path Dir, Source, Path;
    static inline int Counter = 0;
};

}  // namespace hostrun
