#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/HostApi.h"

// A growable byte buffer with a read/write position, as the records' blobs and the
// template files use it.
class HOST_API TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) { SetBytes(std::move(bytes)); }
    TMemoryStream(const TMemoryStream& other) { *this = other; }
    TMemoryStream& operator=(const TMemoryStream& other);
    TMemoryStream(TMemoryStream&&) noexcept = default;
    TMemoryStream& operator=(TMemoryStream&&) noexcept = default;

    size_t Size() const { return Held ? Held->Data.size() : 0; }
    size_t Position() const { return Held ? Held->Pos : 0; }
    void SetPosition(size_t pos) {
        if (Held) Held->Pos = pos <= Held->Data.size() ? pos : Held->Data.size();
    }
    size_t Remaining() const { return Size() - Position(); }
    void Clear() { Held.reset(); }

    void Write(const void* buffer, size_t count);
    // Reads up to count bytes; returns how many were read.
    size_t Read(void* buffer, size_t count);

    const std::vector<uint8_t>& Bytes() const { return Held ? Held->Data : NoBytes(); }
    void SetBytes(std::vector<uint8_t> bytes);
    std::string AsString() const { return std::string(Bytes().begin(), Bytes().end()); }

    bool LoadFromFile(const std::string& path);
    bool SaveToFile(const std::string& path) const;

    bool operator==(const TMemoryStream& other) const { return Bytes() == other.Bytes(); }

private:
    struct Body {
        std::vector<uint8_t> Data;
        size_t Pos = 0;
    };
    static const std::vector<uint8_t>& NoBytes();
    // Nothing until the first byte: a record's blob, mostly empty, costs one pointer.
    std::unique_ptr<Body> Held;
};

// Raised when a stream ends before a value that must be there.
struct HOST_API EStreamError : std::exception {
    explicit EStreamError(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};
