#pragma once
// The fuzz input as a file for readers that take a path: an anonymous file in memory,
// named through /proc, gone with its descriptor.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

class TFuzzFile {
public:
    TFuzzFile(const uint8_t* data, size_t size) : fd_(::memfd_create("fuzz-input", 0)) {
        if (fd_ < 0) __builtin_trap();
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd_, data + done, size - done);
            if (n <= 0) __builtin_trap();
            done += static_cast<size_t>(n);
        }
    }
    ~TFuzzFile() { ::close(fd_); }
    TFuzzFile(const TFuzzFile&) = delete;
    TFuzzFile& operator=(const TFuzzFile&) = delete;
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};
