/*
 * Declares the operations by which other modules read and write project information by item code,
 * optionally within a numbered group. The caller looks the module up by its id and then works
 * through the virtual operations, which a concrete module overrides as needed. Their declaration
 * order fixes the slots shared with plug-ins, so inserting or moving one breaks plug-ins already
 * built.
 */
#pragma once
#include <functional>
#include <string>

#include "intf/IntfBaseMod.h"

// (sender module, item code, previous content, new content)
using TInfoChangedEvent =
    std::function<void(TIntfMod* sender, const std::string& code, const std::string& previous,
                       const std::string& current)>;

constexpr int32_t BASEINFO_MODULE_ID = 110;

// Modules that hold a project's basic information (id 110): value-by-code operations
// for other modules.
class INTF_API TIntfBaseInfo : public TIntfBaseMod {
public:
    TIntfBaseInfo() = default;

    // A constant, so the id is already valid when Construct asks for it, before the derived
    // members are filled.
    int32_t GetModuleID() override { return BASEINFO_MODULE_ID; }

    // Continuing the slot order of TIntfBaseMod.
    virtual std::string GetBudgetNo();
    virtual std::string GetBudgetName();
    virtual void SetBudgetNo(const std::string& text);
    virtual void SetBudgetName(const std::string& text);
    virtual std::string GetValue(const std::string& code);
    virtual bool SetValue(const std::string& code, const std::string& value);
    virtual std::string GetGroupValue(const std::string& code, int32_t group);
    virtual bool SetGroupValue(const std::string& code, int32_t group, const std::string& value);
    virtual double GetFloat(const std::string& code);
    virtual double GetGroupFloat(const std::string& code, int32_t group);
    virtual void RefreshBD();
    virtual void RefreshCalcInfo();
    virtual void RefreshRegionClass();
    virtual bool CheckRequired(std::string& message, int32_t flagMask, bool showWindow);

    // Empty until someone assigns it; calling an empty std::function throws, so test it first.
    TInfoChangedEvent OnInfoChanged;
};
