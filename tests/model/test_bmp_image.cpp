// The BMP reader, fed with bitmaps built in memory for every depth and layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "BmpBuilder.h"
#include "BmpImage.h"
#include "HostileFiles.h"
#include "MessageCapture.h"
#include "TempDir.h"

using namespace bmp;

namespace {

// Draws a small picture from formulas, encodes it in many BMP layouts and compares the decoded
// bytes with those computed from the same formulas. The formulas count rows from the top, and the
// file builders translate file rows with TopOf. The expected bytes are red, green, blue with the
// bottom row first, whichever way the file was stored. Hand-written cases add channel scaling,
// run-length streams and damaged files. MessageCapture checks the other half of the contract: a
// refusal shows one box with its reason.
constexpr int kWidth = 5;  // odd, so that every depth pads its rows
constexpr int kHeight = 3;

// The picture as seen, top row first: palette indices and their colours.
unsigned IndexAt(int x, int top, unsigned colours) {
    // At x 4, top 2 the sum is 23, which gives index 23 of 200 colours, 7 of 16 and 1 of 2.
    return static_cast<unsigned>(x * 3 + top * 5 + 1) % colours;
}

// Each channel has its own factor, so swapped channels show; larger indices wrap at 256. Index 0
// is (1, 255, 3) and not black, which tells a pixel of index 0 from one that was merely zeroed.
Rgb PaletteColour(unsigned i) {
    return {static_cast<uint8_t>(i * 16 + 1), static_cast<uint8_t>(255 - i * 8),
            static_cast<uint8_t>(i * 5 + 3)};
}

// Nothing wraps within 5 x 3: the far corner, x 4 and top 2, is (202, 164, 158).
Rgb DirectColour(int x, int top) {
    return {static_cast<uint8_t>(x * 50 + top), static_cast<uint8_t>(top * 80 + x),
            static_cast<uint8_t>(200 - x * 10 - top)};
}

std::vector<Rgb> Palette(unsigned colours) {
    std::vector<Rgb> palette;
    for (unsigned i = 0; i < colours; ++i) palette.push_back(PaletteColour(i));
    return palette;
}

// File row y holds picture row (top) kHeight - 1 - y when stored bottom-up.
int TopOf(int fileRow, bool topDown) {
    return topDown ? fileRow : kHeight - 1 - fileRow;
}

BmpFile Indexed(int bitCount, bool topDown, uint32_t infoSize = 40) {
    // 200 entries make the 8-bit palette shorter than the 256 that the depth allows; the picture
    // itself uses no index above 23.
    const unsigned colours = bitCount == 8 ? 200 : 1u << bitCount;
    BmpFile file;
    file.infoSize = infoSize;
    file.width = kWidth;
    // A negative height is how BMP marks rows stored from the top down.
    file.height = topDown ? -kHeight : kHeight;
    file.bitCount = static_cast<uint16_t>(bitCount);
    file.palette = Palette(colours);
    std::vector<Bytes> rows;
    for (int y = 0; y < kHeight; ++y) {
        std::vector<unsigned> indices;
        for (int x = 0; x < kWidth; ++x) indices.push_back(IndexAt(x, TopOf(y, topDown), colours));
        rows.push_back(PackIndices(indices, bitCount));
    }
    file.pixels = PadRows(rows);
    return file;
}

// Takes no storage order, because the decoder must return the same bytes for both.
Bytes ExpectedIndexed(int bitCount) {
    const unsigned colours = bitCount == 8 ? 200 : 1u << bitCount;
    Bytes out;
    for (int bottom = 0; bottom < kHeight; ++bottom) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb c = PaletteColour(IndexAt(x, kHeight - 1 - bottom, colours));
            out.insert(out.end(), c.begin(), c.end());
        }
    }
    return out;
}

// 24 and 32 bits; 32 bits with masks stores blue in the low byte like BI_RGB, or
// red there when swapped.
BmpFile Direct(int bitCount, bool topDown, uint32_t compression = 0, bool redLow = false,
               uint32_t infoSize = 40) {
    BmpFile file;
    file.infoSize = infoSize;
    file.width = kWidth;
    file.height = topDown ? -kHeight : kHeight;
    file.bitCount = static_cast<uint16_t>(bitCount);
    file.compression = compression;
    // redLow has to come with compression 3, as the callers pass it, since masks count only for
    // bit fields.
    if (redLow)
        file.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
    else if (compression == 3)
        file.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    std::vector<Bytes> rows;
    for (int y = 0; y < kHeight; ++y) {
        Bytes row;
        for (int x = 0; x < kWidth; ++x) {
            const Rgb c = DirectColour(x, TopOf(y, topDown));
            // Pixels are little-endian, so the first byte written is the low one: red under the
            // mask 0x000000FF, otherwise blue.
            if (redLow)
                row.insert(row.end(), {c[0], c[1], c[2]});
            else
                row.insert(row.end(), {c[2], c[1], c[0]});
            // The fourth byte belongs to no channel. A value other than zero shows whether it
            // leaks into the result.
            if (bitCount == 32) row.push_back(0x5A);
        }
        rows.push_back(row);
    }
    // At 24 bits the 15 bytes of a row get one byte of padding; at 32 bits its 20 bytes are
    // already a multiple of four.
    file.pixels = PadRows(rows);
    return file;
}

Bytes ExpectedDirect() {
    Bytes out;
    for (int bottom = 0; bottom < kHeight; ++bottom) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb c = DirectColour(x, kHeight - 1 - bottom);
            out.insert(out.end(), c.begin(), c.end());
        }
    }
    return out;
}

// Two 16-bit pixels per row, one row: the channel widths decide the scaling.
BmpFile SixteenBit(uint32_t compression, std::array<uint32_t, 3> masks,
                   std::vector<uint16_t> pixels) {
    BmpFile file;
    // The width follows from the number of pixels given; two of them fill four bytes.
    file.width = static_cast<int32_t>(pixels.size());
    file.height = 1;
    file.bitCount = 16;
    file.compression = compression;
    file.masks = masks;
    Bytes row;
    for (uint16_t p : pixels) PutU16(row, p);
    file.pixels = PadRows({row});
    return file;
}

// A complete file with the size and the pixels it must decode to, in red, green, blue order from
// the bottom row up.
struct DecodeCase {
    std::string what;
    Bytes file;
    int width;
    int height;
    Bytes pixels;
};

Bytes Concat(std::initializer_list<Rgb> colours) {
    Bytes out;
    for (const Rgb& c : colours) out.insert(out.end(), c.begin(), c.end());
    return out;
}

std::vector<DecodeCase> DecodeCases() {
    std::vector<DecodeCase> cases;
    for (int bits : {1, 4, 8}) {
        for (bool topDown : {false, true}) {
            cases.push_back({std::to_string(bits) + " bits" + (topDown ? " top-down" : ""),
                             Indexed(bits, topDown).Serialise(), kWidth, kHeight,
                             ExpectedIndexed(bits)});
        }
        // The 12-byte header holds an unsigned height, so it has no top-down form.
        cases.push_back({std::to_string(bits) + " bits, core header",
                         Indexed(bits, false, 12).Serialise(), kWidth, kHeight,
                         ExpectedIndexed(bits)});
    }
    for (bool topDown : {false, true}) {
        const std::string layout = topDown ? " top-down" : "";
        cases.push_back({"24 bits" + layout, Direct(24, topDown).Serialise(), kWidth, kHeight,
                         ExpectedDirect()});
        cases.push_back({"32 bits" + layout, Direct(32, topDown).Serialise(), kWidth, kHeight,
                         ExpectedDirect()});
        cases.push_back({"32 bits, bit fields" + layout, Direct(32, topDown, 3).Serialise(), kWidth,
                         kHeight, ExpectedDirect()});
        // The stored bytes are swapped along with the masks, so the expected picture stays the
        // same.
        cases.push_back({"32 bits, red in the low byte" + layout,
                         Direct(32, topDown, 3, true).Serialise(), kWidth, kHeight,
                         ExpectedDirect()});
    }
    cases.push_back({"24 bits, core header", Direct(24, false, 0, false, 12).Serialise(), kWidth,
                     kHeight, ExpectedDirect()});
    // In these sizes the masks lie inside the header, whereas with 40 bytes they follow it. Red in
    // the low byte makes a reader that ignores them return swapped colours.
    for (uint32_t infoSize : {52u, 56u, 108u, 124u}) {
        cases.push_back({"32 bits, masks in a " + std::to_string(infoSize) + "-byte header",
                         Direct(32, true, 3, true, infoSize).Serialise(), kWidth, kHeight,
                         ExpectedDirect()});
    }
    // 5-bit channels: 0 -> 0, 1 -> 8, 16 -> 132, 31 -> 255.
    cases.push_back({"16 bits 5-5-5",
                     SixteenBit(0, {}, {(31 << 10) | (16 << 5) | 1, (1 << 10) | 31}).Serialise(), 2,
                     1, Concat({{255, 132, 8}, {8, 0, 255}})});
    // 6-bit green: 32 -> 130, 63 -> 255.
    cases.push_back({"16 bits 5-6-5 bit fields",
                     SixteenBit(3, {0xF800, 0x07E0, 0x001F}, {(16 << 11) | (32 << 5) | 31, 63 << 5})
                         .Serialise(),
                     2, 1, Concat({{132, 130, 255}, {0, 255, 0}})});
    // 4-bit channels in the order blue, green, red from the top: 15 -> 255, 8 -> 136.
    cases.push_back({"16 bits 4-4-4 bit fields, no red",
                     SixteenBit(3, {0, 0x0F00, 0xF000}, {0xF800, 0x0F00}).Serialise(), 2, 1,
                     Concat({{0, 136, 255}, {0, 255, 0}})});
    {  // 10-bit channels: the top 8 bits are kept.
        BmpFile file;
        file.width = 2;
        file.height = 1;
        file.bitCount = 32;
        file.compression = 3;
        file.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
        Bytes row;
        // Dropping two bits turns 1023, 512 and 4 into 255, 128 and 1; in the next pixel 3, 1020
        // and 1023 become 0, 255 and 255.
        PutU32(row, (1023u << 20) | (512u << 10) | 4u);
        PutU32(row, (3u << 20) | (1020u << 10) | 1023u);
        file.pixels = row;
        cases.push_back(
            {"32 bits 10-10-10", file.Serialise(), 2, 1, Concat({{255, 128, 1}, {0, 255, 255}})});
    }
    {  // The last row may lack its padding.
        Bytes bytes = Direct(24, false).Serialise();
        // Removes just the one padding byte and leaves the 15 colour bytes of the last row whole.
        // One byte less is a failure, tested further down.
        bytes.resize(bytes.size() - 1);
        cases.push_back({"24 bits, last row unpadded", bytes, kWidth, kHeight, ExpectedDirect()});
    }
    {  // Indices past the palette are black; the palette may be shorter than 2^bits.
        BmpFile file;
        file.width = 3;
        file.height = 1;
        file.bitCount = 8;
        file.palette = {{10, 20, 30}, {40, 50, 60}};
        file.pixels = PadRows({{1, 0, 7}});
        cases.push_back({"8 bits, short palette", file.Serialise(), 3, 1,
                         Concat({{40, 50, 60}, {10, 20, 30}, {0, 0, 0}})});
    }
    return cases;
}

// Run-length pictures of 5 x 3, decoded into palette indices, bottom row first.
struct RunLengthCase {
    std::string what;
    int bitCount;
    bool topDown;
    Bytes data;
    // Bottom row first even for a top-down stream, whose first row therefore comes last: the run
    // of 8 ends the list.
    std::vector<unsigned> indices;
};

// A stream is made of byte pairs, a count and the value to repeat. After a count of 0, the second
// byte 0 ends the row, 1 ends the picture, 2 moves right and on by the next two bytes, and 3 or
// more announces that many literal indices, padded to an even number of bytes. Pixels that are
// skipped or never reached take index 0.
std::vector<RunLengthCase> RunLengthCases() {
    // In the right-edge case the run 9 3 fills the five pixels of its row and drops the other
    // four. In the delta over a row, one pixel is written, then 2 1 moves from x 1 to x 3 of the
    // next row, which is entry 8. At 4 bits a run alternates the two halves of its byte, so 5 0x12
    // gives 1 2 1 2 1, and three literals occupy two bytes without padding.
    return {
        {"RLE8 runs, literals, delta, ends",
         8,
         false,
         {3, 4, 2, 7, 0, 0,               // row 0: 4 4 4 7 7
          0, 3, 1, 2, 3, 0, 2, 9, 0, 0,   // row 1: literal 1 2 3 (padded), then 9 9
          1, 5, 0, 2, 3, 0, 1, 6, 0, 1},  // row 2: 5, skip 3, 6; end of picture
         {4, 4, 4, 7, 7, 1, 2, 3, 9, 9, 5, 0, 0, 0, 6}},
        {"RLE8 top-down",
         8,
         true,
         {5, 8, 0, 0, 5, 9, 0, 0, 5, 10, 0, 1},
         {10, 10, 10, 10, 10, 9, 9, 9, 9, 9, 8, 8, 8, 8, 8}},
        {"RLE8 run past the right edge, no end marker",
         8,
         false,
         {9, 3, 0, 0, 0, 2, 1, 0, 0, 4, 11, 12, 13, 14},
         {3, 3, 3, 3, 3, 0, 11, 12, 13, 14, 0, 0, 0, 0, 0}},
        {"RLE8 delta over a row",
         8,
         false,
         {1, 5, 0, 2, 2, 1, 1, 6, 0, 1},
         {5, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0}},
        {"RLE4 runs, literals, delta",
         4,
         false,
         {5, 0x12, 0,    0,                              // 1 2 1 2 1
          0, 5,    0x34, 0x56, 0x70, 0, 0, 0,            // literal 3 4 5 6 7 (padded)
          2, 0xAB, 0,    2,    1,    0, 2, 0xCD, 0, 1},  // A B, skip 1, C D
         {1, 2, 1, 2, 1, 3, 4, 5, 6, 7, 10, 11, 0, 12, 13}},
        {"RLE4 odd literal",
         4,
         false,
         {0, 3, 0x9A, 0xB0, 2, 0xEE, 0, 1},
         {9, 10, 11, 14, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
}

Bytes RunLengthFile(int bitCount, bool topDown, const Bytes& data, int width = kWidth,
                    int height = kHeight) {
    BmpFile file;
    file.width = width;
    file.height = topDown ? -height : height;
    file.bitCount = static_cast<uint16_t>(bitCount);
    file.compression = bitCount == 8 ? 1 : 2;
    // Sixteen entries even at 8 bits, so test data must keep its indices below 16: the reader
    // paints larger ones black, while PaletteColour would still compute a colour.
    file.palette = Palette(16);
    // The stream goes in as it is; run-length data has no padded rows.
    file.pixels = data;
    return file.Serialise();
}

}  // namespace

TEST(BmpImage, DecodesEveryDepthAndLayout) {
    for (const DecodeCase& c : DecodeCases()) {
        SCOPED_TRACE(c.what);
        // A new capture for each case starts with an empty list, so a box left by one case cannot
        // be blamed on the next.
        MessageCapture messages;
        const auto image = platform::LoadBmpFromMemory(c.file.data(), c.file.size());
        // A failed ASSERT leaves the whole test, so the later cases do not run; the trace names
        // the one that failed.
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->pixels, c.pixels);
        EXPECT_TRUE(messages.boxes().empty());
    }
}

TEST(BmpImage, DecodesRunLengthPictures) {
    for (const RunLengthCase& c : RunLengthCases()) {
        SCOPED_TRACE(c.what);
        MessageCapture messages;
        const Bytes file = RunLengthFile(c.bitCount, c.topDown, c.data);
        const auto image = platform::LoadBmpFromMemory(file.data(), file.size());
        ASSERT_TRUE(image.has_value());
        ASSERT_EQ(image->width, kWidth);
        ASSERT_EQ(image->height, kHeight);
        Bytes expected;
        for (unsigned index : c.indices) {
            // Index 0 goes through the palette as well, so unwritten pixels must come out as (1,
            // 255, 3).
            const Rgb colour = PaletteColour(index);
            expected.insert(expected.end(), colour.begin(), colour.end());
        }
        EXPECT_EQ(image->pixels, expected);
        EXPECT_TRUE(messages.boxes().empty());
    }
}

TEST(BmpImage, ReadsFilesLikeMemory) {
    MessageCapture messages;
    TempDir dir;
    const Bytes bytes = Indexed(4, true).Serialise();
    const auto image = platform::LoadBmp(dir.Write("skin.bmp", bytes).c_str());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->pixels, ExpectedIndexed(4));
    EXPECT_TRUE(messages.boxes().empty());
}

TEST(BmpImage, FailuresSayWhyAndReturnNothing) {
    TempDir dir;
    const std::string missing = dir.path() + "/absent.bmp";
    const std::string unknown = "Unknown DIB file format.";
    const std::string conversion = "Image file conversion error.";
    const std::string memory = "Out of memory.";

    struct Case {
        std::string what;
        Bytes file;
        std::string reason;
    };
    std::vector<Case> cases;
    const Bytes good = Direct(24, false).Serialise();
    // Overwrites bytes in a copy of the valid file without growing it, so the patch must fit.
    // Numbers are little-endian, and a short patch leaves the higher bytes of the field alone.
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes out = good;
        std::copy(bytes.begin(), bytes.end(), out.begin() + at);
        return out;
    };
    cases.push_back({"empty", {}, unknown});
    cases.push_back({"not a bitmap", patched(0, {'P', 'K'}), unknown});
    // The signature is right, but five bytes cannot hold the 14-byte file header, hence a
    // conversion error and not an unknown format.
    cases.push_back({"only a signature", {'B', 'M', 0, 0, 0}, conversion});
    cases.push_back({"header size unknown", patched(14, {0xE8, 0x03}), unknown});
    // The size is a known one, but 14 + 124 bytes exceed this file of 102.
    cases.push_back({"header size larger than the file", patched(14, {124}), conversion});
    cases.push_back({"2 bits per pixel", patched(28, {2}), unknown});
    cases.push_back({"64 bits per pixel", patched(28, {64}), unknown});
    cases.push_back({"JPEG inside", patched(30, {4}), unknown});
    cases.push_back({"RLE8 at 24 bits", patched(30, {1}), unknown});
    cases.push_back({"bit fields at 24 bits", patched(30, {3}), unknown});
    cases.push_back({"width 0", patched(18, {0}), conversion});
    cases.push_back({"height 0", patched(22, {0}), conversion});
    // The four bytes are -5. Unlike height, width has no meaning for a negative value.
    cases.push_back({"negative width", patched(18, {0xFB, 0xFF, 0xFF, 0xFF}), conversion});
    // Sets the offset to 4096, far past the end; the next case sets 20, before the header has
    // ended.
    cases.push_back({"pixel data past the end", patched(10, {0x00, 0x10}), conversion});
    cases.push_back({"pixel data inside the header", patched(10, {20}), conversion});
    {
        Bytes bytes = good;
        bytes.resize(bytes.size() - 2);  // one byte of the last row missing
        cases.push_back({"pixel data cut short", bytes, conversion});
    }
    {
        BmpFile file = Indexed(8, false);
        file.pixels.clear();
        Bytes bytes = file.Serialise();
        // With the pixels gone the palette ends the file: 200 entries of 4 bytes, of which the
        // last 75 are cut.
        bytes.resize(bytes.size() - 300);  // into the palette
        cases.push_back({"palette past the end", bytes, conversion});
    }
    {
        BmpFile file = Direct(32, false, 3);
        // The red mask has two separate groups of bits, so it describes no single channel value.
        file.masks = {0x00FF00FF, 0x0000FF00, 0};
        cases.push_back({"mask with a hole", file.Serialise(), unknown});
    }
    {
        Bytes bytes = Direct(32, false, 3).Serialise();
        // The two headers take 54 bytes, which leaves 6 of the 12 that the three masks need.
        bytes.resize(60);  // masks cut after the header
        cases.push_back({"masks past the end", bytes, conversion});
    }
    // Six literals are announced and three follow. In the next case the move lacks its second
    // byte.
    cases.push_back(
        {"RLE8 literal cut short", RunLengthFile(8, false, {0, 6, 1, 2, 3}), conversion});
    cases.push_back(
        {"RLE4 delta cut short", RunLengthFile(4, false, {2, 0x11, 0, 2, 1}), conversion});
    // The product is 10,000,000,000 pixels, which does not fit in 32 bits; the refusal must come
    // from the true size.
    cases.push_back(
        {"huge width and height", RunLengthFile(8, false, {0, 1}, 100000, 100000), memory});
    // 33,558,528 pixels, refused by the limit that applies when the caller passes none.
    cases.push_back(
        {"one pixel above the limit", RunLengthFile(8, false, {0, 1}, 8193, 4096), memory});
    // The magnitude 2^31 does not fit in int32_t, so the sign has to be removed in a wider type
    // for the size check to answer.
    cases.push_back({"height of -2^31", patched(22, {0, 0, 0, 0x80}), memory});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageCapture messages;
        // For the empty case the size is 0 and data() may be null.
        EXPECT_FALSE(platform::LoadBmpFromMemory(c.file.data(), c.file.size()).has_value());
        ASSERT_EQ(messages.boxes().size(), 1u);
        EXPECT_EQ(messages.boxes()[0].text, c.reason);
        EXPECT_EQ(messages.boxes()[0].caption, "Error");

        // Empties the list so that the next count covers the file reader alone, which must give
        // the same reason as the memory reader.
        messages.Clear();
        // Each case overwrites the same file, as Write truncates it on opening.
        EXPECT_FALSE(platform::LoadBmp(dir.Write("case.bmp", c.file).c_str()).has_value());
        ASSERT_EQ(messages.boxes().size(), 1u);
        EXPECT_EQ(messages.boxes()[0].text, c.reason);
    }

    // Created only after the loop: the captures inside it remove the handler when they end, and
    // would have silenced this one.
    MessageCapture messages;
    EXPECT_FALSE(platform::LoadBmp(missing.c_str()).has_value());
    ASSERT_EQ(messages.boxes().size(), 1u);
    EXPECT_EQ(messages.boxes()[0].text, "Failed to open DIB file " + missing + ".\n");
    EXPECT_EQ(messages.boxes()[0].caption, "Error");
}

TEST(BmpImage, OnlyRegularFilesAreOpenedOthersAreRefusedAtOnce) {
    TempDir dir;
    HostileFiles hostile(dir.path());
    for (const HostileFiles::Name& name : hostile.names()) {
        SCOPED_TRACE(name.what);
        MessageCapture messages;
        // Starts as true, so the check below also fails if the reader never gets to assign it.
        bool loaded = true;
        // Opening a named pipe for reading normally blocks until a writer appears, so the call
        // runs under a guard that reports such a wait instead of hanging the test.
        EXPECT_TRUE(hostile.RunUnblocked([&] {
            loaded = platform::LoadBmp(name.path.c_str()).has_value();
        })) << "the reader waited for a writer";
        EXPECT_FALSE(loaded);
        ASSERT_EQ(messages.boxes().size(), 1u);
        EXPECT_EQ(messages.boxes()[0].text, "Failed to open DIB file " + name.path + ".\n");
        EXPECT_EQ(messages.boxes()[0].caption, "Error");
    }
}

TEST(BmpImage, AFileLargerThanAnyPictureWithinTheLimitIsRefusedUnread) {
    TempDir dir;
    // Sparse: nothing of it is on the disk, and the reader must not read it.
    const std::string path = dir.Write("huge.bmp", Direct(24, false).Serialise());
    // Extends the file to 3 GiB while its start remains a valid 5 x 3 picture, so only the file
    // size can cause the refusal. The shift is done in off_t because 3 << 30 overflows a 32-bit
    // int.
    ASSERT_EQ(truncate(path.c_str(), off_t{3} << 30), 0);
    MessageCapture messages;
    EXPECT_FALSE(platform::LoadBmp(path.c_str()).has_value());
    ASSERT_EQ(messages.boxes().size(), 1u);
    EXPECT_EQ(messages.boxes()[0].text, "Out of memory.");
}

TEST(BmpImage, LargeRunLengthPictureWithinTheLimitLoads) {
    MessageCapture messages;
    // Four bytes of data stand for 4,194,304 pixels: a run of 255, then the end of the picture. A
    // small file is therefore no sign of a small result.
    const Bytes file = RunLengthFile(8, false, {255, 7, 0, 1}, 2048, 2048);
    const auto image = platform::LoadBmpFromMemory(file.data(), file.size());
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->pixels.size(), size_t{2048} * 2048 * 3);
    const Rgb seven = PaletteColour(7), zero = PaletteColour(0);
    // Pixel 254 is the last of the run and pixel 255 the first one never written; their reds are
    // 113 and 1. The final byte is the blue of the last pixel.
    EXPECT_EQ(image->pixels[254 * 3], seven[0]);
    EXPECT_EQ(image->pixels[255 * 3], zero[0]);
    EXPECT_EQ(image->pixels.back(), zero[2]);
}

TEST(BmpImage, PixelLimitIsInclusive) {
    MessageCapture messages;
    const Bytes file = Direct(24, false).Serialise();
    // The picture has 15 pixels: a limit of 15 accepts it and 14 refuses it.
    EXPECT_TRUE(platform::LoadBmpFromMemory(file.data(), file.size(), kWidth * kHeight));
    EXPECT_TRUE(messages.boxes().empty());
    EXPECT_FALSE(platform::LoadBmpFromMemory(file.data(), file.size(), kWidth * kHeight - 1));
    // The first call showed nothing, so this single box belongs to the second.
    ASSERT_EQ(messages.boxes().size(), 1u);
    EXPECT_EQ(messages.boxes()[0].text, "Out of memory.");
}
