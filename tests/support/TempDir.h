#pragma once
// A temporary folder, removed with everything in it when the object goes.
#include <string>

namespace testsupport {

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& Path() const { return Folder; }
    // Full path of a name inside the folder (sub-folders are not created).
    std::string File(const std::string& name) const { return Folder + "/" + name; }
    // Writes bytes to a file inside the folder, creating sub-folders; returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // The whole content of a file ("" when it cannot be read).
    static std::string Read(const std::string& path);

private:
    std::string Folder;
};

}  // namespace testsupport
