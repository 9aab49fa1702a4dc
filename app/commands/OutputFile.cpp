#include "app/commands/OutputFile.h"

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <span>

#include "app/HostCommands.h"
#include "app/commands/Command.h"

namespace fs = std::filesystem;

namespace {
// The hidden folder beside the target: a folder of its own, so the file keeps its name (the
// export library names the workbook's sheet after it).
constexpr const char* kPartialTag = ".baseinfo-host";
}  // namespace

TOutputFile::TOutputFile(std::string path) : Path(std::move(path)), File(Path, kPartialTag) {
    requireOutputFolder(Path);
    if (!File.Create())
        throw ECommandError(HostExit::Output, "cannot write " + Path + ": the folder refuses");
}

TOutputFile::~TOutputFile() = default;

void TOutputFile::Commit(const std::string& whatWrites) {
    std::error_code ec;
    if (!fs::is_regular_file(Partial(), ec))
        throw ECommandError(HostExit::Output, whatWrites + " wrote nothing to " + Path);
    if (!File.Commit()) throw ECommandError(HostExit::Output, File.Reason());
}

void TOutputFile::Write(const std::string& bytes) {
    const std::span<const std::uint8_t> part(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    if (!File.Write(std::span(&part, 1)))
        throw ECommandError(HostExit::Output, "cannot write " + Path);
    Commit("the host");
}

TScratchFolder::TScratchFolder() {
    std::string folder = (fs::temp_directory_path() / "baseinfo-host-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        throw ECommandError(HostExit::Failure, "cannot make a temporary folder");
    Folder = folder;
}

TScratchFolder::~TScratchFolder() {
    std::error_code ec;
    fs::remove_all(Folder, ec);
}
