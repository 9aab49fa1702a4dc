/*
 * Puts byte pieces under a file name by way of a temporary file, with each step run only while the
 * earlier ones succeeded. The first failure sets the error text, and later ones do not replace it;
 * they all end in one cleanup that removes the temporary file.
 */
#include "exportexcel/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace xls {
namespace {

// "out/a.xls" gives "out", "a.xls" gives "." and "/a.xls" gives "/".
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// One write may take fewer bytes than asked: if 4 of 10 go out, the next call starts 4 further on
// with 6 left.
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

}  // namespace

bool writeFileAtomically(const std::string& path,
                         std::span<const std::span<const std::uint8_t>> parts, std::string& error) {
    if (path.empty() || path.back() == '/') {
        error = "no file name";
        return false;
    }
    const std::string folder = folderOf(path);
    const std::string base = path.substr(path.find_last_of('/') + 1);

    // A hidden name beside the target, created exclusively so nothing existing is touched.
    std::random_device rd;
    std::string temp;
    int fd = -1;
    // Only a name already taken is worth another random suffix; other errors end the search at
    // once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(rd()));
        // Shortened, so a target name near the length limit still leaves room for ours.
        temp = folder + "/." + base.substr(0, 64) + "." + suffix + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = systemError("cannot create a file in " + folder);
        return false;
    }

    bool ok = true;
    for (const auto& part : parts) {
        if (!writeAll(fd, part.data(), part.size())) {
            ok = false;
            error = systemError("cannot write " + temp);
            break;
        }
    }
    // Must come before the rename, or a crash could leave the target's name on incomplete data.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = systemError("cannot flush " + temp);
    }
    // Closes after a failed write too, so the descriptor is not leaked.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = systemError("cannot close " + temp);
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = systemError("cannot rename to " + path);
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new content is already in place, so a folder that cannot be opened does not count as
    // failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace xls
