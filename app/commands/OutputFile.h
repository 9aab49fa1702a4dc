#pragma once
#include <string>

#include "host/AtomicFile.h"

// An output file written in a temporary folder beside it and put in place only when
// complete, so a failed command leaves an earlier file as it was.
class TOutputFile {
public:
    explicit TOutputFile(std::string path);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Where the work writes.
    const std::string& Partial() const { return File.Partial(); }
    // Puts the written file in place; throws ECommandError when nothing was written there.
    void Commit(const std::string& whatWrites);
    // Writes bytes to the partial file and commits it.
    void Write(const std::string& bytes);

private:
    std::string Path;
    TAtomicFile File;
};

// A private folder of the program's own under the system's temporary folder, removed with
// everything in it when the object goes.
class TScratchFolder {
public:
    // Throws ECommandError when no folder can be made.
    TScratchFolder();
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::string& Path() const { return Folder; }
    std::string File(const std::string& name) const { return Folder + "/" + name; }

private:
    std::string Folder;
};
