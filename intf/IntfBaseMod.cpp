/*
 * Stores the two host data modules without taking ownership and gives the reserved slots neutral
 * results.
 */
#include "intf/IntfBaseMod.h"

void TIntfBaseMod::SetUnitProject(TIoModule* module) {
    UnitProject = module;
}

void TIntfBaseMod::SetProjectGroup(TIoModule* module) {
    ProjectGroup = module;
}

int32_t TIntfBaseMod::Reserved9() {
    return 0;
}

void TIntfBaseMod::Reserved10() {}

void TIntfBaseMod::Reserved11() {}

int32_t TIntfBaseMod::Reserved12() {
    return 0;
}
