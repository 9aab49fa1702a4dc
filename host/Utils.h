#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "host/DateTime.h"
#include "host/HostApi.h"
#include "host/StrHashMap.h"
#include "host/Stream.h"

// The host application's folder (the running executable's folder), without a
// trailing separator. Tests and tools may point it elsewhere.
HOST_API std::string GetAppDir();
HOST_API void SetAppDir(const std::string& folder);
// The folder of the running executable, whatever SetAppDir says.
HOST_API std::string GetExeDir();

// A leading "$AppDir" (any letter case) becomes the application folder; both
// separators are accepted and '/' is used.
HOST_API std::string ParsePath(const std::string& path);

// A new identifier text, unique among all record ids.
HOST_API std::string GenLiteGUID();

// Text -> text map with exact keys; a missing key gives the empty text.
class HOST_API TStrStrHashMap {
public:
    explicit TStrStrHashMap(int capacity = 16);
    void PutValue(const std::string& key, const std::string& value) { Map[key] = value; }
    std::string GetValue(const std::string& key) const;
    int Count() const { return static_cast<int>(Map.size()); }
    void Clear() { Map.clear(); }

private:
    std::unordered_map<std::string, std::string> Map;
};

// One 32-bit little-endian integer at the stream position; IntFromStream throws
// EStreamError when fewer than four bytes remain.
HOST_API void IntToStream(TMemoryStream& stream, int32_t value);
HOST_API int32_t IntFromStream(TMemoryStream& stream);

// File facts: the last-change time (invalid TDateTime when the file is missing) and
// the size in bytes (0 when missing). Folders count as missing; both separators work.
HOST_API TDateTime GetFileDateTime(const std::string& path);
HOST_API int64_t GetFileSize(const std::string& path);
HOST_API bool FileExists(const std::string& path);

// Libraries by full path only; never from the current folder or a search path.
using THandle = void*;
HOST_API THandle LoadLibrary(const std::string& fullPath);
HOST_API void* GetProcAddress(THandle library, const std::string& name);
HOST_API void FreeLibrary(THandle library);
// Why the last LoadLibrary of this thread failed (the loader's message).
HOST_API std::string GetLibraryError();

// Opens a file in the program the desktop associates with it (xdg-open, started
// without a shell). Tests replace the launcher to record the calls.
HOST_API void ShellLaunch(const std::string& path);
HOST_API void SetShellLauncher(std::function<void(const std::string&)> launcher);

// Dialogs. The window layer installs real dialogs; tests install scripted answers.
// Without a provider the dialogs answer "cancelled" and the question "no".
class HOST_API THostDialogs {
public:
    virtual ~THostDialogs() = default;
    virtual bool ExecOpenDlg(std::string& fileName, const std::string& filter,
                             const std::string& initialDir) = 0;
    virtual bool ExecSaveDlg(std::string& fileName, const std::string& filter,
                             const std::string& defaultExt, const std::string& initialDir) = 0;
    virtual int ShowQueryMsg(const std::string& question) = 0;
};
HOST_API void SetHostDialogs(THostDialogs* dialogs);
HOST_API THostDialogs* GetHostDialogs();

// filter "description|pattern"; the fourth (fifth) text is always empty.
HOST_API bool ExecOpenDlg(std::string& fileName, const std::string& filter,
                          const std::string& initialDir, const std::string& unused = "");
HOST_API bool ExecSaveDlg(std::string& fileName, const std::string& filter,
                          const std::string& defaultExt, const std::string& initialDir,
                          const std::string& unused = "");
constexpr int idYes = 6;
constexpr int idNo = 7;
HOST_API int ShowQueryMsg(const std::string& question, bool unused = false);
