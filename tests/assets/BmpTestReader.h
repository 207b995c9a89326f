// A reader of the uncompressed BMP files the generators write (8 and 24 bits),
// for the tests and the preview: the headers as stored, and the pixels as RGB.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "TestFiles.h"

namespace testreader {

// One parsed image. rgb is filled for both depths, while palette and index stay empty for 24-bit
// files. Pixel counts from the top left and checks no bounds: in an image 4 wide, Pixel(1, 2)
// reads from byte (2 * 4 + 1) * 3 = 27.
struct Bmp {
    uint32_t fileSize = 0, dataOffset = 0, infoSize = 0;
    int32_t width = 0, height = 0;
    uint16_t planes = 0, bitCount = 0;
    uint32_t compression = 0, imageSize = 0, coloursUsed = 0;
    std::vector<std::array<uint8_t, 3>> palette;  // r, g, b
    std::vector<uint8_t> index;                   // 8-bit images: top row first
    std::vector<uint8_t> rgb;                     // every image: top row first
    std::array<uint8_t, 3> Pixel(int x, int y) const {
        const size_t at = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
};

// Checks the headers, then the palette, then the pixel area, and throws std::runtime_error at the
// first mismatch, so a caller never gets a half-filled image. A negative height, which marks a
// top-down BMP, is refused.
inline Bmp ParseBmp(const std::vector<uint8_t>& b) {
    // Little-endian and bounds-checked; u32 is built from two of these reads and so inherits the
    // check.
    auto u16 = [&](size_t at) {
        if (at + 2 > b.size()) throw std::runtime_error("BMP cut short");
        return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
    };
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(u16(at)) | (static_cast<uint32_t>(u16(at + 2)) << 16);
    };
    // 54 bytes are the 14-byte file header plus the 40-byte info header, enough for every fixed
    // field read below.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') throw std::runtime_error("not a BMP file");
    Bmp bmp;
    bmp.fileSize = u32(2);
    bmp.dataOffset = u32(10);
    bmp.infoSize = u32(14);
    bmp.width = static_cast<int32_t>(u32(18));
    bmp.height = static_cast<int32_t>(u32(22));
    bmp.planes = u16(26);
    bmp.bitCount = u16(28);
    bmp.compression = u32(30);
    bmp.imageSize = u32(34);
    bmp.coloursUsed = u32(46);
    if (bmp.width <= 0 || bmp.height <= 0 || bmp.compression != 0)
        throw std::runtime_error("unsupported BMP layout");
    if (bmp.bitCount == 8) {
        // A count of 0 means the full palette of 256 colours.
        const uint32_t entries = bmp.coloursUsed ? bmp.coloursUsed : 256;
        for (uint32_t i = 0; i < entries; ++i) {
            // The palette follows the info header in entries of 4 bytes: blue, green, red and one
            // unused. With an info size of 40, entry 2 starts at 14 + 40 + 8 = 62.
            const size_t at = 14 + bmp.infoSize + 4 * i;
            if (at + 4 > b.size()) throw std::runtime_error("palette cut short");
            bmp.palette.push_back({b[at + 2], b[at + 1], b[at]});
        }
    } else if (bmp.bitCount != 24) {
        throw std::runtime_error("unsupported BMP depth");
    }
    // Stored rows are padded to a multiple of 4 bytes. A 24-bit row 5 pixels wide has 15 bytes of
    // colour and a stride of (120 + 31) / 32 * 4 = 16.
    const size_t stride = ((static_cast<size_t>(bmp.width) * bmp.bitCount + 31) / 32) * 4;
    // This one check covers every row read in the loop below.
    if (bmp.dataOffset + stride * bmp.height > b.size())
        throw std::runtime_error("pixels cut short");
    bmp.rgb.resize(static_cast<size_t>(bmp.width) * bmp.height * 3);
    if (bmp.bitCount == 8) bmp.index.resize(static_cast<size_t>(bmp.width) * bmp.height);
    for (int row = 0; row < bmp.height; ++row) {
        // The file stores the bottom row first, so row 0 of the result comes from the last stored
        // row.
        const uint8_t* src = &b[bmp.dataOffset + stride * (bmp.height - 1 - row)];
        for (int x = 0; x < bmp.width; ++x) {
            uint8_t* dst = &bmp.rgb[(static_cast<size_t>(row) * bmp.width + x) * 3];
            if (bmp.bitCount == 24) {
                dst[0] = src[3 * x + 2];
                dst[1] = src[3 * x + 1];
                dst[2] = src[3 * x];
            } else {
                const uint8_t i = src[x];
                bmp.index[static_cast<size_t>(row) * bmp.width + x] = i;
                if (i >= bmp.palette.size()) throw std::runtime_error("index past the palette");
                for (int c = 0; c < 3; ++c) dst[c] = bmp.palette[i][c];
            }
        }
    }
    return bmp;
}

}  // namespace testreader
