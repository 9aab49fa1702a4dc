#include "app/NewDocumentFile.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <set>

#include "host/HostError.h"

namespace fs = std::filesystem;

void RemoveDocumentFiles(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix, ec);
}

namespace {
constexpr const char* kBuildingMark = ".building-";
}  // namespace

fs::path BuildingFile(const fs::path& target) {
    std::random_device random;
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000);
    return target.parent_path() / (target.stem().string() + kBuildingMark + tag);
}

void RemoveDeadBuilds(const fs::path& target) {
    const std::string prefix = target.stem().string() + kBuildingMark;
    std::error_code ec;
    std::set<std::string> dead;
    for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // "<process>-<tag>", maybe with the suffix of a file that belongs to the document.
        const std::string rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        const size_t end = rest.find('-', dash == std::string::npos ? dash : dash + 1);
        const std::string tag = rest.substr(0, end);
        const std::string suffix = end == std::string::npos ? "" : rest.substr(end);
        const bool known = suffix.empty() || suffix == "-wal" || suffix == "-shm" ||
                           suffix == "-journal" || suffix == "-holder";
        const long pid = std::strtol(tag.c_str(), nullptr, 10);
        if (!known || pid <= 0 || dash == std::string::npos ||
            tag.find_first_not_of("0123456789-") != std::string::npos)
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still building
        dead.insert((target.parent_path() / (prefix + tag)).string());
    }
    for (const std::string& file : dead) {
        RemoveDocumentFiles(file);
        fs::remove(file + "-holder", ec);
    }
}

bool MoveIntoPlace(const fs::path& built, const fs::path& target) {
    // A log or shared-memory file of a document that is gone would be taken for the new
    // document's own and replayed into it.
    std::error_code ec;
    if (!fs::exists(target, ec))
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            fs::remove(target.string() + suffix, ec);
    if (::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        int error = errno;
        // A file system without the no-replace rename: a hard link refuses a target too.
        if (error == EINVAL || error == ENOSYS) {
            error = ::link(built.c_str(), target.c_str()) == 0 ? 0 : errno;
            if (error == 0) ::unlink(built.c_str());
        }
        if (error == EEXIST) return false;
        if (error != 0)
            throw EHostError("cannot move the new document to " + target.string() + ": " +
                             std::strerror(error));
    }
    // The new name is on disk before the command says it is done.
    const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}
