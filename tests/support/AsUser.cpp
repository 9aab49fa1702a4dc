/*
 * Runs a check in a child process under an ordinary user and prepares folders which that user can
 * enter. AnswerAsUser forks, the child gives up root through BecomeNobodyIfRoot, and the answer
 * comes back as its exit code. FolderNobodyReaches probes a folder the same way and copies it only
 * when the probe says no. The copies are kept in one map for the process, behind a lock.
 */
#include "tests/support/AsUser.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

constexpr int kNobody = 65534;

// The copies this process made, removed when it ends.
struct TCopies {
    std::mutex Lock;
    std::map<fs::path, fs::path> ByFolder;
    ~TCopies() {
        std::error_code ignored;
        // The parent of the copy is the folder mkdtemp made, so nothing is left behind. Errors are
        // dropped because a destructor must not throw.
        for (const auto& [folder, copy] : ByFolder) fs::remove_all(copy.parent_path(), ignored);
    }
};

TCopies& copies() {
    static TCopies instance;
    return instance;
}

// Whether "nobody" may list the folder and run what is in it, asked of a child that is it.
bool nobodyReaches(const fs::path& folder) {
    if (::geteuid() != 0) return true;
    return AnswerAsUser([&] { return ::access(folder.c_str(), R_OK | X_OK) == 0; });
}

}  // namespace

bool BecomeNobodyIfRoot() {
    if (::geteuid() != 0) return true;
    // The order matters: groups can be changed only while the process is still root, so setuid
    // comes last.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

bool AnswerAsUser(const std::function<bool()>& check) {
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot start the child for the check as a user");
    if (child == 0) {
        // _exit skips static destructors; a plain exit would run ~TCopies in the child and remove
        // copies the parent still uses.
        if (!BecomeNobodyIfRoot()) ::_exit(3);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    // Exit code 0 means yes and 1 means no; 3, from a child that stayed root, throws.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        throw std::runtime_error(
            "the check as a user did not run (the child could not give "
            "up root, or died)");
    return WEXITSTATUS(status) == 0;
}

void OpenToOthers(const std::string& folder) {
    ::chmod(folder.c_str(), 0755);
}

fs::path FolderNobodyReaches(const fs::path& folder) {
    if (nobodyReaches(folder)) return folder;
    TCopies& all = copies();
    std::lock_guard<std::mutex> lock(all.Lock);
    auto found = all.ByFolder.find(folder);
    if (found != all.ByFolder.end()) return found->second;
    // The temporary folder is the one every user reaches; mkdtemp makes it ours alone.
    std::string pattern = (fs::temp_directory_path() / "baseinfo-as-nobody.XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder for nobody's copy of " + folder.string());
    const fs::path base = pattern;
    const fs::path copy = base / folder.filename();
    fs::copy(folder, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // Whatever the umask of the build was, others may read the copy and run what runs.
    OpenToOthers(base.string());
    const auto readable = fs::perms::group_read | fs::perms::others_read;
    const auto runnable = fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(copy, readable | runnable, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(copy)) {
        // Setting permissions follows a link and could change a file outside the copy.
        if (entry.is_symlink()) continue;
        // Mode 0600 becomes 0644, while 0700 becomes 0755.
        const bool runs = entry.is_directory() ||
                          (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
        fs::permissions(entry.path(), runs ? readable | runnable : readable, fs::perm_options::add);
    }
    all.ByFolder.emplace(folder, copy);
    if (!nobodyReaches(copy))
        throw std::runtime_error("nobody cannot reach the copy " + copy.string() +
                                 " (is the temporary folder private?)");
    return copy;
}

}  // namespace testsupport
