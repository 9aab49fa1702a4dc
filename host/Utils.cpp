/*
 * Provides the host's system services on Linux: paths, file facts, identifiers, library loading,
 * opening files and dialogs. The folder override, the launcher and the dialog provider are
 * process-wide and share one mutex, which is released before the launcher or a dialog runs.
 * Callers' paths get forward slashes before they reach the system.
 */
#include "host/Utils.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Guards the three values below. Their accessors do not lock, so the caller must hold this mutex
// while using the returned reference, and must not lock it twice, as it is not recursive.
std::mutex& StateMutex() {
    static std::mutex mutex;
    return mutex;
}
std::string& AppDirOverride() {
    static std::string folder;
    return folder;
}
std::function<void(const std::string&)>& Launcher() {
    static std::function<void(const std::string&)> launcher;
    return launcher;
}
THostDialogs*& Dialogs() {
    static THostDialogs* dialogs = nullptr;
    return dialogs;
}

std::string WithSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// The size test keeps the root folder: "/opt/app//" becomes "/opt/app", but "/" stays "/".
std::string StripTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// stat follows symbolic links, so a link to a regular file counts as a file.
bool StatFile(const std::string& path, struct stat& info) {
    return ::stat(WithSlashes(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string GetExeDir() {
    std::vector<char> buffer(4096);
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return ".";
    // readlink writes no terminating zero, so the text is built from the returned length.
    std::string exe(buffer.data(), static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return ".";
    // For an executable right under the root, the part before the slash would be empty.
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string GetAppDir() {
    {
        std::lock_guard<std::mutex> lock(StateMutex());
        // The copy to return is made while the lock is still held.
        if (!AppDirOverride().empty()) return AppDirOverride();
    }
    return GetExeDir();
}

void SetAppDir(const std::string& folder) {
    std::lock_guard<std::mutex> lock(StateMutex());
    // An empty folder removes the override, and GetAppDir goes back to the executable's folder.
    AppDirOverride() = folder.empty() ? std::string() : StripTrailingSlash(WithSlashes(folder));
}

std::string ParsePath(const std::string& path) {
    static const char kMacro[] = "$appdir";
    const size_t n = sizeof kMacro - 1;
    // A path shorter than the macro cannot match, and this test also keeps path[i] within the
    // text.
    bool macro = path.size() >= n;
    for (size_t i = 0; macro && i < n; ++i) {
        char c = path[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        macro = c == kMacro[i];
    }
    if (!macro) return WithSlashes(path);
    std::string folder = GetAppDir();
    // Otherwise "$AppDir/x" would become "//x". With the folder "/opt/app", "$AppDir\data" becomes
    // "/opt/app/data".
    if (folder == "/") folder.clear();
    return folder + WithSlashes(path.substr(n));
}

std::string GenLiteGUID() {
    unsigned char bytes[16];
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so it is called
    // until all 16 are there. Another error throws, so no partly filled identifier gets out.
    while (filled < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("no random source for identifiers");
        }
        filled += static_cast<size_t>(n);
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string id;
    id.reserve(32);
    for (unsigned char b : bytes) {
        // High half first: the byte 0xAF gives "AF", and 16 bytes give 32 characters without
        // separators.
        id += kHex[b >> 4];
        id += kHex[b & 15];
    }
    return id;
}

TStrStrHashMap::TStrStrHashMap(int capacity) {
    Map.reserve(static_cast<size_t>(capacity > 0 ? capacity : 16));
}

std::string TStrStrHashMap::GetValue(const std::string& key) const {
    auto found = Map.find(key);
    return found == Map.end() ? std::string() : found->second;
}

void IntToStream(TMemoryStream& stream, int32_t value) {
    // Taken apart as unsigned, lowest byte first, so the result does not depend on the machine's
    // byte order: -2 is written as FE FF FF FF.
    uint32_t v = static_cast<uint32_t>(value);
    uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    stream.Write(bytes, 4);
}

int32_t IntFromStream(TMemoryStream& stream) {
    uint8_t bytes[4];
    // Checked before reading, so the position has not moved when this throws.
    if (stream.Remaining() < 4) throw EStreamError("the stream ends before an integer");
    stream.Read(bytes, 4);
    // Each byte is widened before its shift; left as an int, a high top byte would be shifted into
    // the sign bit.
    return static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                                uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

TDateTime GetFileDateTime(const std::string& path) {
    struct stat info {};
    if (!StatFile(path, info)) return {};
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    // tm counts years from 1900 and months from 0. The time is in the local zone.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

int64_t GetFileSize(const std::string& path) {
    struct stat info {};
    return StatFile(path, info) ? static_cast<int64_t>(info.st_size) : 0;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return StatFile(path, info);
}

namespace {
std::string& LibraryError() {
    // One message per thread, so a failure elsewhere cannot replace it. A successful load does not
    // clear it.
    static thread_local std::string error;
    return error;
}
}  // namespace

THandle LoadLibrary(const std::string& fullPath) {
    std::string path = WithSlashes(fullPath);
    // A bare name would be looked up on the search path, a relative one in the current folder.
    if (path.empty() || path[0] != '/') {
        LibraryError() = "not a full path: " + fullPath;
        return nullptr;
    }
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the library's symbols from serving libraries loaded later.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Reading dlerror also clears it, so the text is fetched once and kept for
        // GetLibraryError.
        const char* error = ::dlerror();
        LibraryError() = error ? error : "cannot load " + path;
    }
    return handle;
}

std::string GetLibraryError() {
    return LibraryError();
}

void* GetProcAddress(THandle library, const std::string& name) {
    if (!library) return nullptr;
    return ::dlsym(library, name.c_str());
}

void FreeLibrary(THandle library) {
    if (library) ::dlclose(library);
}

void SetShellLauncher(std::function<void(const std::string&)> launcher) {
    std::lock_guard<std::mutex> lock(StateMutex());
    Launcher() = std::move(launcher);
}

void ShellLaunch(const std::string& path) {
    std::function<void(const std::string&)> launcher;
    {
        std::lock_guard<std::mutex> lock(StateMutex());
        // Copied under the lock and called after it, so a launcher may itself use the functions
        // that lock this mutex.
        launcher = Launcher();
    }
    std::string file = WithSlashes(path);
    if (launcher) {
        launcher(file);
        return;
    }
    if (file.empty()) return;
    // The opener must not take the file name for an option.
    if (file[0] == '-') file = "./" + file;
    std::string program = "xdg-open";
    // argv wants writable characters, hence the named strings and their data(). The null ends the
    // list.
    char* argv[] = {program.data(), file.data(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The opener leads a session of its own, so signals to the host's terminal group do not reach
    // it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    int rc = ::posix_spawnp(&child, program.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    // No child was started, so there is nothing to wait for.
    if (rc != 0) return;
    // Reaped in the background so the opener never lingers as a zombie.
    std::thread([child] {
        int status = 0;
        // A wait interrupted by a signal is repeated. The thread holds its own copy of the process
        // id, since ShellLaunch returns meanwhile.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

void SetHostDialogs(THostDialogs* dialogs) {
    std::lock_guard<std::mutex> lock(StateMutex());
    // Only the pointer is kept: the provider must outlive its use here, and null removes it.
    Dialogs() = dialogs;
}

THostDialogs* GetHostDialogs() {
    std::lock_guard<std::mutex> lock(StateMutex());
    return Dialogs();
}

bool ExecOpenDlg(std::string& fileName, const std::string& filter, const std::string& initialDir,
                 const std::string& /*unused*/) {
    THostDialogs* dialogs = GetHostDialogs();
    // Without a provider, fileName is left as it was.
    return dialogs && dialogs->ExecOpenDlg(fileName, filter, initialDir);
}

bool ExecSaveDlg(std::string& fileName, const std::string& filter, const std::string& defaultExt,
                 const std::string& initialDir, const std::string& /*unused*/) {
    THostDialogs* dialogs = GetHostDialogs();
    return dialogs && dialogs->ExecSaveDlg(fileName, filter, defaultExt, initialDir);
}

int ShowQueryMsg(const std::string& question, bool /*unused*/) {
    THostDialogs* dialogs = GetHostDialogs();
    return dialogs ? dialogs->ShowQueryMsg(question) : idNo;
}
