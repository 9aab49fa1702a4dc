// libFuzzer target: the toll data file as the toll library reads it (GetAreaCodes, its only
// call). Whatever the bytes, the length asked for and the text given agree, and a buffer that
// is too small gets nothing but an empty text (AddressSanitizer sees every byte past it).
#include <cstdint>
#include <cstring>
#include <vector>

#include "tollcharge/TollChargeApi.h"
#include "tools/fuzz/targets/FuzzInput.h"

extern "C" std::int32_t GetAreaCodes(char* buffer, std::int32_t bufferSize, const char* path);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzFile file(data, size);
    const std::string path = file.Path();
    const std::int32_t length = GetAreaCodes(nullptr, 0, path.c_str());
    if (length < -1) __builtin_trap();
    if (length == -1) return 0;
    std::vector<char> whole(static_cast<size_t>(length) + 1, '\x7f');
    if (GetAreaCodes(whole.data(), length + 1, path.c_str()) != length) __builtin_trap();
    if (std::strlen(whole.data()) != static_cast<size_t>(length)) __builtin_trap();
    if (length > 0) {
        std::vector<char> small(static_cast<size_t>(length), '\x7f');
        if (GetAreaCodes(small.data(), length, path.c_str()) != length || small[0] != 0)
            __builtin_trap();
    }
    return 0;
}
