#pragma once
#include <string>

#include "host/HostApi.h"
#include "host/Utils.h"

// A library loaded by full path (LoadLibrary's rules), unloaded when the object goes. It moves
// but does not copy, so exactly one owner unloads it. Code or objects of the library must not
// outlive it.
class HOST_API TLoadedLibrary {
public:
    TLoadedLibrary() = default;
    // Empty when the library cannot be loaded; GetLibraryError() says why.
    explicit TLoadedLibrary(const std::string& fullPath);
    ~TLoadedLibrary();
    TLoadedLibrary(TLoadedLibrary&& other) noexcept;
    TLoadedLibrary& operator=(TLoadedLibrary&& other) noexcept;
    TLoadedLibrary(const TLoadedLibrary&) = delete;
    TLoadedLibrary& operator=(const TLoadedLibrary&) = delete;

    bool Loaded() const { return Handle != nullptr; }
    explicit operator bool() const { return Loaded(); }

    // The address of an export, or nullptr when the library lacks it (or none is loaded).
    void* Symbol(const std::string& name) const;
    // The export as a function of type Fn (a function pointer type), or nullptr.
    template <class Fn>
    Fn Function(const std::string& name) const {
        return reinterpret_cast<Fn>(Symbol(name));
    }

    // Unloads now; the object is empty afterwards.
    void Reset();

private:
    THandle Handle = nullptr;
};
