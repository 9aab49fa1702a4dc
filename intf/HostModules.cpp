#include "intf/HostModules.h"

// Out of line so that each class's vtable and type information live in this library only.
TIntfProjectGroupMod::~TIntfProjectGroupMod() = default;
TIntfBillMod::~TIntfBillMod() = default;
TIntfRegionMod::~TIntfRegionMod() = default;
TIntfPriceSumMod::~TIntfPriceSumMod() = default;
TIntfCoefficientMod::~TIntfCoefficientMod() = default;
TIntfCostSumMod::~TIntfCostSumMod() = default;
TIntfWizardMod::~TIntfWizardMod() = default;
TIntfNewProjectWizardMod::~TIntfNewProjectWizardMod() = default;
