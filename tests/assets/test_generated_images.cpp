// The generated pictures as their readers need them: the skin texture, the
// 256-colour hand drawing of the input configuration dialog and the icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "BmpTestReader.h"
#include "ThreeDsTestReader.h"

namespace {

const std::string kDataDir = CHIROLAB_DATA_DIR;

testreader::Bmp Load(const char* name) {
    return testreader::ParseBmp(testreader::ReadFileBytes(kDataDir + "/" + name));
}

TEST(GeneratedImages, SkinTextureIsTrueColourWithPowerOfTwoSides) {
    const testreader::Bmp bmp = Load("skin.bmp");
    EXPECT_EQ(bmp.width, 256);
    EXPECT_EQ(bmp.height, 256);
    EXPECT_EQ(bmp.bitCount, 24);
    EXPECT_EQ(bmp.planes, 1);
    EXPECT_EQ(bmp.compression, 0u);
    EXPECT_EQ(bmp.dataOffset, 54u);
    EXPECT_EQ(bmp.fileSize, 54u + 256u * 256u * 3u);
    // A skin tone everywhere: red over green over blue, no dark or white spots.
    for (int y = 0; y < bmp.height; y += 7)
        for (int x = 0; x < bmp.width; x += 5) {
            const auto c = bmp.Pixel(x, y);
            ASSERT_GT(c[0], c[1]) << x << "," << y;
            ASSERT_GT(c[1], c[2]) << x << "," << y;
            ASSERT_GT(c[2], 100) << x << "," << y;
            ASSERT_LT(c[0], 255) << x << "," << y;
        }
}

TEST(GeneratedImages, HandDrawingIs256ColoursAtTheDialogSize) {
    const testreader::Bmp bmp = Load("hand_drawing.bmp");
    EXPECT_EQ(bmp.width, 284);
    EXPECT_EQ(bmp.height, 241);
    EXPECT_EQ(bmp.bitCount, 8);
    EXPECT_EQ(bmp.compression, 0u);
    EXPECT_EQ(bmp.coloursUsed, 256u);
    ASSERT_EQ(bmp.palette.size(), 256u);
    EXPECT_EQ(bmp.dataOffset, 54u + 1024u);
    EXPECT_EQ(bmp.fileSize, 54u + 1024u + 284u * 241u);  // 284 is a multiple of 4: no padding
    // Shades of grey only.
    for (const auto& c : bmp.palette) {
        EXPECT_EQ(c[0], c[1]);
        EXPECT_EQ(c[1], c[2]);
    }
}

TEST(GeneratedImages, HandDrawingIsAGreyHandOnWhiteWithBlackCaptions) {
    const testreader::Bmp bmp = Load("hand_drawing.bmp");
    ASSERT_EQ(bmp.width, 284);
    int white = 0, grey = 0, black = 0;
    int leftmostGrey = bmp.width;
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x) {
            const int g = bmp.Pixel(x, y)[0];
            if (g == 255) ++white;
            if (g >= 150 && g <= 230) {
                ++grey;
                if (y > 30 && y < 220)
                    leftmostGrey = std::min(leftmostGrey, x);  // off the captions
            }
            if (g < 40) ++black;
        }
    const int total = bmp.width * bmp.height;
    EXPECT_GT(white, total * 35 / 100) << "a white background";
    EXPECT_GT(grey, total * 25 / 100) << "a grey hand";
    EXPECT_GT(black, 600) << "black captions and leader lines";
    EXPECT_LT(black, total * 8 / 100);
    for (auto [x, y] : {std::pair{0, 0}, {283, 0}, {0, 240}, {283, 240}})
        EXPECT_EQ(bmp.Pixel(x, y)[0], 255) << "corner " << x << "," << y;
    // Fingertips near the left edge; the wrist runs out of the right edge.
    EXPECT_LT(leftmostGrey, 20);
    EXPECT_GT(leftmostGrey, 0);
    int wristRows = 0;
    for (int y = 0; y < bmp.height; ++y) {
        const int g = bmp.Pixel(bmp.width - 1, y)[0];
        if (g < 240) ++wristRows;
    }
    EXPECT_GT(wristRows, 30);
    // The captions: ink in the top band and the bottom band, where no hand is.
    auto inkIn = [&](int top, int bottom) {
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < bmp.width; ++x) ink += bmp.Pixel(x, y)[0] < 60;
        return ink;
    };
    EXPECT_GT(inkIn(0, 12), 100);
    EXPECT_GT(inkIn(228, 241), 100);
}

// Width, height and colour type from a PNG's IHDR chunk.
struct PngHeader {
    uint32_t width, height;
    int bitDepth, colourType;
};

PngHeader ReadPngHeader(const std::string& path) {
    const std::vector<uint8_t> b = testreader::ReadFileBytes(path);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 33 || !std::equal(signature, signature + 8, b.begin()) ||
        std::string(b.begin() + 12, b.begin() + 16) != "IHDR")
        throw std::runtime_error("not a PNG file: " + path);
    auto be32 = [&](size_t at) {
        return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
               b[at + 3];
    };
    return {be32(16), be32(20), b[24], b[25]};
}

TEST(GeneratedImages, IconsAreSquarePngsWithTransparency) {
    const struct {
        const char* name;
        uint32_t size;
    } cases[] = {{"chirolab.png", 32}, {"chirolab-64.png", 64}, {"chirolab-256.png", 256}};
    for (const auto& c : cases) {
        const PngHeader h = ReadPngHeader(kDataDir + "/" + c.name);
        EXPECT_EQ(h.width, c.size) << c.name;
        EXPECT_EQ(h.height, c.size) << c.name;
        EXPECT_EQ(h.bitDepth, 8) << c.name;
        EXPECT_EQ(h.colourType, 6) << c.name << ": RGB with alpha";
    }
}

}  // namespace
