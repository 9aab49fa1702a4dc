#include "host/Stream.h"

#include <cstring>
#include <fstream>

void TMemoryStream::Write(const void* buffer, size_t count) {
    if (count == 0) return;
    if (Pos + count > Data.size()) Data.resize(Pos + count);
    std::memcpy(Data.data() + Pos, buffer, count);
    Pos += count;
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
    size_t n = std::min(count, Remaining());
    if (n) std::memcpy(buffer, Data.data() + Pos, n);
    Pos += n;
    return n;
}

bool TMemoryStream::LoadFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    if (file.bad()) return false;
    SetBytes(std::move(bytes));
    return true;
}

bool TMemoryStream::SaveToFile(const std::string& path) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(Data.data()),
               static_cast<std::streamsize>(Data.size()));
    file.close();
    return !file.fail();
}
