#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/modules/CallLog.h"
#include "app/modules/CostBreakdown.h"
#include "host/MemTree.h"
#include "host/ProjectObjects.h"
#include "intf/HostModules.h"

class TIoModule;

// Module 150: the cost data of a unit project. Its cost tree holds the lines of the
// cost summary (TCostBreakdown) with their amounts, brought up to date from the bill
// by RefreshNodeList. Picking cost lines has no dialog here: the lines whose codes
// are in Picks are handed to the callback, in that order.
class TCostSumModule : public TIntfCostSumMod {
public:
    TCostSumModule(TCallLog& log, TIoModule* document);

    bool SetRegionText(const std::string& regionText) override;
    TCostData* GetCostData(int32_t flags) override;
    // Per picked line: its position (1-based), code, name, unit "元", amount, and the
    // code of the line above.
    void PickCostLines(TPickCostLineProc callback, void* context) override;
    void FeeItemChanged(bool changed) override;
    void RefreshCosts() override;

    std::vector<std::string> Picks;  // the scripted choice
    std::string RegionText;

private:
    TCostBreakdown currentCosts() const;
    void rebuild();

    TCallLog& Log;
    TIoModule* Document;  // not owned
    TCalcTree Tree;
    TCostData Data;
    std::vector<std::unique_ptr<TCalcItem>> Lines;  // the data of the tree's nodes
};
