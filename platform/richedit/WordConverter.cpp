#include "platform/richedit/WordConverter.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

extern char** environ;

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string trim(const std::string& s) {
    auto notBlank = [](unsigned char c) { return c > ' '; };
    auto b = std::find_if(s.begin(), s.end(), notBlank);
    auto e = std::find_if(s.rbegin(), s.rend(), notBlank).base();
    return b < e ? std::string(b, e) : std::string();
}

// A private LibreOffice profile: a call that shares a profile with a running LibreOffice
// is handed over to it and does nothing itself.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "baseinfo-soffice-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Runs the program with the arguments, its output discarded; returns an error text, or
// empty when it ran to its end within the time limit.
std::string runWithTimeout(const std::vector<std::string>& args, std::chrono::seconds timeout) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so a timeout can end LibreOffice's helper processes too.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);

    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return "cannot start " + args[0] + ": " + std::strerror(rc);

    auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR)
            return std::string("waiting failed: ") + std::strerror(errno);
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(-pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return args[0] + " did not finish within " + std::to_string(timeout.count()) +
                   " seconds";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFSIGNALED(status))
        return args[0] + " was ended by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return args[0] + " failed with exit code " + std::to_string(WEXITSTATUS(status));
    return {};
}

}  // namespace

ConversionResult convertDocument(const std::string& sourcePath, const std::string& filter,
                                 const std::string& outputExtension,
                                 const ConversionOptions& options) {
    ConversionResult result;
    std::string name = trim(sourcePath);
    if (name.empty()) {
        result.error = "no file to convert";
        return result;
    }
    std::error_code ec;
    // An absolute path cannot be taken for one of LibreOffice's options.
    fs::path source = fs::absolute(fs::path(name), ec);
    if (ec || !fs::is_regular_file(source, ec)) {
        result.error = "no such file: " + name;
        return result;
    }
    fs::path output = source;
    output.replace_extension(outputExtension);
    if (output == source) {
        result.error = "the file already has the extension " + outputExtension;
        return result;
    }

    TempDir profile;
    if (profile.path().empty()) {
        result.error = "cannot create a temporary folder for LibreOffice";
        return result;
    }

    // Written by this call: newer than the call's start (less the file system clock's
    // coarseness), and not the same time stamp as a file already there.
    std::optional<fs::file_time_type> before;
    if (fs::exists(output, ec)) before = fs::last_write_time(output, ec);
    auto started = fs::file_time_type::clock::now() - std::chrono::milliseconds(50);

    std::vector<std::string> args = {
        options.program,
        "-env:UserInstallation=file://" + profile.path(),
        "--headless",
        "--norestore",
        "--nolockcheck",
        "--convert-to",
        filter,
        "--outdir",
        source.parent_path().string(),
        source.string(),
    };
    std::string error = runWithTimeout(args, options.timeout);
    if (!error.empty()) {
        result.error = error;
        return result;
    }
    if (!fs::is_regular_file(output, ec)) {
        result.error = "LibreOffice could not convert " + name;
        return result;
    }
    auto written = fs::last_write_time(output, ec);
    if (ec || written < started || (before && written == *before)) {
        result.error = "LibreOffice could not convert " + name;
        return result;
    }
    result.ok = true;
    result.outputPath = output.string();
    return result;
}

ConversionResult convertToRtf(const std::string& sourcePath, const ConversionOptions& options) {
    // A name such as "x.doc.rtf" is already RTF; converting it would overwrite it with itself.
    fs::path source(trim(sourcePath));
    std::string ext = source.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::error_code ec;
    if (ext == ".rtf" && fs::is_regular_file(source, ec))
        return ConversionResult{true, fs::absolute(source, ec).string(), {}};
    return convertDocument(sourcePath, "rtf", ".rtf", options);
}

}  // namespace platform
