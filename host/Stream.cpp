#include "host/Stream.h"

#include <cstring>
#include <fstream>

const std::vector<uint8_t>& TMemoryStream::NoBytes() {
    static const std::vector<uint8_t> none;
    return none;
}

TMemoryStream& TMemoryStream::operator=(const TMemoryStream& other) {
    // The position is copied with the bytes.
    if (this != &other) Held = other.Held ? std::make_unique<Body>(*other.Held) : nullptr;
    return *this;
}

void TMemoryStream::SetBytes(std::vector<uint8_t> bytes) {
    if (bytes.empty())
        Held.reset();
    else
        Held = std::make_unique<Body>(Body{std::move(bytes), 0});
}

void TMemoryStream::Write(const void* buffer, size_t count) {
    if (count == 0) return;
    if (!Held) Held = std::make_unique<Body>();
    std::vector<uint8_t>& data = Held->Data;
    // Overwrites first and grows only past the end: 4 bytes written at position 2 of 3 give a size
    // of 6.
    if (Held->Pos + count > data.size()) data.resize(Held->Pos + count);
    std::memcpy(data.data() + Held->Pos, buffer, count);
    Held->Pos += count;
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
    const size_t n = std::min(count, Remaining());
    if (n) std::memcpy(buffer, Held->Data.data() + Held->Pos, n);
    if (Held) Held->Pos += n;
    return n;
}

bool TMemoryStream::LoadFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    // Gathered aside, so an early return leaves the former contents in place.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    if (file.bad()) return false;
    SetBytes(std::move(bytes));
    return true;
}

bool TMemoryStream::SaveToFile(const std::string& path) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(Bytes().data()), static_cast<std::streamsize>(Size()));
    file.close();
    return !file.fail();
}
