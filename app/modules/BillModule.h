#pragma once
#include <cstdint>
#include <string>

#include "app/modules/CallLog.h"
#include "host/MemTree.h"
#include "host/ProjectObjects.h"
#include "intf/HostModules.h"

class TIoModule;

// Module 120 over the bill-of-quantities table of a unit-project document.
class TBillModule : public TIntfBillMod {
public:
    TBillModule(TCallLog& log, TIoModule* document);

    void SetRegionClass(int32_t regionClass) override;
    // The items as a tree below a root that carries no item of the table; rebuilt from
    // the table on every call, the root stays the same object.
    TIoMemNode* GetItemTree() override;
    // Every item with children gets the sum of its children's totals.
    void RecalculateAll(const std::string& text, bool all, int32_t flags) override;

    int32_t RegionClass = 0;

private:
    void rebuild();

    TCallLog& Log;
    TIoModule* Document;  // not owned
    TBQItem RootItem;
    TIoMemNode Root{&RootItem};
};
