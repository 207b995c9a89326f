/*
 * Decodes BMP pictures, from a file or from memory, into RGB pixels of three bytes each, stored
 * without row padding and with the bottom row first. LoadBmp reads a regular file within a size
 * limit and passes its bytes to LoadBmpFromMemory, which runs a BmpDecoder once. The decoder
 * validates the header, then loads the palette, then expands either plain rows or run-length
 * codes; the later steps rely on the checks of the earlier ones. Inside the decoder a problem is
 * thrown as a Failure; the loaders turn it into a message box and an empty result.
 */
#include "BmpImage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "Message.h"
#include "RegularFile.h"

namespace platform {
namespace {

constexpr const char* kUnknownFormat = "Unknown DIB file format.";
constexpr const char* kConversionError = "Image file conversion error.";
constexpr const char* kOutOfMemory = "Out of memory.";

constexpr size_t kFileHeaderSize = 14;
// The largest file a picture within the pixel limit can take: 32 bits a pixel, with room for
// the headers, a palette and what some writers leave after the pixels. Larger files are
// refused before anything is read.
constexpr size_t kMaxFileSize = static_cast<size_t>(kMaxBmpPixels) * 4 + (size_t{1} << 20);

// Values as they stand in the file's compression field; one without a name here ends in the
// default case of ReadHeader.
enum Compression : uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6,
};

// Thrown inside the decoder only, with one of the reasons above.
struct Failure {
    const char* reason;
};

// Puts the little-endian bytes together one by one, so neither alignment nor the machine's byte
// order matters. The caller makes sure the bytes are there.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// One colour channel described by a bit mask, widened or narrowed to 8 bits.
class Channel {
public:
    Channel() = default;
    // Finds where the mask starts and how many bits it has: 0x7C00 gives shift 10 and 5 bits. A
    // mask of 0 leaves a channel that always reads 0.
    explicit Channel(uint32_t mask) {
        if (mask == 0) return;
        shift_ = 0;
        while (((mask >> shift_) & 1u) == 0) ++shift_;
        const uint32_t field = mask >> shift_;
        // Adding 1 to an unbroken run of ones clears them all: 0x1F & 0x20 is 0, whereas 0x1B &
        // 0x1C is 0x18 and is refused.
        if ((field & (field + 1)) != 0) throw Failure{kUnknownFormat};  // not contiguous
        bits_ = 0;
        while (bits_ < 32 && ((field >> bits_) & 1u)) ++bits_;
        mask_ = mask;
    }

    uint8_t Of(uint32_t pixel) const {
        if (mask_ == 0) return 0;
        const uint32_t value = (pixel & mask_) >> shift_;
        // Wide channels keep their top 8 bits: the 10-bit value 1023 becomes 255.
        if (bits_ >= 8) return static_cast<uint8_t>(value >> (bits_ - 8));
        const uint32_t max = (1u << bits_) - 1;
        // Scales to the full range with rounding: for 5 bits, 31 gives 255 and 16 gives (4080 +
        // 15) / 31 = 132. max is never 0, since a nonzero mask has at least one bit.
        return static_cast<uint8_t>((value * 255 + max / 2) / max);
    }

private:
    uint32_t mask_ = 0;
    int shift_ = 0;
    int bits_ = 0;
};

// What ReadHeader found, already checked: the bit count suits the compression, and both dimensions
// are positive and within the pixel limit.
struct Header {
    int64_t width = 0;
    int64_t height = 0;  // rows, always positive here
    bool topDown = false;
    int bitCount = 0;
    uint32_t compression = kRgb;
    uint32_t masks[3] = {};
    size_t headersEnd = 0;  // file header, information header
    // Equals headersEnd unless colour masks stand between a 40-byte header and the palette.
    size_t paletteOffset = 0;
    size_t paletteEntrySize = 4;
    uint32_t colourCount = 0;
    uint32_t pixelOffset = 0;  // 0 when the file does not say
};

class BmpDecoder {
public:
    // The data is not copied and must outlive the decoder. A caller may lower the pixel limit but
    // not raise it above kMaxBmpPixels.
    BmpDecoder(const uint8_t* data, size_t size, int64_t maxPixels)
        : data_(data), size_(data ? size : 0), maxPixels_(std::min(maxPixels, kMaxBmpPixels)) {}

    RgbImage Decode();

private:
    Header ReadHeader() const;
    void ReadPalette(const Header& header);
    void DecodeUncompressed(const Header& header, size_t offset);
    void DecodeRunLength(const Header& header, size_t offset);

    // Stores one pixel, fileRow counting rows in file order. Files usually start with the bottom
    // row, which becomes row 0 here; top-down files are turned over to match. There is no bounds
    // check: the caller keeps x and fileRow inside the picture.
    void Put(int64_t x, int64_t fileRow, const uint8_t* rgb) {
        const int64_t row = topDown_ ? image_.height - 1 - fileRow : fileRow;
        uint8_t* out = &image_.pixels[static_cast<size_t>((row * image_.width + x) * 3)];
        out[0] = rgb[0];
        out[1] = rgb[1];
        out[2] = rgb[2];
    }
    void PutIndex(int64_t x, int64_t fileRow, unsigned index) {
        Put(x, fileRow, palette_[index & 0xFF]);
    }

    const uint8_t* data_;
    size_t size_;
    int64_t maxPixels_;
    uint8_t palette_[256][3] = {};  // entries the file does not give stay black
    bool topDown_ = false;
    RgbImage image_;
};

Header BmpDecoder::ReadHeader() const {
    // A missing signature means another format; a file that has it but stops too early is reported
    // as a conversion error.
    if (size_ < 2 || data_[0] != 'B' || data_[1] != 'M') throw Failure{kUnknownFormat};
    // The four bytes more are the information header's own size, read below.
    if (size_ < kFileHeaderSize + 4) throw Failure{kConversionError};
    Header header;
    header.pixelOffset = U32(data_ + 10);
    const uint8_t* info = data_ + kFileHeaderSize;
    const uint32_t infoSize = U32(info);
    const bool os2 = infoSize == 16 || infoSize == 64;
    if (infoSize != 12 && infoSize != 16 && infoSize != 40 && infoSize != 52 && infoSize != 56 &&
        infoSize != 64 && infoSize != 108 && infoSize != 124) {
        throw Failure{kUnknownFormat};
    }
    // size_ is at least 18 here, so the subtraction cannot wrap. From here on, every field inside
    // infoSize bytes can be read.
    if (infoSize > size_ - kFileHeaderSize) throw Failure{kConversionError};
    header.headersEnd = kFileHeaderSize + infoSize;
    header.paletteOffset = header.headersEnd;

    // The 12-byte header has unsigned 16-bit dimensions, so it cannot mark a picture as top-down,
    // and its palette entries have three bytes instead of four.
    if (infoSize == 12) {
        header.width = U16(info + 4);
        header.height = U16(info + 6);
        header.bitCount = U16(info + 10);
        header.paletteEntrySize = 3;
    } else {
        header.width = static_cast<int32_t>(U32(info + 4));
        // Widened to 64 bits before the sign is changed, because the lowest 32-bit value has no
        // positive counterpart in 32 bits.
        const int64_t height = static_cast<int32_t>(U32(info + 8));
        header.topDown = height < 0;
        header.height = height < 0 ? -height : height;
        header.bitCount = U16(info + 14);
        // The 16-byte header ends with the bit count; it keeps the defaults, no compression and a
        // full palette.
        if (infoSize >= 40) {
            header.compression = U32(info + 16);
            header.colourCount = U32(info + 32);
        }
    }
    // The later OS/2 header gives 3 and 4 other meanings (Huffman, 24-bit RLE).
    if (os2 && header.compression != kRgb && header.compression != kRle8 &&
        header.compression != kRle4) {
        throw Failure{kUnknownFormat};
    }

    switch (header.compression) {
        case kRgb:
            if (header.bitCount != 1 && header.bitCount != 4 && header.bitCount != 8 &&
                header.bitCount != 16 && header.bitCount != 24 && header.bitCount != 32) {
                throw Failure{kUnknownFormat};
            }
            if (infoSize == 12 && header.bitCount != 1 && header.bitCount != 4 &&
                header.bitCount != 8 && header.bitCount != 24) {
                throw Failure{kUnknownFormat};
            }
            // Without masks in the file, 16-bit pixels hold 5 bits a channel, and 32-bit pixels
            // hold 8 with the top byte ignored.
            if (header.bitCount == 16) {
                header.masks[0] = 0x7C00, header.masks[1] = 0x03E0, header.masks[2] = 0x001F;
            } else if (header.bitCount == 32) {
                header.masks[0] = 0xFF0000, header.masks[1] = 0xFF00, header.masks[2] = 0xFF;
            }
            break;
        case kRle8:
            if (header.bitCount != 8) throw Failure{kUnknownFormat};
            break;
        case kRle4:
            if (header.bitCount != 4) throw Failure{kUnknownFormat};
            break;
        case kBitFields:
        case kAlphaBitFields: {
            if (header.bitCount != 16 && header.bitCount != 32) throw Failure{kUnknownFormat};
            // With the plain 40-byte header the masks follow it; later headers hold them.
            const uint8_t* masks = info + 40;
            if (infoSize == 40) {
                // The fourth mask, for alpha, is only stepped over so that the palette offset
                // comes out right; its value is not used.
                const size_t maskBytes = header.compression == kAlphaBitFields ? 16 : 12;
                if (maskBytes > size_ - header.paletteOffset) throw Failure{kConversionError};
                header.paletteOffset += maskBytes;
            }
            // Byte 40 is right in both cases: just after a 40-byte header, or inside one of 52
            // bytes or more.
            for (int i = 0; i < 3; ++i) header.masks[i] = U32(masks + 4 * i);
            break;
        }
        default:
            throw Failure{kUnknownFormat};  // JPEG, PNG and other embedded formats
    }

    if (header.width <= 0 || header.height <= 0) throw Failure{kConversionError};
    // Neither dimension exceeds 2^31, so the 64-bit product cannot overflow. Refusing here comes
    // before any pixel memory is asked for.
    if (header.width > maxPixels_ || header.height > maxPixels_ ||
        header.width * header.height > maxPixels_) {
        throw Failure{kOutOfMemory};
    }
    return header;
}

void BmpDecoder::ReadPalette(const Header& header) {
    if (header.bitCount > 8) return;
    const uint32_t full = 1u << header.bitCount;
    // 0 stands for a full palette, and a larger count is cut to what the bit count can address:
    // 1000 colours at 4 bits become 16.
    uint32_t count = header.colourCount == 0 ? full : std::min(header.colourCount, full);
    // The palette is never read from the pixel data: some writers announce more
    // colours than they store before it.
    if (header.pixelOffset != 0 && header.pixelOffset >= header.paletteOffset) {
        // With the palette at 54, pixels at 62 and 4-byte entries, only 2 colours are read
        // whatever the header announces.
        const size_t room = (header.pixelOffset - header.paletteOffset) / header.paletteEntrySize;
        count = static_cast<uint32_t>(std::min<size_t>(count, room));
    }
    if (header.paletteOffset > size_ ||
        size_t{count} * header.paletteEntrySize > size_ - header.paletteOffset) {
        throw Failure{kConversionError};
    }
    const uint8_t* entry = data_ + header.paletteOffset;
    for (uint32_t i = 0; i < count; ++i, entry += header.paletteEntrySize) {
        // Entries are stored blue, green, red; palette_ holds them in the order of the output.
        palette_[i][0] = entry[2];
        palette_[i][1] = entry[1];
        palette_[i][2] = entry[0];
    }
}

RgbImage BmpDecoder::Decode() {
    const Header header = ReadHeader();
    ReadPalette(header);

    size_t offset = header.pixelOffset;
    // No offset given: the pixels follow the palette. An 8-bit picture with a 40-byte header and a
    // full palette has them at 54 + 256 * 4 = 1078.
    if (offset == 0) {
        offset = header.paletteOffset;
        if (header.bitCount <= 8) {
            const uint32_t full = 1u << header.bitCount;
            const uint32_t count =
                header.colourCount == 0 ? full : std::min(header.colourCount, full);
            offset += size_t{count} * header.paletteEntrySize;
        }
    }
    // Pixel data inside the headers or past the end of the file: the sizes lie.
    if (offset < header.headersEnd || offset > size_) throw Failure{kConversionError};

    // Must be set before the first Put, which uses it to choose the row.
    topDown_ = header.topDown;
    image_.width = static_cast<int>(header.width);
    image_.height = static_cast<int>(header.height);
    try {
        image_.pixels.assign(static_cast<size_t>(header.width * header.height * 3), 0);
    } catch (const std::bad_alloc&) {
        throw Failure{kOutOfMemory};
    }
    if (header.compression == kRle8 || header.compression == kRle4) {
        // Pixels that the runs skip keep the first colour of the palette.
        for (int64_t y = 0; y < header.height; ++y) {
            for (int64_t x = 0; x < header.width; ++x) PutIndex(x, y, 0);
        }
        DecodeRunLength(header, offset);
    } else {
        DecodeUncompressed(header, offset);
    }
    // Moves the pixels out, so a decoder serves for one picture only.
    return std::move(image_);
}

void BmpDecoder::DecodeUncompressed(const Header& header, size_t offset) {
    const uint64_t rowBits = static_cast<uint64_t>(header.width) * header.bitCount;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits make 120 bits, hence 16 bytes. Three such
    // rows need 16 * 2 + 15 = 47 bytes.
    const uint64_t stride = (rowBits + 31) / 32 * 4;
    // The last row may lack its padding.
    const uint64_t needed = stride * static_cast<uint64_t>(header.height - 1) + (rowBits + 7) / 8;
    // Decode has made sure that offset is not past size_. This one check covers all the reads of
    // the loops below, which have none of their own.
    if (needed > size_ - offset) throw Failure{kConversionError};

    // Built before any pixel is written, so a broken mask fails at once. For palette and 24-bit
    // pictures the masks are 0 and the channels go unused.
    const Channel red(header.masks[0]), green(header.masks[1]), blue(header.masks[2]);
    for (int64_t y = 0; y < header.height; ++y) {
        const uint8_t* row = data_ + offset + static_cast<size_t>(stride * y);
        for (int64_t x = 0; x < header.width; ++x) {
            switch (header.bitCount) {
                case 1:
                    // The leftmost pixel is in the highest bit: x = 10 reads byte 1 shifted right
                    // by 5.
                    PutIndex(x, y, (row[x / 8] >> (7 - x % 8)) & 1u);
                    break;
                case 4:
                    // An even x takes the high half of the byte, an odd x the low half.
                    PutIndex(x, y, (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xFu);
                    break;
                case 8:
                    PutIndex(x, y, row[x]);
                    break;
                case 24: {
                    const uint8_t* p = row + x * 3;
                    const uint8_t rgb[3] = {p[2], p[1], p[0]};
                    Put(x, y, rgb);
                    break;
                }
                default: {  // 16 and 32 bits, through the channel masks
                    const uint32_t pixel =
                        header.bitCount == 16 ? U16(row + x * 2) : U32(row + x * 4);
                    const uint8_t rgb[3] = {red.Of(pixel), green.Of(pixel), blue.Of(pixel)};
                    Put(x, y, rgb);
                    break;
                }
            }
        }
    }
}

// Runs of (count, value); a count of 0 escapes: 0 ends the row, 1 ends the picture,
// 2 moves right and up by the next two bytes, 3 and more start that many literal
// pixels, padded to 16 bits. Pixels past the right edge are dropped; data that ends
// inside a code is an error, data that ends between codes ends the picture.
void BmpDecoder::DecodeRunLength(const Header& header, size_t offset) {
    const bool four = header.compression == kRle4;
    const uint8_t* p = data_ + offset;
    const uint8_t* const end = data_ + size_;
    int64_t x = 0, y = 0;
    // Each code takes two bytes, so a single byte left over ends the picture without an error.
    while (y < header.height && end - p >= 2) {
        const unsigned count = p[0];
        const unsigned value = p[1];
        p += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i, ++x) {
                // x still advances past the right edge, so a run that is too long never spills
                // into the next row.
                if (x >= header.width) continue;
                // With 4 bits the two halves of the value alternate: count 5 and value 0x1A give
                // 1, A, 1, A, 1.
                PutIndex(x, y, four ? (i % 2 ? value & 0xFu : value >> 4) : value);
            }
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (end - p < 2) throw Failure{kConversionError};
            // A move may leave the picture: past the right edge pixels are dropped until the row
            // ends, and past the last row the loop stops.
            x += p[0];
            y += p[1];
            p += 2;
        } else {
            // Five 4-bit literals take 3 bytes and are padded to 4.
            const size_t bytes = four ? (value + 1) / 2 : value;
            const size_t padded = (bytes + 1) & ~size_t{1};
            if (static_cast<size_t>(end - p) < bytes) throw Failure{kConversionError};
            for (unsigned i = 0; i < value; ++i, ++x) {
                if (x >= header.width) continue;
                PutIndex(x, y, four ? (i % 2 ? p[i / 2] & 0xFu : p[i / 2] >> 4) : p[i]);
            }
            // The check above asks only for the pixel bytes; padding missing at the end of the
            // data is accepted, and p never passes end.
            p += std::min(padded, static_cast<size_t>(end - p));
        }
    }
}

// Returns the empty result as well, so a caller can report and leave in one statement.
std::optional<RgbImage> Report(const char* reason) {
    ShowMessage(reason, "Error");
    return std::nullopt;
}

}  // namespace

std::optional<RgbImage> LoadBmpFromMemory(const uint8_t* data, size_t size, int64_t maxPixels) {
    try {
        return BmpDecoder(data, size, maxPixels).Decode();
    } catch (const Failure& failure) {
        return Report(failure.reason);
    } catch (const std::bad_alloc&) {
        // Memory can also run out outside the decoder's own allocation check; it is reported in
        // the same way.
        return Report(kOutOfMemory);
    }
}

std::optional<RgbImage> LoadBmp(const char* path) {
    const std::string name = path ? path : "";
    // Only a regular file: a FIFO would hang the viewer, a device would never end.
    std::FILE* file = path ? OpenRegularFile(path) : nullptr;
    if (!file) {
        ShowMessage("Failed to open DIB file " + name + ".\n", "Error");
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    bool tooBig = false;
    struct stat status {};
    // The size is tested before any reading. If fstat fails, status stays zero, nothing is
    // reserved and the limit in the loop below does the work.
    if (fstat(fileno(file), &status) == 0 && static_cast<uint64_t>(status.st_size) > kMaxFileSize) {
        std::fclose(file);
        return Report(kOutOfMemory);
    }
    try {
        if (status.st_size > 0) bytes.reserve(static_cast<size_t>(status.st_size));
        uint8_t buffer[65536];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            // Catches a file that grows while it is read, or whose size was not known.
            if (bytes.size() + got > kMaxFileSize) {
                tooBig = true;
                break;
            }
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
    } catch (const std::bad_alloc&) {
        tooBig = true;
    }
    // Must be asked before fclose, after which the stream may not be used.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (tooBig) return Report(kOutOfMemory);
    if (readError) {
        ShowMessage("Failed to open DIB file " + name + ".\n", "Error");
        return std::nullopt;
    }
    // An empty file arrives here with size 0 and is reported as an unknown format.
    return LoadBmpFromMemory(bytes.data(), bytes.size());
}

}  // namespace platform
