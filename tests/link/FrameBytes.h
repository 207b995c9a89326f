// Builds glove frames for the tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace linktest {

using Bytes = std::vector<uint8_t>;

// Check byte of a frame: (channel + value) mod 255 on 32 bits.
inline uint8_t CheckByte(uint32_t channel, uint32_t value) {
    return static_cast<uint8_t>((channel + value) % 255u);
}

// The value's bytes, most significant first, in `width` bytes (0: as few as it takes).
inline Bytes ValueBytes(uint32_t value, int width = 0) {
    Bytes out;
    for (uint32_t v = value; v != 0; v >>= 8) out.insert(out.begin(), static_cast<uint8_t>(v));
    while (static_cast<int>(out.size()) < width) out.insert(out.begin(), 0);
    return out;
}

inline Bytes FrameWithCheck(uint8_t channel, const Bytes& valueBytes, uint8_t check) {
    // Sized once and filled in place: gcc 12 at -O2 and above takes the growth path of
    // vector::insert for an overflow (-Warray-bounds) when the frame grows piece by piece.
    Bytes out(valueBytes.size() + 4);
    out[0] = channel;
    out[1] = 0x2C;
    std::copy(valueBytes.begin(), valueBytes.end(), out.begin() + 2);
    out[out.size() - 2] = check;
    out[out.size() - 1] = 0x00;
    return out;
}

inline Bytes Frame(uint8_t channel, uint32_t value, int width = 2) {
    return FrameWithCheck(channel, ValueBytes(value, width), CheckByte(channel, value));
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Head(const Bytes& b, size_t n) {
    return Bytes(b.begin(), b.begin() + n);
}
inline Bytes Tail(const Bytes& b, size_t n) {
    return Bytes(b.begin() + n, b.end());
}

}  // namespace linktest
