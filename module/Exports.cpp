// The library's only exported symbols; everything else is built hidden.
#include <cstring>

#include "intf/IntfApi.h"
#include "intf/ModuleInfo.h"
#include "module/InstBaseInfo.h"

#define BASEINFO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const char DisplayName[] = "工程信息模块";
const char EntryName[] = "GetInstMod";

// Copies a UTF-8 text into a fixed field, cut at a character boundary and terminated.
void copyText(char* target, size_t size, const char* text) {
    size_t length = std::strlen(text);
    if (length >= size) {
        length = size - 1;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(target, text, length);
    target[length] = '\0';
}

}  // namespace

BASEINFO_EXPORT void GetInfo(TModuleInfo* info) {
    if (!info) return;
    info->ModuleID = BASEINFO_MODULE_ID;
    info->Flags = 0;
    // info->Reserved belongs to the host.
    copyText(info->DisplayName, sizeof info->DisplayName, DisplayName);
    copyText(info->EntryName, sizeof info->EntryName, EntryName);
}

BASEINFO_EXPORT TIntfMod* GetInstMod() {
    return new TInstBaseInfo();
}

BASEINFO_EXPORT int32_t BaseInfoInterfaceVersion() {
    return BASEINFO_INTERFACE_VERSION;
}
