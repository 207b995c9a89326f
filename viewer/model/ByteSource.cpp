/*
 * Copies bytes from memory or a stdio stream, reporting a shortage only through the returned
 * count.
 */
#include "ByteSource.h"

#include <algorithm>
#include <cstring>

size_t MemoryByteSource::Read(void* destination, size_t size) {
    // position_ never passes size_, so the subtraction cannot wrap: with 4 bytes left, a request
    // for 6 copies 4.
    const size_t count = std::min(size, size_ - position_);
    if (count > 0) {
        std::memcpy(destination, data_ + position_, count);
        position_ += count;
    }
    return count;
}

size_t FileByteSource::Read(void* destination, size_t size) {
    return size > 0 ? std::fread(destination, 1, size, file_) : 0;
}
