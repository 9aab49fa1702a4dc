#include "records/TollAreaCodes.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/LoadedLibrary.h"
#include "host/Utils.h"
#include "tollcharge/TollChargeApi.h"

std::string ReadTollAreaCodes() {
    const std::string library = GetExeDir() + "/" + kTollChargeLibraryName;
    // Unloaded whatever happens during the call.
    const TLoadedLibrary toll(library);
    if (!toll) return {};
    std::string codes;
    if (auto proc = toll.Function<GetAreaCodesFn>(kGetAreaCodesFunctionName)) {
        const std::string dataFile = ParsePath("$APPDIR\\Conf\\TollCharge.Data");
        const int32_t needed = proc(nullptr, 0, dataFile.c_str());
        // A pick list of area codes is small; refuse what no sane file holds.
        if (needed > 0 && needed < (16 << 20)) {
            std::vector<char> buffer(static_cast<size_t>(needed) + 1, '\0');
            if (proc(buffer.data(), static_cast<int32_t>(buffer.size()), dataFile.c_str()) >= 0)
                codes.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
        }
    }
    return codes;
}
