// Runs the built baseinfo-host as a user would and checks its answers and exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/IoModule.h"

namespace fs = std::filesystem;

namespace {

fs::path binDir() {
    const char* dir = std::getenv("BASEINFO_BIN_DIR");
    return dir && *dir ? dir : BASEINFO_BIN_DIR_DEFAULT;
}

struct Result {
    int exitCode = -1;   // -1: killed by a signal
    std::string output;  // stdout and stderr together
    bool has(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// Starts the program without a shell and collects what it writes.
Result run(const fs::path& program, const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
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
    Result result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A folder holding a copy of the host and the libraries it links, with a chosen
// plug-in (or none) as libBaseInfo.so.
class Installation {
public:
    explicit Installation(const fs::path& plugin = {}) {
        Dir = fs::temp_directory_path() /
              ("app_test_" + std::to_string(getpid()) + "_" + std::to_string(Counter++));
        fs::create_directories(Dir);
        fs::copy_file(binDir() / "baseinfo-host", Host());
        for (const auto& entry : fs::directory_iterator(binDir())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".so") == std::string::npos || name == "libBaseInfo.so") continue;
            fs::create_symlink(entry.path(), Dir / name);
        }
        if (!plugin.empty()) fs::copy_file(plugin, Dir / "libBaseInfo.so");
    }
    ~Installation() { fs::remove_all(Dir); }
    fs::path Host() const { return Dir / "baseinfo-host"; }
    fs::path Dir;
    static inline int Counter = 0;
};

fs::path fakePlugin(const std::string& name) {
    return fs::path(FAKE_PLUGIN_DIR) / ("lib" + name + ".so");
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A valid, empty document in its own folder.
class Document {
public:
    Document() {
        Dir = fs::temp_directory_path() /
              ("app_doc_" + std::to_string(getpid()) + "_" + std::to_string(Counter++));
        fs::create_directories(Dir);
        Path = Dir / "Project.db";
        TIoModule::OpenDocument(Path.string(), true);
    }
    ~Document() { fs::remove_all(Dir); }
    fs::path Dir, Path;
    static inline int Counter = 0;
};

}  // namespace

TEST(HostCommands, InfoPrintsTheDescriptor) {
    Result r = run(binDir() / "baseinfo-host", {"info"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.has("id: 110\n")) << r.output;
    EXPECT_TRUE(r.has("display name: 工程信息模块\n")) << r.output;
    EXPECT_TRUE(r.has("entry name: GetInstMod\n")) << r.output;
}

TEST(HostCommands, UsageAndWrongArguments) {
    const fs::path host = binDir() / "baseinfo-host";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* text;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: baseinfo-host"},
        {{"-h"}, 0, "open DOCUMENT"},
        {{}, 1, "Usage: baseinfo-host"},
        {{"frobnicate"}, 1, "unknown command: frobnicate"},
        {{"open"}, 1, "wrong arguments for open"},
        {{"info", "extra"}, 1, "wrong arguments for info"},
    };
    for (const Case& c : cases) {
        Result r = run(host, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_TRUE(r.has(c.text)) << r.output;
    }
}

TEST(HostCommands, OpenRunsTheModuleOnADocument) {
    Document doc;
    Result r = run(binDir() / "baseinfo-host", {"open", doc.Path.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.has("document: " + doc.Path.string())) << r.output;
    EXPECT_TRUE(r.has("InitModule: true")) << r.output;
    EXPECT_TRUE(r.has("OpenModule: ")) << r.output;
    EXPECT_TRUE(r.has("CloseModule: true")) << r.output;
}

TEST(HostCommands, MissingPluginIsReportedByPath) {
    Installation install;
    Document doc;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info"}, {"open", doc.Path.string()}}) {
        Result r = run(install.Host(), args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_TRUE(r.has("plug-in not found: " + (install.Dir / "libBaseInfo.so").string()))
            << r.output;
    }
}

TEST(HostCommands, PluginThatDoesNotFitIsRefusedBeforeItsEntryRuns) {
    struct Case {
        const char* plugin;
        const char* text;
    };
    const Case cases[] = {
        {"fake_no_entry", "lacks the export \"GetInstMod\""},
        {"fake_no_version", "lacks the export \"BaseInfoInterfaceVersion\""},
        {"fake_bad_entry_name", "lacks the export \"CreateSomething\""},
        {"fake_other_version", "was built for interface version"},
    };
    Document doc;
    for (const Case& c : cases) {
        Installation install(fakePlugin(c.plugin));
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"info"}, {"open", doc.Path.string()}}) {
            Result r = run(install.Host(), args);
            // The fakes' entry aborts: a signal here means the host called it.
            EXPECT_EQ(r.exitCode, 2) << c.plugin << ": " << r.output;
            EXPECT_TRUE(r.has(c.text)) << c.plugin << ": " << r.output;
        }
    }
}

TEST(HostCommands, UnusableDocumentsAreReportedAndLeftAlone) {
    const fs::path host = binDir() / "baseinfo-host";
    Document folder;  // a folder for the bad files

    Result missing = run(host, {"open", (folder.Dir / "None.db").string()});
    EXPECT_EQ(missing.exitCode, 3) << missing.output;
    EXPECT_TRUE(missing.has("document not found: ")) << missing.output;
    EXPECT_FALSE(fs::exists(folder.Dir / "None.db")) << "opening never creates a document";

    Result directory = run(host, {"open", folder.Dir.string()});
    EXPECT_EQ(directory.exitCode, 3) << directory.output;

    const fs::path corrupt = folder.Dir / "Corrupt.db";
    const std::string garbage = "this is not a document\x01\x02\x03" + std::string(600, 'x');
    std::ofstream(corrupt, std::ios::binary) << garbage;
    Result bad = run(host, {"open", corrupt.string()});
    EXPECT_EQ(bad.exitCode, 3) << bad.output;
    EXPECT_TRUE(bad.has("cannot open document " + corrupt.string())) << bad.output;
    EXPECT_EQ(readFile(corrupt), garbage);

    if (geteuid() != 0) {  // root reads any file
        const fs::path locked = folder.Dir / "Locked.db";
        fs::copy_file(folder.Path, locked);
        fs::permissions(locked, fs::perms::none);
        Result unreadable = run(host, {"open", locked.string()});
        EXPECT_EQ(unreadable.exitCode, 3) << unreadable.output;
        fs::permissions(locked, fs::perms::owner_all);
    }
}
