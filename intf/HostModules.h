#pragma once
// The other host modules the basic-information module talks to, found by id with
// FindModule or FindInRegistry. Operations are in the order of their slots.
#include <cstdint>
#include <string>

#include "intf/IntfBaseMod.h"

class TIoMemNode;
class TCalcTree;
class TPriceSumTree;

namespace ModuleId {
constexpr int32_t ProjectGroup = 101;
constexpr int32_t BaseInfo = 110;
constexpr int32_t BillOfQuantities = 120;
constexpr int32_t RegionDependent = 122;
constexpr int32_t PriceSummary = 135;
constexpr int32_t Coefficient = 140;
constexpr int32_t CostSummary = 150;
constexpr int32_t Wizard = 10101;
constexpr int32_t NewProjectWizard = 10103;
}  // namespace ModuleId

// 101: the project-group module.
class INTF_API TIntfProjectGroupMod : public TIntfBaseMod {
public:
    ~TIntfProjectGroupMod() override;
    int32_t GetModuleID() override { return ModuleId::ProjectGroup; }
    // Content and choices (one per line) of item "BD" of a unit project.
    virtual void GetDocSectionInfo(const std::string& docName, std::string& content,
                                   std::string& choices) = 0;
    virtual TIoMemNode* GetProjectTree() = 0;
    // kind 1 for "JZGMDW", 2 for "JZMJ".
    virtual void SetBuildingSize(int32_t kind, const std::string& docName,
                                 const std::string& content) = 0;
};

// 120: the bill-of-quantities module.
class INTF_API TIntfBillMod : public TIntfBaseMod {
public:
    ~TIntfBillMod() override;
    int32_t GetModuleID() override { return ModuleId::BillOfQuantities; }
    virtual void SetRegionClass(int32_t regionClass) = 0;  // 0..4
    virtual TIoMemNode* GetItemTree() = 0;
    virtual void RecalculateAll(const std::string& text, bool all, int32_t flags) = 0;
};

// 122: a module that follows the region class.
class INTF_API TIntfRegionMod : public TIntfBaseMod {
public:
    ~TIntfRegionMod() override;
    int32_t GetModuleID() override { return ModuleId::RegionDependent; }
    virtual void SetRegionClass(int32_t regionClass) = 0;
};

// 135: the price-summary module.
class INTF_API TIntfPriceSumMod : public TIntfBaseMod {
public:
    ~TIntfPriceSumMod() override;
    int32_t GetModuleID() override { return ModuleId::PriceSummary; }
    virtual void RefreshPriceSum(const std::string& text) = 0;
    virtual TPriceSumTree* GetPriceSumTree() = 0;  // kept by the caller, owned by the module
    virtual void PriceItemChanged() = 0;
};

// 140: a module that takes a coefficient.
class INTF_API TIntfCoefficientMod : public TIntfBaseMod {
public:
    ~TIntfCoefficientMod() override;
    int32_t GetModuleID() override { return ModuleId::Coefficient; }
    virtual void SetCoefficient(double value) = 0;
};

// What GetCostData hands out; its third field is the cost tree.
struct TCostData {
    void* Reserved1 = nullptr;
    void* Reserved2 = nullptr;
    TCalcTree* CalcTree = nullptr;
};

// Called once per picked cost line: context, an integer, a code and four texts.
using TPickCostLineProc = void (*)(void* context, int32_t number, const std::string& code,
                                   const std::string& text1, const std::string& text2,
                                   const std::string& text3, const std::string& text4);

// 150: the cost-summary module.
class INTF_API TIntfCostSumMod : public TIntfBaseMod {
public:
    ~TIntfCostSumMod() override;
    int32_t GetModuleID() override { return ModuleId::CostSummary; }
    virtual bool SetRegionText(const std::string& regionText) = 0;
    virtual TCostData* GetCostData(int32_t flags) = 0;
    virtual void PickCostLines(TPickCostLineProc callback, void* context) = 0;
    virtual void FeeItemChanged(bool changed) = 0;
    virtual void RefreshCosts() = 0;
};

// 10101: the wizard module's catalogues, lines of the form name=value.
class INTF_API TIntfWizardMod : public TIntfMod {
public:
    ~TIntfWizardMod() override;
    int32_t GetModuleID() override { return ModuleId::Wizard; }
    virtual void GetBillLibraries(std::string& lines) = 0;         // query 1
    virtual void GetQuotaLibraries(std::string& lines) = 0;        // query 2
    virtual void GetDescriptionTemplates(std::string& lines) = 0;  // query 3
};

// 10103: the new-project wizard's answers about the document being created.
// The slots run in the query order 1, 2, 3, 4, 5, 18, 19, 6, 7 ... 13, 15, 14, 16, 17, 20.
class INTF_API TIntfNewProjectWizardMod : public TIntfMod {
public:
    ~TIntfNewProjectWizardMod() override;
    int32_t GetModuleID() override { return ModuleId::NewProjectWizard; }
    virtual void Query1(std::string& text) = 0;
    virtual void Query2(std::string& text) = 0;
    virtual void Query3(std::string& text) = 0;
    virtual void Query4(std::string& text) = 0;
    virtual void Query5(std::string& text) = 0;
    virtual void Query18(std::string& text) = 0;
    virtual void Query19(std::string& text) = 0;
    virtual void Query6(std::string& text) = 0;
    virtual void Query7(std::string& text) = 0;
    virtual void Query8(std::string& text) = 0;
    virtual void Query9(std::string& text) = 0;
    virtual void Query10(std::string& text) = 0;
    virtual void Query11(std::string& text) = 0;
    virtual int32_t Query12() = 0;
    virtual void Query13(std::string& text) = 0;
    virtual void Query15(std::string& text) = 0;
    virtual void Query14(std::string& text) = 0;
    virtual void Query16(std::string& text) = 0;
    virtual void Query17(std::string& text) = 0;
    virtual void Query20(std::string& text) = 0;
};
