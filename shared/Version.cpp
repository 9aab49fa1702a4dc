/*
 * Returns the version text that the build defines as BASEINFO_VERSION.
 */
#include "shared/Version.h"

#ifndef BASEINFO_VERSION
#error "the build gives BASEINFO_VERSION"
#endif

const char* ProgramVersion() {
    return BASEINFO_VERSION;
}
