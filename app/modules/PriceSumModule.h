#pragma once
#include <string>

#include "app/modules/CallLog.h"
#include "host/MemTree.h"
#include "intf/HostModules.h"

class TIoModule;

// Module 135: the price summary of a unit project, the amounts of its cost summary
// (TCostBreakdown) by cost code, recomputed from the bill whenever asked to refresh.
class TPriceSumModule : public TIntfPriceSumMod {
public:
    TPriceSumModule(TCallLog& log, TIoModule* document);

    void RefreshPriceSum(const std::string& text) override;
    // Computed on the first call; the same object for the module's whole life.
    TPriceSumTree* GetPriceSumTree() override;
    void PriceItemChanged() override;

private:
    void recompute();

    TCallLog& Log;
    TIoModule* Document;  // not owned
    TPriceSumTree Summary;
    bool Computed = false;
};
