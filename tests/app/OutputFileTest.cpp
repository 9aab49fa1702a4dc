// The output files of baseinfo-host as scripts meet them: an output never replaces what it was
// not asked to write (the document by any of its names, its log, its project group's document,
// a device, a fifo, a folder), a full disk or the file-size limit is told with exit 12, and what
// a killed run left is gone after the next run to that folder. The real binary, as a process.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/HostRun.h"

namespace fs = std::filesystem;
using namespace hostrun;

namespace {

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in a folder, but for the log and shared-memory files a reader of a document
// may make or leave.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const std::string tail = name.size() > 4 ? name.substr(name.size() - 4) : "";
        if (tail != "-wal" && tail != "-shm") names.insert(name);
    }
    return names;
}

// Runs the host in a folder, as a user in a shell there does.
Result runIn(const fs::path& folder, const std::vector<std::string>& args) {
    std::vector<std::string> words = {"-C", folder.string(), host().string()};
    words.insert(words.end(), args.begin(), args.end());
    return run("/usr/bin/env", words);
}

// Runs the host through bash, after the shell's own words (a limit, a redirection).
Result runInShell(const std::string& before, const std::vector<std::string>& args,
                  const std::string& after = "") {
    std::string line = before + " exec '" + host().string() + "'";
    for (const std::string& a : args) line += " '" + a + "'";
    return run("/bin/bash", {"-c", line + " " + after});
}

// Each output command with its document and its output file.
struct OutputCommand {
    const char* Name;
    std::vector<std::string> (*Args)(const std::string& document, const std::string& file);
};
const OutputCommand kOutputCommands[] = {
    {"export",
     [](const std::string& d, const std::string& f) -> std::vector<std::string> {
         return {"export", d, f};
     }},
    {"report",
     [](const std::string& d, const std::string& f) -> std::vector<std::string> {
         return {"report", d, f};
     }},
    {"template save",
     [](const std::string& d, const std::string& f) -> std::vector<std::string> {
         return {"template", "save", d, f};
     }},
    {"description get",
     [](const std::string& d, const std::string& f) -> std::vector<std::string> {
         return {"description", "get", d, f};
     }},
    {"render",
     [](const std::string& d, const std::string& f) -> std::vector<std::string> {
         return {"render", d, "2", f};
     }},
};

// A unit project with a compile description, so every output command has something to write.
class Document : public NewDocument {
public:
    Document() {
        EXPECT_EQ(create().exitCode, 0);
        const fs::path rtf = Dir / "in.rtf";
        std::ofstream(rtf, std::ios::binary) << "{\\rtf1\\ansi\\deff0 Words of <#BZDW#>.\\par}";
        const Result set = run(host(), {"description", "set", Path.string(), rtf.string()});
        EXPECT_EQ(set.exitCode, 0) << set.output;
        fs::remove(rtf);
    }
};

TEST(OutputFile, AnOutputNamedLikeTheDocumentIsRefusedAndTheDocumentStays) {
    Document doc;
    const std::string folder = doc.Dir.filename().string();
    fs::create_symlink("Made.db", doc.Dir / "link.db");
    fs::create_hard_link(doc.Path, doc.Dir / "hard.db");
    // The names of the document, each as a user may spell it in its folder.
    const std::string names[] = {"Made.db",     "./Made.db",      "../" + folder + "/Made.db",
                                 "link.db",     "hard.db",        "Made.db-wal",
                                 "Made.db-shm", "Made.db-journal"};
    const std::string before = bytesOf(doc.Path);
    const std::set<std::string> files = entries(doc.Dir);
    for (const OutputCommand& command : kOutputCommands) {
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(command.Name) + " " + name);
            const Result r = runIn(doc.Dir, command.Args("Made.db", name));
            EXPECT_EQ(r.exitCode, 9) << r.output;
            EXPECT_TRUE(r.has("cannot write " + name + ": it is the document")) << r.output;
            EXPECT_TRUE(bytesOf(doc.Path) == before) << "the document was replaced";
            EXPECT_TRUE(fs::is_symlink(doc.Dir / "link.db"));
            EXPECT_EQ(fs::hard_link_count(doc.Path), 2u);
            EXPECT_EQ(entries(doc.Dir), files) << "a file was left or made";
        }
    }
    // The document named through a link keeps its log files under its own name, and another
    // name of the file has log files of its own: none of them is an output.
    const std::pair<std::string, std::string> throughLinks[] = {
        {"link.db", "Made.db-wal"}, {"hard.db", "Made.db-journal"}, {"Made.db", "hard.db-shm"}};
    for (const OutputCommand& command : kOutputCommands) {
        for (const auto& [document, name] : throughLinks) {
            SCOPED_TRACE(std::string(command.Name) + " " + document + " " + name);
            const Result r = runIn(doc.Dir, command.Args(document, name));
            EXPECT_EQ(r.exitCode, 9) << r.output;
            EXPECT_TRUE(r.has("cannot write " + name + ": it is the ")) << r.output;
            EXPECT_EQ(entries(doc.Dir), files) << "a file was left or made";
        }
    }
    EXPECT_EQ(doc.get("BZDW"), "测试编制单位");
}

TEST(OutputFile, AnOutputNamedLikeTheProjectGroupsDocumentIsRefused) {
    const fs::path samples = binDir() / "Samples";
    ASSERT_TRUE(fs::exists(samples / "Sample.db")) << "the build makes the sample documents";
    NewDocument dir;
    for (const char* name : {"Sample.db", "SampleGroup.db"})
        ASSERT_EQ(
            run(host(), {"copy", (samples / name).string(), (dir.Dir / name).string()}).exitCode,
            0);
    const std::string group = bytesOf(dir.Dir / "SampleGroup.db");
    for (const OutputCommand& command : kOutputCommands) {
        SCOPED_TRACE(command.Name);
        const Result r = runIn(dir.Dir, command.Args("Sample.db", "SampleGroup.db"));
        EXPECT_EQ(r.exitCode, 9) << r.output;
        EXPECT_TRUE(r.has("it is the document's project group")) << r.output;
        EXPECT_TRUE(bytesOf(dir.Dir / "SampleGroup.db") == group);
    }
}

// A listening socket of that name, as a server leaves it.
void makeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    ::close(fd);
}

TEST(OutputFile, AnOutputThatIsNoFileIsRefusedAndStaysWhatItWas) {
    Document doc;
    const fs::path special = doc.Dir / "special";
    fs::create_directory(special);
    // Root makes a null device of its own: a run that replaced it must not take the system's.
    const fs::path device = ::geteuid() == 0 ? special / "null" : fs::path("/dev/null");
    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    ASSERT_EQ(::mkfifo((special / "fifo").c_str(), 0644), 0);
    makeSocket(special / "socket");
    fs::create_directory(special / "folder");
    struct Target {
        fs::path Path;
        const char* Kind;
        fs::file_type Type;
    };
    const Target targets[] = {{device, "a device", fs::file_type::character},
                              {special / "fifo", "a fifo", fs::file_type::fifo},
                              {special / "socket", "a socket", fs::file_type::socket},
                              {special / "folder", "a folder", fs::file_type::directory}};
    const std::set<std::string> files = entries(special);
    for (const OutputCommand& command : kOutputCommands) {
        for (const Target& t : targets) {
            SCOPED_TRACE(std::string(command.Name) + " " + t.Path.string());
            const Result r = run(host(), command.Args(doc.Path.string(), t.Path.string()));
            EXPECT_EQ(r.exitCode, 9) << r.output;
            EXPECT_TRUE(r.has("cannot write " + t.Path.string() + ": it is " + t.Kind)) << r.output;
            EXPECT_EQ(fs::symlink_status(t.Path).type(), t.Type) << "replaced";
            EXPECT_EQ(entries(special), files);
            EXPECT_TRUE(fs::is_empty(special / "folder"));
        }
    }
}

TEST(OutputFile, ALinkToAFileIsWrittenThroughAndStays) {
    Document doc;
    const fs::path links = doc.Dir / "links", files = doc.Dir / "files";
    fs::create_directory(links);
    fs::create_directory(files);
    for (const OutputCommand& command : kOutputCommands) {
        SCOPED_TRACE(command.Name);
        const std::string name = std::string(command.Name) + ".out";
        std::ofstream(files / name) << "earlier";
        fs::create_symlink("../files/" + name, links / name);
        const Result r = run(host(), command.Args(doc.Path.string(), (links / name).string()));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(fs::is_symlink(links / name)) << "the link was replaced";
        const std::string written = bytesOf(files / name);
        EXPECT_TRUE(written.size() > 20 && written != "earlier") << "not written through";
    }
    EXPECT_EQ(entries(links).size(), std::size(kOutputCommands)) << "a partial file stayed";
    EXPECT_EQ(entries(files).size(), std::size(kOutputCommands)) << "a partial file stayed";
}

// A 2 MB file system of its own (tmpfs), unmounted at the end.
class SmallDisk {
public:
    SmallDisk() {
        Path = fs::temp_directory_path() / ("app_disk_" + std::to_string(::getpid()));
        fs::create_directories(Path);
        if (::mount("tmpfs", Path.c_str(), "tmpfs", 0, "size=2m") != 0) Why = std::strerror(errno);
    }
    ~SmallDisk() {
        if (Why.empty()) ::umount2(Path.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
    // Fills the disk to its last block.
    void fill() {
        std::ofstream filler(Path / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) {
        }
    }
    fs::path Path;
    std::string Why;  // why it is not mounted
};

TEST(OutputFile, AFullDiskIsExit12AndKeepsTheOldFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a 2 MB tmpfs takes root";
    SmallDisk disk;
    if (!disk.Why.empty()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.Why;
    Document doc;
    ASSERT_EQ(run(host(), {"copy", doc.Path.string(), (disk.Path / "Full.db").string()}).exitCode,
              0);
    // An earlier output of each command, which stays as it was.
    for (const OutputCommand& command : kOutputCommands)
        std::ofstream(disk.Path / (std::string(command.Name) + ".out")) << "earlier";
    disk.fill();
    const std::set<std::string> files = entries(disk.Path);
    for (const OutputCommand& command : kOutputCommands) {
        SCOPED_TRACE(command.Name);
        const fs::path file = disk.Path / (std::string(command.Name) + ".out");
        const Result r = run(host(), command.Args(doc.Path.string(), file.string()));
        EXPECT_EQ(r.exitCode, 12) << r.output;
        EXPECT_TRUE(r.has("cannot write " + file.string() + ": the disk is full")) << r.output;
        EXPECT_TRUE(bytesOf(file) == "earlier") << "the earlier file was replaced";
        EXPECT_EQ(entries(disk.Path), files) << "a partial file stayed";
    }
    // A document on the full disk.
    const Result set = run(host(), {"set", (disk.Path / "Full.db").string(), "BZDW", "new"});
    EXPECT_EQ(set.exitCode, 12) << set.output;
    EXPECT_TRUE(set.has("the disk is full")) << set.output;
}

TEST(OutputFile, TheFileSizeLimitIsToldWithExit12) {
    Document doc;
    struct Case {
        std::vector<std::string> Args;
        std::string Message;
    };
    const std::string out = (doc.Dir / "out").string();
    // Outputs beyond 40 KB, and a new document; the document itself is read within the limit.
    const Case cases[] = {
        {{"report", doc.Path.string(), out}, "cannot write " + out + ": the file-size limit"},
        {{"render", doc.Path.string(), "2", out}, "cannot write " + out + ": the file-size limit"},
        {{"new", doc.Source.string(), (doc.Dir / "New.db").string()},
         "the disk is full or the file-size limit was reached"},
    };
    std::ofstream(out) << "earlier";
    const std::set<std::string> files = entries(doc.Dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args[0]);
        const Result r = runInShell("ulimit -f 40;", c.Args);
        EXPECT_EQ(r.exitCode, 12) << r.output;
        EXPECT_TRUE(r.has(c.Message)) << r.output;
        EXPECT_TRUE(bytesOf(out) == "earlier") << "the earlier file was replaced";
        EXPECT_EQ(entries(doc.Dir), files);
    }
}

// Runs the host with its standard output on a pipe whose reader is gone; gives what it
// wrote to stderr.
Result runIntoClosedPipe(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    ::close(out[0]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {out[1], err[0], err[1]}) ::close(fd);
        std::string path = host().string();
        std::vector<std::string> words = args;
        std::vector<char*> argv = {path.data()};
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    Result result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, n);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(OutputFile, TheStandardOutputsErrorsAreTold) {
    Document doc;
    const Result full = runInShell("", {"list", doc.Path.string()}, "> /dev/full");
    EXPECT_EQ(full.exitCode, 12) << full.output;
    EXPECT_TRUE(full.has("cannot write the standard output: No space left")) << full.output;
    const Result closed = runIntoClosedPipe({"list", doc.Path.string()});
    EXPECT_EQ(closed.exitCode, 9) << closed.output;
    EXPECT_TRUE(closed.has("cannot write the standard output: Broken pipe")) << closed.output;
}

TEST(OutputFile, WhatAKilledOutputLeftIsGoneAfterTheNextRun) {
    Document doc;
    const fs::path out = doc.Dir / "out";
    fs::create_directory(out);
    std::mt19937 random(std::random_device{}());
    for (const char* name : {"export", "report"}) {
        const fs::path file = out / (std::string(name) + ".file");
        const std::vector<std::string> args = {name, doc.Path.string(), file.string()};
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(run(host(), args).exitCode, 0);
        const auto whole = std::chrono::steady_clock::now() - start;
        const std::set<std::string> files = entries(out);
        int left = 0;
        for (int k = 0; k < 12; ++k) {
            const auto moment = whole * std::uniform_real_distribution<>(0.1, 1.0)(random);
            Running killed(host(), args);
            std::this_thread::sleep_for(moment);
            killed.kill(SIGKILL);
            killed.wait();
            left += entries(out) != files;
            const Result next = run(host(), args);
            EXPECT_EQ(next.exitCode, 0) << next.output;
            EXPECT_EQ(entries(out), files)
                << name << " killed after " << std::chrono::duration<double>(moment).count()
                << " s: something stayed after the next run";
        }
        EXPECT_GT(left, 0) << name << ": no kill came while it wrote";
    }
}

}  // namespace
