#pragma once
#include <cstdint>

#include "app/modules/CallLog.h"
#include "intf/HostModules.h"

// Module 122: follows the region class of the document.
class TRegionModule : public TIntfRegionMod {
public:
    explicit TRegionModule(TCallLog& log);
    void SetRegionClass(int32_t regionClass) override;
    int32_t RegionClass = 0;

private:
    TCallLog& Log;
};
