#pragma once
// A file that appears whole or not at all. It is written in a hidden folder of its own
// beside the target ("<tag>-<process>-XXXXXX"), so on the same file system and under the
// target's own name, which some writers put into the file; then it is flushed to disk,
// renamed over the target, and the folder is flushed too. A target that exists and is no
// regular file (a folder, a device, a fifo, a socket) is refused: the rename would put a
// file in its place. A link to a file is written through: that file is replaced, the link
// stays. Every failure keeps errno's reason, so a caller can tell a full disk
// or the file-size limit from the rest.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/HostApi.h"

class HOST_API TAtomicFile {
public:
    // Nothing is made before Create.
    TAtomicFile(std::string target, std::string tag);
    // Removes the hidden folder with whatever is still in it.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Makes the hidden folder, after removing what runs of the same tag left beside the
    // target when they were killed (their process is gone). false on failure.
    bool Create();
    // Where the content goes: the target's name in the hidden folder.
    const std::string& Partial() const { return PartialPath; }
    // Writes the parts one after the other to the partial file. false on failure.
    bool Write(std::span<const std::span<const std::uint8_t>> parts);
    // Flushes the partial file and renames it over the target. false on failure (nothing
    // written to the partial file is one), the target then as it was.
    bool Commit();

    // The reason of the last failure ("" none) and its errno (0 none).
    const std::string& Reason() const { return FailReason; }
    int Errno() const { return FailErrno; }

private:
    bool fail(const std::string& reason, int error);

    std::string Target;
    std::string Tag;
    std::string Folder;
    std::string PartialPath;
    std::string FailReason;
    int FailErrno = 0;
};

// Removes the hidden folders "<tag>-<process>-XXXXXX" in folder whose process is gone: what
// killed runs left. The folders removed.
HOST_API std::vector<std::string> RemoveDeadPartials(const std::string& folder,
                                                     const std::string& tag);

// Writes the parts to path through a TAtomicFile of the tag. false with the reason in error.
HOST_API bool WriteFileAtomically(const std::string& path,
                                  std::span<const std::span<const std::uint8_t>> parts,
                                  const std::string& tag, std::string& error);
// The errno of this thread's latest WriteFileAtomically (0 when it succeeded or none ran):
// how a caller tells a full disk when a library that writes through it answers only false.
HOST_API int LastAtomicWriteErrno();
// Whether errno says the disk or the file-size limit had no room.
HOST_API bool IsNoRoomErrno(int error);
// For a writer that tells no reason: EFBIG when the open file has reached this process's
// file-size limit, ENOSPC when its file system has no block left for this process, else 0.
HOST_API int NoRoomErrno(int fd);
// The same for the file at path, or, when there is none, for the folder it would be in.
HOST_API int NoRoomErrno(const std::string& path);
