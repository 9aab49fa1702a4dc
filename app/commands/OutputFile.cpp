#include "app/commands/OutputFile.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/HostCommands.h"
#include "app/commands/Command.h"

namespace fs = std::filesystem;

TOutputFile::TOutputFile(std::string path) : Path(std::move(path)) {
    requireOutputFolder(Path);
    const fs::path target(Path);
    // The same extension, since the writers go by it.
    PartialPath = (target.parent_path() / ("." + target.stem().string() + ".partial-" +
                                           std::to_string(getpid()) + target.extension().string()))
                      .string();
    std::error_code ec;
    fs::remove(PartialPath, ec);
}

TOutputFile::~TOutputFile() {
    if (Done) return;
    std::error_code ec;
    fs::remove(PartialPath, ec);
}

void TOutputFile::Commit(const std::string& whatWrites) {
    std::error_code ec;
    if (!fs::is_regular_file(PartialPath, ec))
        throw ECommandError(HostExit::Output, whatWrites + " wrote nothing to " + Path);
    fs::rename(PartialPath, Path, ec);
    if (ec) throw ECommandError(HostExit::Output, "cannot write " + Path + ": " + ec.message());
    Done = true;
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
