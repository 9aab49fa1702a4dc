#pragma once

#include <string>

#include "platform/Api.h"
#include "platform/CellStore.h"

namespace platform {

// Text of a cell value: integers in decimal, numbers in the shortest general form
// (15 significant digits, no exponent for ordinary magnitudes), nothing as "".
PLATFORM_API std::string cellText(const TCellValue& v);
PLATFORM_API std::string cellText(const TCellView& v);

}  // namespace platform
