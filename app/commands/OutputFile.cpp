#include "app/commands/OutputFile.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/HostCommands.h"
#include "app/commands/Command.h"
#include "host/DocumentFiles.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kPartialMark = ".baseinfo-host-";
}  // namespace

std::vector<std::string> RemoveDeadPartials(const std::string& folder,
                                            const std::string& fileName) {
    std::vector<std::string> removed;
    std::error_code ec;
    const std::string mark = kPartialMark;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, mark.size(), mark) != 0 || !entry.is_directory(ec)) continue;
        const std::string rest = name.substr(mark.size());
        const size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos ||
            rest.substr(0, dash).find_first_not_of("0123456789") != std::string::npos ||
            !ProcessEnded(std::strtol(rest.c_str(), nullptr, 10)))
            continue;
        if (!fileName.empty()) {
            bool other = false;
            for (const auto& inside : fs::directory_iterator(entry.path(), ec))
                other = other || inside.path().filename() != fileName;
            if (other) continue;
        }
        if (fs::remove_all(entry.path(), ec) > 0 && !ec) removed.push_back(entry.path().string());
    }
    return removed;
}

TOutputFile::TOutputFile(std::string path) : Path(std::move(path)) {
    requireOutputFolder(Path);
    // A folder of its own beside the target, so the file keeps its name: the export library
    // names the workbook's sheet after it.
    const fs::path target = fs::absolute(fs::path(Path));
    RemoveDeadPartials(target.parent_path().string(), target.filename().string());
    std::string folder =
        (target.parent_path() / (kPartialMark + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(folder.data()))
        throw ECommandError(HostExit::Output, "cannot write " + Path + ": the folder refuses");
    PartialFolder = folder;
    PartialPath = (fs::path(folder) / target.filename()).string();
}

TOutputFile::~TOutputFile() {
    std::error_code ec;
    fs::remove_all(PartialFolder, ec);
}

void TOutputFile::Commit(const std::string& whatWrites) {
    std::error_code ec;
    if (!fs::is_regular_file(PartialPath, ec))
        throw ECommandError(HostExit::Output, whatWrites + " wrote nothing to " + Path);
    fs::rename(PartialPath, Path, ec);
    if (ec) throw ECommandError(HostExit::Output, "cannot write " + Path + ": " + ec.message());
}

void TOutputFile::Write(const std::string& bytes) {
    {
        std::ofstream out(PartialPath, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) throw ECommandError(HostExit::Output, "cannot write " + Path);
    }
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
