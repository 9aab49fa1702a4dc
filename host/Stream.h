#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/HostApi.h"

// A growable byte buffer with a read/write position, as the records' blobs and the
// template files use it.
class HOST_API TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : Data(std::move(bytes)) {}

    size_t Size() const { return Data.size(); }
    size_t Position() const { return Pos; }
    void SetPosition(size_t pos) { Pos = pos <= Data.size() ? pos : Data.size(); }
    size_t Remaining() const { return Data.size() - Pos; }
    void Clear() {
        Data.clear();
        Pos = 0;
    }

    void Write(const void* buffer, size_t count);
    // Reads up to count bytes; returns how many were read.
    size_t Read(void* buffer, size_t count);

    const std::vector<uint8_t>& Bytes() const { return Data; }
    void SetBytes(std::vector<uint8_t> bytes) {
        Data = std::move(bytes);
        Pos = 0;
    }
    std::string AsString() const { return std::string(Data.begin(), Data.end()); }

    bool LoadFromFile(const std::string& path);
    bool SaveToFile(const std::string& path) const;

    bool operator==(const TMemoryStream& other) const { return Data == other.Data; }

private:
    std::vector<uint8_t> Data;
    size_t Pos = 0;
};

// Raised when a stream ends before a value that must be there.
struct HOST_API EStreamError : std::exception {
    explicit EStreamError(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};
