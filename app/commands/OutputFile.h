#pragma once
#include <string>
#include <vector>

#include "host/AtomicFile.h"

// An output file written in a temporary folder beside it and put in place only when
// complete, so a failed command leaves an earlier file as it was. An output never replaces
// what it was not asked to write: the document or its log, shared-memory or journal file,
// its project group's document, nor a folder, device, fifo or socket; such a name is
// refused before any work (exit 9). A full disk or the file-size limit is exit 12.
class TOutputFile {
public:
    // The output of a command on document (a file or a server's document).
    TOutputFile(std::string path, const std::string& document);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Where the work writes.
    const std::string& Partial() const { return File.Partial(); }
    // Puts the written file in place; throws ECommandError when nothing, or not all of it,
    // was written there.
    void Commit(const std::string& whatWrites);
    // Writes bytes to the partial file and commits it.
    void Write(const std::string& bytes);
    // Throws the ECommandError of a writer that failed: exit 12 when the disk or the
    // file-size limit had no room for it, else exit 9.
    [[noreturn]] void Failed(const std::string& whatWrites) const;

private:
    // The reason a writer that told none had no room (errno), or 0.
    int noRoom() const;
    [[noreturn]] void fail(int error, const std::string& reason) const;

    std::string Path;
    TAtomicFile File;
};

// Removes the temporary folders of outputs (".baseinfo-host-<process>-*") in folder whose
// program ended. The folders removed.
std::vector<std::string> RemoveDeadOutputs(const std::string& folder);

// A private folder of the program's own under the system's temporary folder, removed with
// everything in it when the object goes; one that a killed run left is removed by the next.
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
