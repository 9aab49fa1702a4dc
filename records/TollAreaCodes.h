#pragma once
#include <string>

// The toll library's area codes ("TollChargeEditor.dll" beside the executable, reading
// Conf/TollCharge.Data) as one text; empty without the library or its function.
std::string ReadTollAreaCodes();
