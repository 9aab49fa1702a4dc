#include "app/commands/OutputFile.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/commands/Command.h"
#include "host/DocumentFiles.h"
#include "host/HostError.h"
#include "host/IoModule.h"

namespace fs = std::filesystem;

namespace {

// The hidden folder beside the target: a folder of its own, so the file keeps its name (the
// export library names the workbook's sheet after it).
constexpr const char* kPartialTag = ".baseinfo-host";
// A scratch folder under the system's temporary folder: "baseinfo-host-<process>-XXXXXX".
constexpr const char* kScratchTag = "baseinfo-host";

// The files an output never replaces, each with what it is: the document's and its project
// group's, with their log, shared-memory and journal files.
std::vector<std::pair<std::string, std::string>> documentFiles(const std::string& document) {
    std::vector<std::pair<std::string, std::string>> files;
    if (TIoModule::IsServerName(document)) return files;
    const auto add = [&](const std::string& file, const std::string& what) {
        files.emplace_back(file, what);
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            files.emplace_back(file + suffix, what + "'s " + (suffix + 1) + " file");
    };
    add(document, "the document");
    try {
        std::unique_ptr<TIoModule> data = TIoModule::OpenForReading(document);
        const std::string group = THostSession::ReadHostKey(*data, HostKey::ProjectGroup);
        if (IsPlainFileName(group))
            add(TIoModule::NameBeside(document, group), "the document's project group");
    } catch (const EHostError&) {
        // A document that does not open is told when the command opens it.
    }
    return files;
}

// Whether both names lead to one file: the same inode once links are followed, or, where
// either is not there yet, the same path once "." and ".." and links are resolved.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    const bool hasA = ::stat(a.c_str(), &sa) == 0, hasB = ::stat(b.c_str(), &sb) == 0;
    if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::error_code ec, ec2;
    const fs::path pa = fs::weakly_canonical(fs::absolute(a), ec);
    const fs::path pb = fs::weakly_canonical(fs::absolute(b), ec2);
    return !ec && !ec2 && pa == pb;
}

// "-" names the standard output on the command line; a command whose output is a file of its
// own kind (a workbook, a picture, a template) cannot write there, and a file named "-" is
// not what was meant.
const std::string& notStandardOutput(const std::string& path) {
    if (path == "-")
        throw EUsageError(
            "this output cannot go to the standard output (-); give a file name (./- for a "
            "file named -)");
    return path;
}

}  // namespace

TOutputFile::TOutputFile(std::string path, const std::string& document)
    : Path(notStandardOutput(path)), File(Path, kPartialTag) {
    requireOutputFolder(Path);
    for (const auto& [file, what] : documentFiles(document))
        if (sameFile(Path, file))
            throw ECommandError(HostExit::Output, "cannot write " + Path + ": it is " + what +
                                                      " (" + file + "); nothing was written");
    // Another document's log, shared-memory or journal file, also the document's own named
    // through a link, would be removed or replayed by its next opening.
    if (const std::string owner = SideFileOwner(Path); !owner.empty())
        throw ECommandError(HostExit::Output, "cannot write " + Path +
                                                  ": it is the log, shared-memory or journal "
                                                  "file of " +
                                                  owner + "; nothing was written");
    // A folder, device, fifo or socket of that name is refused here too.
    if (!File.Create()) fail(File.Errno(), File.Reason());
}

TOutputFile::~TOutputFile() = default;

std::vector<std::string> RemoveDeadOutputs(const std::string& folder) {
    return RemoveDeadPartials(folder, kPartialTag);
}

int TOutputFile::noRoom() const {
    // The export library writes through the host's writer, which keeps its reason.
    if (IsNoRoomErrno(LastAtomicWriteErrno())) return LastAtomicWriteErrno();
    return NoRoomErrno(Partial());
}

void TOutputFile::fail(int error, const std::string& reason) const {
    if (error == EFBIG)
        throw ECommandError(HostExit::NoSpace,
                            "cannot write " + Path + ": the file-size limit was reached");
    if (IsNoRoomErrno(error))
        throw ECommandError(HostExit::NoSpace, "cannot write " + Path + ": the disk is full");
    throw ECommandError(HostExit::Output, reason);
}

void TOutputFile::Failed(const std::string& whatWrites) const {
    fail(noRoom(), "cannot write " + Path + " (" + whatWrites + " failed)");
}

void TOutputFile::Commit(const std::string& whatWrites) {
    std::error_code ec;
    if (!fs::is_regular_file(Partial(), ec))
        fail(noRoom(), whatWrites + " wrote nothing to " + Path);
    // Some writers (the PDF writer among them) take a failed write for a written one; a
    // file cut at the limit or a disk left without a block is not taken for a whole one.
    if (const int error = NoRoomErrno(Partial())) fail(error, "");
    if (!File.Commit()) fail(File.Errno(), File.Reason());
}

void TOutputFile::Write(const std::string& bytes) {
    const std::span<const std::uint8_t> part(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    if (!File.Write(std::span(&part, 1))) fail(File.Errno(), File.Reason());
    Commit("the host");
}

TScratchFolder::TScratchFolder() {
    // Named after the process, so the next one removes what a killed run left.
    const fs::path temp = fs::temp_directory_path();
    RemoveDeadPartials(temp.string(), kScratchTag);
    std::string folder =
        (temp / (std::string(kScratchTag) + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(folder.data()))
        throw ECommandError(HostExit::Failure, "cannot make a temporary folder");
    Folder = folder;
}

TScratchFolder::~TScratchFolder() {
    std::error_code ec;
    fs::remove_all(Folder, ec);
}
