// Broken plug-ins for the host's checks; FAKE_* select what is wrong with each.
#include <cstdlib>
#include <cstring>

#include "intf/IntfApi.h"
#include "intf/ModuleInfo.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT void GetInfo(TModuleInfo* info) {
    info->ModuleID = 110;
    info->Flags = 0;
    std::strcpy(info->DisplayName, "fake");
    std::strcpy(info->EntryName, FAKE_ENTRY_NAME);
}

#ifndef FAKE_NO_VERSION
FAKE_EXPORT int32_t BaseInfoInterfaceVersion() {
    return BASEINFO_INTERFACE_VERSION + FAKE_VERSION_OFFSET;
}
#endif

#ifndef FAKE_NO_ENTRY
// A host must never get this far with a fake; it dies loudly if it does.
FAKE_EXPORT void* GetInstMod() {
    std::abort();
}
#endif
