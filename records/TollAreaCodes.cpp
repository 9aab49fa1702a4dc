#include "records/TollAreaCodes.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "host/Utils.h"
#include "tollcharge/TollChargeApi.h"

std::string ReadTollAreaCodes() {
    const std::string library = GetExeDir() + "/" + kTollChargeLibraryName;
    // Unloaded whatever happens during the call.
    const std::unique_ptr<void, void (*)(void*)> handle(LoadLibrary(library), FreeLibrary);
    if (!handle) return {};
    std::string codes;
    if (auto proc = reinterpret_cast<GetAreaCodesFn>(
            GetProcAddress(handle.get(), kGetAreaCodesFunctionName))) {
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
