/*
 * Ties a loaded library to one C++ object: whichever object holds the handle unloads it, and a
 * move passes that duty on.
 */
#include "host/LoadedLibrary.h"

#include <utility>

TLoadedLibrary::TLoadedLibrary(const std::string& fullPath) : Handle(LoadLibrary(fullPath)) {}

TLoadedLibrary::~TLoadedLibrary() {
    Reset();
}

TLoadedLibrary::TLoadedLibrary(TLoadedLibrary&& other) noexcept
    : Handle(std::exchange(other.Handle, nullptr)) {}

TLoadedLibrary& TLoadedLibrary::operator=(TLoadedLibrary&& other) noexcept {
    if (this != &other) {
        // Without the check above, self-assignment would unload the library being kept.
        Reset();
        Handle = std::exchange(other.Handle, nullptr);
    }
    return *this;
}

void* TLoadedLibrary::Symbol(const std::string& name) const {
    return GetProcAddress(Handle, name);
}

void TLoadedLibrary::Reset() {
    FreeLibrary(std::exchange(Handle, nullptr));
}
