/*
 * Names, recognises, removes and puts in place the files of documents being built, with the log,
 * shared-memory and journal files that share their name. A copy is made under CopyInProgressName
 * and then renamed by PlaceDocumentFile, which must get a closed file. The process number inside
 * the temporary name is what later lets RemoveDeadCopies tell a running copy from a dead one:
 * ParseCopyFile reads it back and ProcessEnded asks the system. Server names go to the hostpg
 * functions instead.
 */
#include "host/DocumentFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "host/HostError.h"
#include "host/postgres/BulkLoad.h"
#include "host/postgres/DocumentName.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCopyMark = ".copy-";
constexpr const char* kFileSuffixes[] = {"", "-wal", "-shm", "-journal"};

// A file a copy in progress makes: its document's name, the copying process and the suffix
// of the document's own log files ("" for the document).
struct CopyFile {
    std::string Document;  // the temporary document's file name
    std::string Target;    // the target's file name
    long Pid = 0;
};

// Splits a name from its last mark: "a.db.copy-123-wal" gives Document "a.db.copy-123", Target
// "a.db" and Pid 123. A name with nothing before the mark, or with other text after the digits, is
// refused.
bool ParseCopyFile(const std::string& fileName, CopyFile& found) {
    const size_t mark = fileName.rfind(kCopyMark);
    if (mark == std::string::npos || mark == 0) return false;
    const size_t digits = mark + std::strlen(kCopyMark);
    size_t end = digits;
    while (end < fileName.size() && std::isdigit(static_cast<unsigned char>(fileName[end]))) ++end;
    // At most nine digits, so std::stol below cannot overflow and throw.
    if (end == digits || end - digits > 9) return false;
    const std::string suffix = fileName.substr(end);
    bool known = false;
    for (const char* s : kFileSuffixes) known = known || suffix == s;
    if (!known) return false;
    found.Document = fileName.substr(0, end);
    found.Target = fileName.substr(0, mark);
    found.Pid = std::stol(fileName.substr(digits, end - digits));
    // Zero is refused because kill with process 0 addresses the caller's own group and would not
    // tell about a copy.
    return found.Pid > 0;
}

// The dead copies' files in folder, of the target's file name (every target when empty).
std::vector<std::string> RemoveDeadCopyFiles(const fs::path& folder, const std::string& target) {
    // A set, since one dead copy can show up as several files; a log left without its document
    // still leads to its name. Removal waits until the folder has been read through.
    std::set<std::string> dead;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder.empty() ? "." : folder, ec)) {
        CopyFile found;
        if (!ParseCopyFile(entry.path().filename().string(), found)) continue;
        if (!target.empty() && found.Target != target) continue;
        if (ProcessEnded(found.Pid)) dead.insert((folder / found.Document).string());
    }
    std::vector<std::string> removed;
    for (const std::string& document : dead) {
        // fs::remove is false for a file that is not there or cannot be removed, so the result
        // lists just what went.
        for (const char* suffix : kFileSuffixes)
            if (fs::remove(document + suffix, ec)) removed.push_back(document + suffix);
    }
    return removed;
}

}  // namespace

bool IsCopyInProgressName(const std::string& name) {
    const std::string own =
        hostpg::IsServerName(name) ? hostpg::DocumentOf(name) : fs::path(name).filename().string();
    CopyFile found;
    // The second test refuses side files: "a.db.copy-12-wal" parses, but its Document is
    // "a.db.copy-12".
    return ParseCopyFile(own, found) && found.Document == own;
}

std::string CopyInProgressName(const std::string& target) {
    // The target's folder stays in the name, so the later rename does not cross file systems.
    return target + kCopyMark + std::to_string(::getpid());
}

bool ProcessEnded(long pid) {
    // Signal 0 only checks for existence. EPERM means the process runs under another user, so
    // ESRCH alone counts as ended; a number in use again by another process keeps the files.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void RemoveDocumentFiles(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : kFileSuffixes) fs::remove(path + suffix, ec);
}

std::string SideFileOwner(const std::string& name) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string end = suffix;
        // compare is non-zero on a mismatch. A name that is only the suffix has no owner.
        if (name.size() <= end.size() || name.compare(name.size() - end.size(), end.size(), end))
            continue;
        const std::string owner = name.substr(0, name.size() - end.size());
        struct stat info {};
        if (::stat(owner.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return owner;
    }
    return "";
}

bool PlaceDocumentFile(const std::string& built, const std::string& target) {
    std::error_code ec;
    if (const std::string owner = SideFileOwner(target); !owner.empty())
        throw EHostError("cannot create document \"" + target + "\": the name is that of " + owner +
                         "'s log, shared-memory or journal file, which opening " + owner +
                         " would remove or replay");
    // The built file must be whole by itself: a log of its own would stay behind.
    if (fs::file_size(built + "-wal", ec) > 0 && !ec)
        throw EHostError("cannot create document \"" + target +
                         "\": the new document's log was not written back into it");
    // exists follows links, so a dangling link looks absent; the second test keeps the files
    // beside it untouched.
    if (!fs::exists(target, ec) && !fs::is_symlink(target, ec))
        for (const char* suffix : kFileSuffixes)
            if (*suffix) fs::remove(target + suffix, ec);
    // The no-replace flag makes the check and the move one step, so a file that appears at target
    // meanwhile is not overwritten.
    if (::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        int error = errno;
        // A file system without the no-replace rename: a hard link refuses a target too.
        if (error == EINVAL || error == ENOSYS) {
            // For a moment the file has both names; the built one goes only once the link exists.
            error = ::link(built.c_str(), target.c_str()) == 0 ? 0 : errno;
            if (error == 0) ::unlink(built.c_str());
        }
        if (error == EEXIST) return false;
        if (error != 0)
            throw EHostError("cannot create document \"" + target + "\": " + std::strerror(error));
    }
    for (const char* suffix : kFileSuffixes)
        if (*suffix) fs::remove(built + suffix, ec);
    // A rename is an entry in the folder, so the folder is what gets synced.
    std::string folder = fs::path(target).parent_path().string();
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

std::vector<std::string> RemoveDeadCopies(const std::string& target) {
    if (hostpg::IsServerName(target)) return hostpg::DropDeadCopies(target);
    const fs::path path(target);
    return RemoveDeadCopyFiles(path.parent_path(), path.filename().string());
}

std::vector<std::string> RemoveDeadCopiesIn(const std::string& folderOrServer) {
    if (hostpg::IsServerName(folderOrServer)) return hostpg::DropDeadCopies(folderOrServer);
    // The empty target matches the copies of every document in the folder.
    return RemoveDeadCopyFiles(folderOrServer, "");
}
