#include "intf/BaseInfoExtension.h"

#include "intf/IntfMod.h"

// Out of line: the class's type information lives in this library, so the host's cast finds
// the plug-in's object.
TBaseInfoExtension::~TBaseInfoExtension() = default;

TBaseInfoExtension* FindBaseInfoExtension(TIntfMod* module, int32_t version) {
    auto* extension = dynamic_cast<TBaseInfoExtension*>(module);
    if (!extension || extension->ExtensionVersion() < version) return nullptr;
    return extension;
}
