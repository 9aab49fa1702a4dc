#pragma once
/*
 * What the host and the plug-in agree on at the C boundary: the descriptor that
 * GetInfo fills and the types and names of the exports.
 *
 * TModuleInfo is a plain C record the host owns and GetInfo fills:
 *   ModuleID     32-bit signed, the module's id (110)
 *   Flags        32 bits, written as 0
 *   Reserved     32 bits, the host's own word; GetInfo never writes it
 *   DisplayName  NUL-terminated UTF-8 text in a fixed array
 *   EntryName    NUL-terminated UTF-8 text in a fixed array: the name of the export
 *                that creates the module object
 * The texts are copied into the record rather than pointed to, so they stay valid
 * after the library is unloaded. A text longer than the array is cut at a character
 * boundary and always terminated.
 */
#include <stdint.h>

#define MODULE_INFO_TEXT_SIZE 128

typedef struct TModuleInfo {
    int32_t ModuleID;
    int32_t Flags;
    int32_t Reserved;
    char DisplayName[MODULE_INFO_TEXT_SIZE];
    char EntryName[MODULE_INFO_TEXT_SIZE];
} TModuleInfo;

/* Names of the exports the host looks up; the entry's name comes from EntryName. */
#define BASEINFO_GETINFO_EXPORT "GetInfo"
#define BASEINFO_VERSION_EXPORT "BaseInfoInterfaceVersion"

typedef void (*TGetInfoProc)(TModuleInfo* info);
/* The interface version the plug-in was built with (BASEINFO_INTERFACE_VERSION). */
typedef int32_t (*TInterfaceVersionProc)(void);

#ifdef __cplusplus
class TIntfMod;
/* Creates a new, independent module object; the caller owns it and deletes it. */
using TGetInstModProc = TIntfMod* (*)();
#endif
