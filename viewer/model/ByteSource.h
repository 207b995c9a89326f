// Where the model reader takes its bytes from: a file or a range of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to size bytes into destination and returns how many it copied;
    // fewer than size only at the end of the data (or on a read error).
    virtual size_t Read(void* destination, size_t size) = 0;
};

class MemoryByteSource final : public ByteSource {
public:
    MemoryByteSource(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
    size_t Read(void* destination, size_t size) override;

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Reads an open stdio stream; the caller keeps ownership of the stream.
class FileByteSource final : public ByteSource {
public:
    explicit FileByteSource(std::FILE* file) : file_(file) {}
    size_t Read(void* destination, size_t size) override;

private:
    std::FILE* file_;
};
