#include "app/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "app/HostCommands.h"
#include "app/commands/Command.h"

namespace {

// What a file that is not a regular one is, for the message.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string megabytes(std::uintmax_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

struct FileCloser {
    int Fd;
    ~FileCloser() { ::close(Fd); }
};

// Appends what fd gives to its end; refuse is called with the reason of a failed read,
// tooLarge with the size once more than limit bytes came. Both throw.
void readAll(int fd, std::uintmax_t limit, std::string& bytes,
             const std::function<void(const std::string&)>& refuse,
             const std::function<void(std::uintmax_t)>& tooLarge) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) refuse(std::strerror(errno));
        if (n == 0) break;
        if (bytes.size() + static_cast<size_t>(n) > limit)
            tooLarge(bytes.size() + static_cast<size_t>(n));
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

std::string nonRegularKind(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
    return kindOf(info.st_mode);
}

std::string readInputFile(const std::string& path, std::uintmax_t limit, const std::string& what) {
    const std::string named = what + " " + path;
    const auto refuse = [&](const std::string& why) {
        throw ECommandError(HostExit::Source, "cannot read " + named + ": " + why);
    };
    const auto notRegular = [&](mode_t mode) {
        refuse(std::string("it is ") + kindOf(mode) + ", not a regular file");
    };
    // Looked at before it is opened: opening a device may already do something.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        refuse(errno == ENOENT ? std::string("file not found") : std::strerror(errno));
    if (!S_ISREG(info.st_mode)) notRegular(info.st_mode);
    // Without waiting, should it have become a pipe since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) refuse(std::strerror(errno));
    const FileCloser closer{fd};
    if (::fstat(fd, &info) != 0) refuse(std::strerror(errno));
    if (!S_ISREG(info.st_mode)) notRegular(info.st_mode);
    const auto tooLarge = [&](std::uintmax_t size) {
        refuse("it holds " + std::to_string(size) + " bytes, more than the " + megabytes(limit) +
               " allowed");
    };
    if (static_cast<std::uintmax_t>(info.st_size) > limit) tooLarge(info.st_size);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(info.st_size));
    // A file that grows while it is read is held to the same limit.
    readAll(fd, limit, bytes, refuse, tooLarge);
    return bytes;
}

std::string readStandardInput(std::uintmax_t limit, const std::string& what) {
    const auto refuse = [&](const std::string& why) {
        throw ECommandError(HostExit::Source,
                            "cannot read " + what + " from the standard input: " + why);
    };
    std::string bytes;
    readAll(STDIN_FILENO, limit, bytes, refuse, [&](std::uintmax_t) {
        refuse("it holds more than the " + megabytes(limit) + " allowed");
    });
    return bytes;
}
