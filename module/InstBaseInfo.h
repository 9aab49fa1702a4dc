#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "intf/BaseInfoExtension.h"
#include "intf/IntfBaseInfo.h"

class TInfoMan;
class TBaseInfoForm;
struct InfoManFactories;
class TIntfCostSumMod;
class TIntfCoefficientMod;

// The basic-information module of this library (id 110). It owns its window and the
// records manager and hands every document and value operation to the manager.
//
class TInstBaseInfo : public TIntfBaseInfo, public TBaseInfoExtension {
public:
    TInstBaseInfo();
    ~TInstBaseInfo() override;

    // TIntfMod
    TFormClass GetFormClass() override;
    bool InitModule() override;
    bool OpenModule() override;
    bool SaveModule() override;
    bool CloseModule() override;
    bool Reserved6() override;
    bool RefreshView() override;

    // TIntfBaseInfo
    std::string GetBudgetNo() override;
    std::string GetBudgetName() override;
    void SetBudgetNo(const std::string& text) override;
    void SetBudgetName(const std::string& text) override;
    std::string GetValue(const std::string& code) override;
    bool SetValue(const std::string& code, const std::string& value) override;
    std::string GetGroupValue(const std::string& code, int32_t group) override;
    bool SetGroupValue(const std::string& code, int32_t group, const std::string& value) override;
    void RefreshBD() override;
    void RefreshCalcInfo() override;
    void RefreshRegionClass() override;
    bool CheckRequired(std::string& message, int32_t flagMask, bool showWindow) override;

    // TBaseInfoExtension (InstBaseInfoExtension)
    int32_t ExtensionVersion() const override;
    bool CanUndo() override;
    bool CanRedo() override;
    bool Undo() override;
    bool Redo() override;
    void ShowFind() override;
    bool WriteReportPdf(const std::string& path) override;
    bool PreviewReport() override;
    bool PrintReport() override;
    void SetChartVisible(bool visible) override;
    bool ChartVisible() override;
    bool CompareWith(const std::string& otherDocument) override;

    // A registered module with id 150 (140) that is not of the cost-summary
    // (coefficient) class counts as missing.
    TIntfCostSumMod* Module150 = nullptr;      // not owned
    TIntfCoefficientMod* Module140 = nullptr;  // not owned
    // Owned; present from the end of construction until destruction begins.
    std::unique_ptr<TInfoMan> InfoMan;

private:
    // Binds the managers to the window's tree lists (budget, attributes, calculation,
    // indicators, online filing); redone on every InitModule. Without a window the managers
    // only learn their groups.
    void bindTrees();
    void releaseInfoMan();
    // The window's keys for the report: Ctrl+P preview, Ctrl+Shift+P print, Ctrl+Shift+E PDF.
    void installReportKeys();
    bool exportReportPdf();
    TBaseInfoForm* window() const;
    // The tree managers, the indicator manager, the compile-description window and the
    // window's calls that the records manager creates and uses.
    InfoManFactories managerFactories();
};
