// Windows bitmap (BMP) encoder for the generated textures and drawings:
// uncompressed 24-bit true colour and 8-bit palettised images, bottom-up rows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace assets {

struct Rgb {
    uint8_t r, g, b;
};

// Pixels stored top row first, left to right, three bytes (r, g, b) each.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// One palette index per pixel, top row first.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::array<Rgb, 256> palette{};
    std::vector<uint8_t> index;
};

// Bytes of one image row in the file: rows are padded to a multiple of 4.
int BmpRowStride(int width, int bitsPerPixel);

std::vector<uint8_t> EncodeBmp24(const RgbImage& image);
std::vector<uint8_t> EncodeBmp8(const IndexedImage& image);

// Writes the bytes to path through a temporary file renamed over it, so a
// failed run never leaves a half-written asset behind.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace assets
