/*
 * Writes each region class it is given to the call log, then stores it.
 */
#include "app/modules/RegionModule.h"

#include <string>

TRegionModule::TRegionModule(TCallLog& log) : Log(log) {
    Construct();
}

void TRegionModule::SetRegionClass(int32_t regionClass) {
    Log.Add(ModuleId::RegionDependent, "SetRegionClass", std::to_string(regionClass));
    RegionClass = regionClass;
}
