/*
 * Keeps unfinished output away from its final place and cleans up temporary folders through
 * destructors. A file is written under its own name in a fresh folder and moved by Commit; without
 * a Commit the destructor discards it.
 */
#include "app/commands/OutputFile.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/HostCommands.h"
#include "app/commands/Command.h"

namespace fs = std::filesystem;

TOutputFile::TOutputFile(std::string path) : Path(std::move(path)) {
    requireOutputFolder(Path);
    // A folder of its own beside the target, so the file keeps its name: the export library
    // names the workbook's sheet after it.
    const fs::path target = fs::absolute(fs::path(Path));
    std::string folder =
        (target.parent_path() / (".baseinfo-host-" + std::to_string(getpid()) + "-XXXXXX"))
            .string();
    // mkdtemp replaces the six X in place, so the string must be writable. If this throws, the
    // destructor does not run, and no folder exists to remove.
    if (!mkdtemp(folder.data()))
        throw ECommandError(HostExit::Output, "cannot write " + Path + ": the folder refuses");
    PartialFolder = folder;
    PartialPath = (fs::path(folder) / target.filename()).string();
}

TOutputFile::~TOutputFile() {
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(PartialFolder, ec);
}

void TOutputFile::Commit(const std::string& whatWrites) {
    std::error_code ec;
    if (!fs::is_regular_file(PartialPath, ec))
        throw ECommandError(HostExit::Output, whatWrites + " wrote nothing to " + Path);
    // The folder lies beside the target, so this is a rename within one directory tree, which
    // replaces an earlier file in one step.
    fs::rename(PartialPath, Path, ec);
    if (ec) throw ECommandError(HostExit::Output, "cannot write " + Path + ": " + ec.message());
}

void TOutputFile::Write(const std::string& bytes) {
    {
        std::ofstream out(PartialPath, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a full disk shows in the stream state before Commit.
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
