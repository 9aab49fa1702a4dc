/*
 * Creates a uniquely named folder under the system's temporary path and reads or writes whole
 * files as raw bytes. The constructor keeps the folder's path in Folder; Write resolves names
 * against it and the destructor removes it recursively.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace testsupport {

TTempDir::TTempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "baseinfo-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so it needs a writable, null-terminated copy that
    // afterwards holds the real name.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) throw std::runtime_error("cannot create a temporary folder");
    Folder = buffer.data();
}

TTempDir::~TTempDir() {
    // With an error_code a failed removal is reported there instead of being thrown out of the
    // destructor.
    std::error_code error;
    std::filesystem::remove_all(Folder, error);
}

std::string TTempDir::Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path path = std::filesystem::path(Folder) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
    return path.string();
}

std::string TTempDir::Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
