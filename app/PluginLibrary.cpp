/*
 * Turns a path into a checked plug-in in one constructor: the file is found and loaded, the
 * version compared, the descriptor read, and the entry it names looked up. A step that fails
 * throws EPluginError, so a constructed object has an entry for CreateModule to call.
 */
#include "app/PluginLibrary.h"

#include <filesystem>

#include "intf/IntfApi.h"

namespace fs = std::filesystem;

std::string TPluginLibrary::DefaultPath() {
    return GetExeDir() + "/" + FileName;
}

TPluginLibrary::TPluginLibrary(const std::string& path) : LibraryPath(path) {
    std::error_code ec;
    // With the error code overload, a path that cannot be examined ends in the same error as a
    // missing one.
    if (!fs::is_regular_file(path, ec)) throw EPluginError("plug-in not found: " + path);
    Library = TLoadedLibrary(path);
    if (!Library) {
        const std::string reason = GetLibraryError();
        throw EPluginError("cannot load plug-in " + path + (reason.empty() ? "" : ": " + reason));
    }
    auto version = reinterpret_cast<TInterfaceVersionProc>(resolve(BASEINFO_VERSION_EXPORT));
    auto getInfo = reinterpret_cast<TGetInfoProc>(resolve(BASEINFO_GETINFO_EXPORT));
    // The module classes cross the boundary as C++ objects: a plug-in built against
    // other headers would crash on its first virtual call, so refuse it here.
    Version = version();
    if (Version != BASEINFO_INTERFACE_VERSION)
        throw EPluginError("plug-in " + path + " was built for interface version " +
                           std::to_string(Version) + ", this host needs version " +
                           std::to_string(BASEINFO_INTERFACE_VERSION));
    getInfo(&Descriptor);
    // The plug-in fills these arrays, so the last byte is forced to zero before they are read as C
    // strings.
    Descriptor.DisplayName[sizeof Descriptor.DisplayName - 1] = '\0';
    Descriptor.EntryName[sizeof Descriptor.EntryName - 1] = '\0';
    if (Descriptor.EntryName[0] == '\0')
        throw EPluginError("plug-in " + path + " names no entry in its descriptor");
    Entry = reinterpret_cast<TGetInstModProc>(resolve(Descriptor.EntryName));
}

// Throws instead of returning null, so callers can cast and call the result directly.
void* TPluginLibrary::resolve(const std::string& name) {
    void* symbol = Library.Symbol(name);
    if (!symbol)
        throw EPluginError("plug-in " + LibraryPath + " lacks the export \"" + name + "\"");
    return symbol;
}

std::unique_ptr<TIntfMod> TPluginLibrary::CreateModule() {
    std::unique_ptr<TIntfMod> module(Entry());
    if (!module) throw EPluginError("plug-in " + LibraryPath + " created no module object");
    return module;
}
