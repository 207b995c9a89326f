// Builds Windows bitmap files in memory, for the image reader's tests and fuzz seeds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace bmp {

using Bytes = std::vector<uint8_t>;
using Rgb = std::array<uint8_t, 3>;

inline void PutU16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutU32(Bytes& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

struct BmpFile {
    uint32_t infoSize = 40;  // 12 (core), 40, 52, 56, 108 or 124
    int32_t width = 0;
    int32_t height = 0;  // negative: rows stored top-down
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    std::vector<Rgb> palette;
    std::optional<uint32_t> colourCount;  // written as given; otherwise the palette size
    std::array<uint32_t, 3> masks = {};   // with compression 3: after a 40-byte header, or inside
    Bytes pixels;                         // exactly as stored in the file
    std::optional<uint32_t> pixelOffset;  // replaces the true offset, to make it lie

    Bytes Serialise() const {
        const bool core = infoSize == 12;
        const size_t entry = core ? 3 : 4;
        const size_t maskBytes = (compression == 3 && infoSize == 40) ? 12 : 0;
        const uint32_t offset =
            static_cast<uint32_t>(14 + infoSize + maskBytes + palette.size() * entry);
        Bytes out;
        out.push_back('B');
        out.push_back('M');
        PutU32(out, static_cast<uint32_t>(offset + pixels.size()));
        PutU32(out, 0);
        PutU32(out, pixelOffset ? *pixelOffset : offset);
        PutU32(out, infoSize);
        if (core) {
            PutU16(out, static_cast<uint32_t>(width));
            PutU16(out, static_cast<uint32_t>(height));
            PutU16(out, 1);
            PutU16(out, bitCount);
        } else {
            PutU32(out, static_cast<uint32_t>(width));
            PutU32(out, static_cast<uint32_t>(height));
            PutU16(out, 1);
            PutU16(out, bitCount);
            PutU32(out, compression);
            PutU32(out, static_cast<uint32_t>(pixels.size()));
            PutU32(out, 2835);
            PutU32(out, 2835);
            PutU32(out, colourCount ? *colourCount : static_cast<uint32_t>(palette.size()));
            PutU32(out, 0);
            for (uint32_t mask : masks) {
                if (out.size() < 14 + infoSize || maskBytes) PutU32(out, mask);
            }
            while (out.size() < 14 + infoSize + maskBytes) out.push_back(0);
        }
        for (const Rgb& colour : palette) {
            out.push_back(colour[2]);
            out.push_back(colour[1]);
            out.push_back(colour[0]);
            if (!core) out.push_back(0);
        }
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

// Rows of bytes, each padded to a multiple of 4 bytes.
inline Bytes PadRows(const std::vector<Bytes>& rows) {
    Bytes out;
    for (const Bytes& row : rows) {
        out.insert(out.end(), row.begin(), row.end());
        out.resize(out.size() + (4 - row.size() % 4) % 4, 0);
    }
    return out;
}

// Palette indices of one row packed at 1, 4 or 8 bits, most significant first.
inline Bytes PackIndices(const std::vector<unsigned>& indices, int bitCount) {
    Bytes row((indices.size() * bitCount + 7) / 8, 0);
    for (size_t x = 0; x < indices.size(); ++x) {
        const size_t bit = x * bitCount;
        row[bit / 8] |= static_cast<uint8_t>(indices[x] << (8 - bitCount - bit % 8));
    }
    return row;
}

}  // namespace bmp
