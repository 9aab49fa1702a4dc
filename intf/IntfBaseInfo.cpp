/*
 * Neutral defaults for the information operations: text reads give an empty string, writes are
 * dropped, and the operations with a bool result report false. The two float readers are
 * different: they convert whatever the virtual text readers return, so a class that overrides just
 * GetValue and GetGroupValue gets its numbers from here as well.
 */
#include "intf/IntfBaseInfo.h"

#include "shared/AppFuncs.h"

std::string TIntfBaseInfo::GetBudgetNo() {
    return {};
}

std::string TIntfBaseInfo::GetBudgetName() {
    return {};
}

void TIntfBaseInfo::SetBudgetNo(const std::string& /*text*/) {}

void TIntfBaseInfo::SetBudgetName(const std::string& /*text*/) {}

std::string TIntfBaseInfo::GetValue(const std::string& /*code*/) {
    return {};
}

bool TIntfBaseInfo::SetValue(const std::string& /*code*/, const std::string& /*value*/) {
    return false;
}

std::string TIntfBaseInfo::GetGroupValue(const std::string& /*code*/, int32_t /*group*/) {
    return {};
}

bool TIntfBaseInfo::SetGroupValue(const std::string& /*code*/, int32_t /*group*/,
                                  const std::string& /*value*/) {
    return false;
}

// GetValue is dispatched virtually, so the number follows the most derived override; the empty
// default text converts to 0.
double TIntfBaseInfo::GetFloat(const std::string& code) {
    return StrToFloatDef(GetValue(code), 0);
}

double TIntfBaseInfo::GetGroupFloat(const std::string& code, int32_t group) {
    return StrToFloatDef(GetGroupValue(code, group), 0);
}

void TIntfBaseInfo::RefreshBD() {}

void TIntfBaseInfo::RefreshCalcInfo() {}

void TIntfBaseInfo::RefreshRegionClass() {}

bool TIntfBaseInfo::CheckRequired(std::string& /*message*/, int32_t /*flagMask*/,
                                  bool /*showWindow*/) {
    return false;
}
