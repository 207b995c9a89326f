// Reader of Windows bitmap (BMP) files for the viewer's textures.
//
// Every colour depth (1, 4, 8, 16, 24 and 32 bits), uncompressed, with bit fields
// or run-length encoded (RLE4, RLE8), stored bottom-up or top-down. The pixels come
// back as red, green, blue bytes, rows packed one after another, the bottom row of
// the picture first. On failure an "Error" box gives the reason and nothing is
// returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 3 bytes
};

// Pictures above this many pixels are refused ("Out of memory.") before anything
// is allocated for them.
inline constexpr int64_t kMaxBmpPixels = int64_t{1} << 25;

std::optional<RgbImage> LoadBmp(const char* path);

// The same over bytes in memory; maxPixels lowers the size limit (the fuzz target
// uses it to stay fast).
std::optional<RgbImage> LoadBmpFromMemory(const uint8_t* data, size_t size,
                                          int64_t maxPixels = kMaxBmpPixels);

}  // namespace platform
