#pragma once
#include <memory>
#include <stdexcept>
#include <string>

#include "host/LoadedLibrary.h"
#include "intf/IntfMod.h"
#include "intf/ModuleInfo.h"

// A plug-in that cannot be used: missing, not loadable, lacking an export, or built
// against other module classes.
class EPluginError : public std::runtime_error {
public:
    explicit EPluginError(const std::string& message) : std::runtime_error(message) {}
};

// The basic-information plug-in, loaded by full path. Loading checks every export and
// the interface version, so nothing of the plug-in is called before it is known to
// fit this host; the module entry is called only by CreateModule.
class TPluginLibrary {
public:
    static constexpr const char* FileName = "libBaseInfo.so";
    // The plug-in beside the running executable.
    static std::string DefaultPath();

    explicit TPluginLibrary(const std::string& path);  // throws EPluginError

    const std::string& Path() const { return LibraryPath; }
    const TModuleInfo& Info() const { return Descriptor; }
    int32_t InterfaceVersion() const { return Version; }

    // A new module object through the entry the descriptor names. The object must be
    // destroyed before this library is.
    std::unique_ptr<TIntfMod> CreateModule();

private:
    void* resolve(const std::string& name);

    std::string LibraryPath;
    TLoadedLibrary Library;
    TModuleInfo Descriptor{};
    int32_t Version = 0;
    TGetInstModProc Entry = nullptr;
};
