/*
 * Each fake with a log holds a reference to the caller's CallLog, so the log must outlive the
 * fakes, and passing one log to several of them gives the order of calls across modules. What the
 * fakes answer comes from public fields that a test fills beforehand. GetProjectTree and
 * GetItemTree only hand out their trees and leave no entry.
 */
#pragma once
// Stand-ins for the other host modules (101, 120, 122, 135, 140, 150) that record every call
// reaching them as text ("120.SetRegionClass(2)") in one shared log, so a test can assert
// what the module passed on and in which order. Header only: tests that use it link
// intf (and host) already.
#include <memory>
#include <string>
#include <vector>

#include "host/MemTree.h"
#include "host/ProjectObjects.h"
#include "intf/HostModules.h"
#include "intf/IntfBaseInfo.h"

namespace testsupport {

using CallLog = std::vector<std::string>;

// The module that owns a records manager.
class FakeInfoModule : public TIntfBaseInfo {
public:
    FakeInfoModule() { ModuleID = GetModuleID(); }
};

class FakeProjectGroupMod : public TIntfProjectGroupMod {
public:
    explicit FakeProjectGroupMod(CallLog& log) : Calls(log) { ModuleID = GetModuleID(); }
    void GetDocSectionInfo(const std::string& docName, std::string& content,
                           std::string& choices) override {
        Calls.push_back("101.GetDocSectionInfo(" + docName + ")");
        content = SectionContent;
        choices = SectionChoices;
    }
    TIoMemNode* GetProjectTree() override { return Root.get(); }
    void SetBuildingSize(int32_t kind, const std::string& docName,
                         const std::string& content) override {
        Calls.push_back("101.SetBuildingSize(" + std::to_string(kind) + "," + docName + "," +
                        content + ")");
    }
    CallLog& Calls;
    // Null until a test assigns a tree, and GetProjectTree then answers null. The fake keeps
    // ownership; callers get a plain pointer that is valid only as long as this tree.
    std::unique_ptr<TIoMemNode> Root;
    std::string SectionContent, SectionChoices;
};

class FakeBillMod : public TIntfBillMod {
public:
    explicit FakeBillMod(CallLog& log) : Calls(log) { ModuleID = GetModuleID(); }
    void SetRegionClass(int32_t n) override {
        Calls.push_back("120.SetRegionClass(" + std::to_string(n) + ")");
    }
    TIoMemNode* GetItemTree() override { return &Root; }
    void RecalculateAll(const std::string& text, bool all, int32_t flags) override {
        // The flag is spelled out, so a call with "x", true and 0 reads
        // "120.RecalculateAll(x,true,0)".
        Calls.push_back("120.RecalculateAll(" + text + "," + (all ? "true" : "false") + "," +
                        std::to_string(flags) + ")");
    }
    CallLog& Calls;
    TIoMemNode Root;
};

class FakeRegionMod : public TIntfRegionMod {
public:
    explicit FakeRegionMod(CallLog& log) : Calls(log) { ModuleID = GetModuleID(); }
    void SetRegionClass(int32_t n) override {
        Calls.push_back("122.SetRegionClass(" + std::to_string(n) + ")");
    }
    CallLog& Calls;
};

class FakePriceSumMod : public TIntfPriceSumMod {
public:
    explicit FakePriceSumMod(CallLog& log) : Calls(log) { ModuleID = GetModuleID(); }
    void RefreshPriceSum(const std::string& text) override {
        Calls.push_back("135.RefreshPriceSum(" + text + ")");
    }
    TPriceSumTree* GetPriceSumTree() override {
        Calls.push_back("135.GetPriceSumTree");
        return &Tree;
    }
    void PriceItemChanged() override { Calls.push_back("135.PriceItemChanged"); }
    CallLog& Calls;
    TPriceSumTree Tree;
};

class FakeCoefficientMod : public TIntfCoefficientMod {
public:
    explicit FakeCoefficientMod(CallLog& log) : Calls(log) { ModuleID = GetModuleID(); }
    void SetCoefficient(double value) override {
        // std::to_string writes six decimals: 1.5 is logged as "140.SetCoefficient(1.500000)", and
        // differences beyond the sixth decimal do not show.
        Calls.push_back("140.SetCoefficient(" + std::to_string(value) + ")");
    }
    CallLog& Calls;
};

// The cost tree's lines are given as (code, amount); Picks are the lines a user picks, each
// the code and the four texts.
class FakeCostSumMod : public TIntfCostSumMod {
public:
    explicit FakeCostSumMod(CallLog& log) : Calls(log) {
        ModuleID = GetModuleID();
        // This pointer and the this captured below refer to the object itself, so it must stay at
        // its address once constructed.
        Data.CalcTree = &Tree;
        // The tree has no log of its own; its refresh callback adds the entry on its behalf.
        Tree.OnRefresh = [this](TCalcTree&) { Calls.push_back("150.RefreshNodeList"); };
    }
    bool SetRegionText(const std::string& text) override {
        Calls.push_back("150.SetRegionText(" + text + ")");
        // Reports success whatever the text is.
        return true;
    }
    TCostData* GetCostData(int32_t flags) override {
        Calls.push_back("150.GetCostData(" + std::to_string(flags) + ")");
        return &Data;
    }
    void PickCostLines(TPickCostLineProc callback, void* context) override {
        Calls.push_back("150.PickCostLines");
        // The callback runs during the call, once for each pick and not at all when Picks is
        // empty. A pick needs five texts, as at() throws for a shorter one; the number passed with
        // them is the same for each.
        for (const auto& line : Picks)
            callback(context, 7, line.at(0), line.at(1), line.at(2), line.at(3), line.at(4));
    }
    void FeeItemChanged(bool changed) override {
        Calls.push_back(std::string("150.FeeItemChanged(") + (changed ? "true" : "false") + ")");
    }
    void RefreshCosts() override { Calls.push_back("150.RefreshCosts"); }
    // Adds a top-level line to the cost tree.
    void AddLine(const std::string& code, double amount) {
        // Lines keeps the item alive while the tree works with the bare pointer. Growing the
        // vector moves the unique_ptrs, not the items, so pointers added earlier stay valid.
        Lines.push_back(std::make_unique<TCalcItem>(code, amount));
        Tree.Add(Lines.back().get());
    }
    CallLog& Calls;
    TCostData Data;
    TCalcTree Tree;
    std::vector<std::unique_ptr<TCalcItem>> Lines;
    std::vector<std::vector<std::string>> Picks;
};

}  // namespace testsupport
