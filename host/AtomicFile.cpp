/*
 * Replaces a file in one step by writing its content in a private folder beside it and renaming it
 * into place. Create settles the real target and makes the folder, Write fills the partial file,
 * and Commit flushes and renames it; each needs the one before to have succeeded. The destructor
 * removes the folder on success and failure alike. Folders left by killed processes are recognised
 * by the process number in their names and removed by the next Create with the same tag. The
 * remaining functions tell whether a failed write ran out of room.
 */
#include "host/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/DocumentFiles.h"

namespace fs = std::filesystem;

namespace {

// Per thread, so writes running in parallel don't overwrite each other's result.
thread_local int lastWriteErrno = 0;

// "book.xls" gives ".", "/book.xls" gives "/" and "/a/book.xls" gives "/a".
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a fifo";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. After false,
// errno is still the one write set.
bool writeAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Failures are ignored: by now the rename has happened and the target is already the new file.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// "<tag>-<process>-XXXXXX" of a process that is gone: what a killed run left.
bool isDeadPartial(const std::string& name, const std::string& tag) {
    const std::string prefix = tag + "-";
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = name.substr(prefix.size());
    const size_t dash = rest.find('-');
    // The 7 is the dash plus mkdtemp's six characters: "4711-a1B2c3" has its dash at 4 and a size
    // of 11.
    if (dash == 0 || dash == std::string::npos || rest.size() != dash + 7) return false;
    if (rest.find_first_not_of("0123456789") != dash) return false;
    const long pid = std::strtol(rest.c_str(), nullptr, 10);
    // Our own number is left out because another TAtomicFile in this process may still be using
    // that folder.
    return pid > 0 && pid != ::getpid() && ProcessEnded(pid);
}

}  // namespace

std::vector<std::string> RemoveDeadPartials(const std::string& folder, const std::string& tag) {
    std::vector<std::string> removed;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return removed;
    // Names are collected first, so nothing is deleted while readdir is still walking the folder.
    std::vector<std::string> dead;
    while (const dirent* entry = ::readdir(dir))
        if (isDeadPartial(entry->d_name, tag)) dead.push_back(folder + "/" + entry->d_name);
    ::closedir(dir);
    for (const std::string& path : dead) {
        struct stat st;
        // On an error remove_all returns the largest possible count, so a count above zero proves
        // nothing unless ec is clear too.
        std::error_code ec;
        // Only our own folders; a link of that name stays, and so does what it names.
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            fs::remove_all(path, ec) > 0 && !ec)
            removed.push_back(path);
    }
    return removed;
}

TAtomicFile::TAtomicFile(std::string target, std::string tag)
    : Target(std::move(target)), Tag(std::move(tag)) {}

TAtomicFile::~TAtomicFile() {
    // Folder is set only once mkdtemp has succeeded, so a failed Create leaves nothing to remove.
    if (Folder.empty()) return;
    std::error_code ec;
    fs::remove_all(Folder, ec);
}

bool TAtomicFile::fail(const std::string& reason, int error) {
    FailReason = reason;
    FailErrno = error;
    return false;
}

bool TAtomicFile::Create() {
    if (Target.empty() || Target.back() == '/') return fail("no file name", EINVAL);
    struct stat st;
    if (::lstat(Target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link is written through: the file it names is replaced, in its own folder, and
        // the link stays.
        std::error_code ec;
        const fs::path named = fs::canonical(Target, ec);
        if (!ec) Target = named.string();
    }
    if (::stat(Target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail("cannot write " + Target + ": it is " + kindOf(st.st_mode) + ", not a file",
                    S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    const std::string folder = folderOf(Target);
    RemoveDeadPartials(folder, Tag);
    // The process number written here is what isDeadPartial reads back; changing this pattern
    // means changing that check.
    std::string made = folder + "/" + Tag + "-" + std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(made.data()))
        return fail("cannot create a file in " + folder + ": " + std::strerror(errno), errno);
    Folder = made;
    PartialPath = Folder + "/" + Target.substr(Target.find_last_of('/') + 1);
    return true;
}

bool TAtomicFile::Write(std::span<const std::span<const std::uint8_t>> parts) {
    const int fd = ::open(PartialPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail("cannot write " + Target + ": " + std::strerror(errno), errno);
    for (const auto& part : parts) {
        if (!writeAll(fd, part.data(), part.size())) {
            // Saved first, because close may change errno.
            const int error = errno;
            ::close(fd);
            return fail("cannot write " + Target + ": " + std::strerror(error), error);
        }
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0)
        return fail("cannot write " + Target + ": " + std::strerror(errno), errno);
    return true;
}

bool TAtomicFile::Commit() {
    struct stat st;
    // The content may also come from a writer that was given Partial(), so its presence is checked
    // here instead of relying on Write.
    if (PartialPath.empty() || ::lstat(PartialPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail("nothing was written to " + Target, ENOENT);
    // A full disk may show only when the data reaches it.
    const int fd = ::open(PartialPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("cannot write " + Target + ": " + std::strerror(errno), errno);
    // The flush must come before the rename; otherwise a crash could leave the target's name on
    // incomplete data.
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (synced != 0) return fail("cannot write " + Target + ": " + std::strerror(synced), synced);
    // Made meanwhile in the target's place: still never replaced.
    if (::stat(Target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail("cannot write " + Target + ": it is " + kindOf(st.st_mode) + ", not a file",
                    S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (::rename(PartialPath.c_str(), Target.c_str()) != 0)
        return fail("cannot write " + Target + ": " + std::strerror(errno), errno);
    syncFolder(folderOf(Target));
    return true;
}

bool WriteFileAtomically(const std::string& path,
                         std::span<const std::span<const std::uint8_t>> parts,
                         const std::string& tag, std::string& error) {
    TAtomicFile file(path, tag);
    const bool written = file.Create() && file.Write(parts) && file.Commit();
    // Stored on success too: FailErrno is then still 0, which clears an earlier failure.
    lastWriteErrno = file.Errno();
    if (!written) error = file.Reason();
    return written;
}

int LastAtomicWriteErrno() {
    return lastWriteErrno;
}

bool IsNoRoomErrno(int error) {
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

// 0 also covers questions that can't be answered, such as a failed fstat or a descriptor that is a
// pipe.
int NoRoomErrno(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return 0;
    struct rlimit limit;
    if (S_ISREG(st.st_mode) && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
        limit.rlim_cur != RLIM_INFINITY && static_cast<rlim_t>(st.st_size) >= limit.rlim_cur)
        return EFBIG;
    struct statvfs fs;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return 0;
    if (::fstatvfs(fd, &fs) != 0) return 0;
    // Root may fill the blocks kept back for it.
    const fsblkcnt_t left = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
    return left == 0 ? ENOSPC : 0;
}

int NoRoomErrno(const std::string& path) {
    // Without O_NONBLOCK, opening a fifo would wait until someone opens it for writing.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const int error = NoRoomErrno(fd);
    ::close(fd);
    return error;
}
