#pragma once
#include "intf/IntfMod.h"

class TIoModule;

// Modules that work on a project document: they receive the host's data modules.
class INTF_API TIntfBaseMod : public TIntfMod {
public:
    TIntfBaseMod() = default;

    int32_t GetModuleID() override { return 0; }

    // Continuing the slot order of TIntfMod.
    virtual void SetUnitProject(TIoModule* module);
    virtual void SetProjectGroup(TIoModule* module);
    virtual int32_t Reserved9();
    virtual void Reserved10();
    virtual void Reserved11();
    virtual int32_t Reserved12();

    TIoModule* UnitProject = nullptr;   // not owned
    TIoModule* ProjectGroup = nullptr;  // not owned
    void* HostData2 = nullptr;          // two further fields the module never touches
    void* HostData3 = nullptr;
};
