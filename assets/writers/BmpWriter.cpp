/*
 * Turns images in memory into complete BMP files held in byte vectors, and writes such vectors to
 * disk. Both encoders check the pixel count, let Headers validate the dimensions and start the
 * output, then append the rows from last to first. BmpRowStride supplies the padded row length to
 * the headers and the row loops alike, so the sizes declared in the header match the bytes
 * appended after it.
 */
#include "BmpWriter.h"

#include <cstdio>
#include <stdexcept>

namespace assets {
namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int32_t kPixelsPerMetre = 2835;  // 72 dots per inch

// Low byte first, as BMP requires; bits above the lowest 16 are dropped, which PutU32 avoids by
// splitting its value in two.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// File header and BITMAPINFOHEADER for an uncompressed bottom-up image.
std::vector<uint8_t> Headers(int width, int height, int bits, int paletteEntries) {
    // Must come before the casts below, which would turn a negative size into a huge unsigned one.
    if (width <= 0 || height <= 0) throw std::invalid_argument("empty image");
    const uint32_t paletteBytes = static_cast<uint32_t>(paletteEntries) * 4;
    // Where the pixels start: 14 + 40 = 54 for a 24-bit image, and 54 + 256 * 4 = 1078 with a full
    // palette.
    const uint32_t offset = kFileHeaderSize + kInfoHeaderSize + paletteBytes;
    const uint32_t imageBytes = static_cast<uint32_t>(BmpRowStride(width, bits)) * height;
    std::vector<uint8_t> out;
    // Room for the pixels too, which the encoders append to this same vector.
    out.reserve(offset + imageBytes);
    out.push_back('B');
    out.push_back('M');
    PutU32(out, offset + imageBytes);
    PutU32(out, 0);  // reserved
    PutU32(out, offset);
    PutU32(out, kInfoHeaderSize);
    PutU32(out, static_cast<uint32_t>(width));
    PutU32(out, static_cast<uint32_t>(height));  // positive: bottom row first
    PutU16(out, 1);                              // planes
    PutU16(out, static_cast<uint32_t>(bits));
    PutU32(out, 0);  // BI_RGB, no compression
    PutU32(out, imageBytes);
    PutU32(out, kPixelsPerMetre);
    PutU32(out, kPixelsPerMetre);
    PutU32(out, static_cast<uint32_t>(paletteEntries));
    PutU32(out, 0);  // every colour matters
    return out;
}

}  // namespace

// Rounds the row's bits up to whole 32-bit words. Five pixels of 24 bits make 120 bits: (120 + 31)
// / 32 = 4 words, or 16 bytes, one of them padding after 15 bytes of colour.
int BmpRowStride(int width, int bitsPerPixel) {
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

std::vector<uint8_t> EncodeBmp24(const RgbImage& image) {
    // The row loops index the pixels without further checks, so they depend on this exact match.
    if (image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3)
        throw std::invalid_argument("pixel count does not match the size");
    std::vector<uint8_t> out = Headers(image.width, image.height, 24, 0);
    const int stride = BmpRowStride(image.width, 24);
    for (int row = image.height - 1; row >= 0; --row) {
        const uint8_t* src = &image.rgb[static_cast<size_t>(row) * image.width * 3];
        for (int x = 0; x < image.width; ++x) {
            // BMP stores blue first, so the three bytes are swapped from the image's r, g, b
            // order.
            out.push_back(src[3 * x + 2]);
            out.push_back(src[3 * x + 1]);
            out.push_back(src[3 * x + 0]);
        }
        for (int pad = image.width * 3; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> EncodeBmp8(const IndexedImage& image) {
    if (image.index.size() != static_cast<size_t>(image.width) * image.height)
        throw std::invalid_argument("pixel count does not match the size");
    std::vector<uint8_t> out = Headers(image.width, image.height, 8, 256);
    for (const Rgb& c : image.palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        // Palette entries take four bytes, the last one reserved.
        out.push_back(0);
    }
    const int stride = BmpRowStride(image.width, 8);
    for (int row = image.height - 1; row >= 0; --row) {
        const uint8_t* src = &image.index[static_cast<size_t>(row) * image.width];
        out.insert(out.end(), src, src + image.width);
        for (int pad = image.width; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Kept beside the target, so the rename does not have to cross file systems.
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes buffered data and can fail even after a full fwrite, so its result counts.
    // The file is closed after a short write too.
    const bool closed = std::fclose(file) == 0;
    // The order of the tests matters: the rename is tried only when both writing and closing
    // succeeded.
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace assets
