#include "intf/Registry.h"

// Out of line so that the registries' vtables live in this library only.
TAppRegistry::~TAppRegistry() = default;
TDocRegistry::~TDocRegistry() = default;
