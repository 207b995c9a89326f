// The encoders behind the generated files: BMP rows, padding and palettes, the
// 3DS chunk tree and its lengths, and the skin texture's tone.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "BmpTestReader.h"
#include "BmpWriter.h"
#include "HandFile.h"
#include "SkinTexture.h"
#include "ThreeDsTestReader.h"
#include "ThreeDsWriter.h"

namespace {

// Checks encoders by comparing their output with bytes and values worked out by hand. Small
// images, chunks and a one-triangle mesh go through the encoders in memory; the results are
// compared directly, or parsed back by the test readers so that header fields and pixels can be
// asked for by name. Malformed input must raise a particular exception type, which the tests fix
// along with the refusal. The skin texture has no expected bytes, so it is judged by the mean and
// spread of each colour channel. The tests share no state and can run in any order.
TEST(BmpWriter, RowsArePaddedToFourBytes) {
    const struct {
        // The stride is the row's byte count rounded up to a multiple of 4. Five 24-bit pixels
        // take 15 bytes and give 16, while four take 12 and need no padding.
        int width, bits, stride;
    } cases[] = {{1, 24, 4}, {2, 24, 8}, {3, 24, 12},   {4, 24, 12},   {5, 24, 16},   {1, 8, 4},
                 {4, 8, 4},  {5, 8, 8},  {283, 8, 284}, {284, 8, 284}, {256, 24, 768}};
    for (const auto& c : cases)
        EXPECT_EQ(assets::BmpRowStride(c.width, c.bits), c.stride) << c.width << " x " << c.bits;
}

TEST(BmpWriter, TrueColourImageIsStoredBottomUpInBgrOrder) {
    assets::RgbImage image;
    image.width = 2;
    image.height = 2;
    image.rgb = {10, 20, 30, 40, 50, 60,  // top row
                 70, 80, 90, 1,  2,  3};  // bottom row
    const std::vector<uint8_t> bytes = assets::EncodeBmp24(image);
    // Pixel data starts after the 14-byte file header and the 40-byte info header. Each row here
    // is 2 x 3 = 6 bytes plus 2 of padding, so two rows give the 16 bytes expected for imageSize
    // below.
    const std::vector<uint8_t> pixels(bytes.begin() + 54, bytes.end());
    EXPECT_EQ(pixels, (std::vector<uint8_t>{90, 80, 70, 3, 2, 1, 0, 0,  // bottom row first
                                            30, 20, 10, 60, 50, 40, 0, 0}));
    const testreader::Bmp bmp = testreader::ParseBmp(bytes);
    EXPECT_EQ(bmp.fileSize, bytes.size());
    EXPECT_EQ(bmp.dataOffset, 54u);
    EXPECT_EQ(bmp.infoSize, 40u);
    EXPECT_EQ(bmp.planes, 1);
    EXPECT_EQ(bmp.bitCount, 24);
    EXPECT_EQ(bmp.imageSize, 16u);
    // The reader undoes both the row flip and the BGR order: y counts from the top and the
    // channels come back as red, green, blue.
    EXPECT_EQ(bmp.Pixel(1, 0), (std::array<uint8_t, 3>{40, 50, 60}));
    EXPECT_EQ(bmp.Pixel(0, 1), (std::array<uint8_t, 3>{70, 80, 90}));
}

TEST(BmpWriter, PalettisedImageCarriesItsPaletteAndPaddedIndices) {
    assets::IndexedImage image;
    image.width = 3;
    image.height = 2;
    image.palette[0] = {255, 255, 255};
    image.palette[7] = {1, 2, 3};
    image.palette[255] = {9, 8, 7};
    image.index = {0, 7, 255,  // top row
                   7, 7, 0};
    const std::vector<uint8_t> bytes = assets::EncodeBmp8(image);
    // Headers, then 256 palette entries of 4 bytes, then two rows of 3 indices padded to 4. This
    // has to stop the test on failure, because the iterator arithmetic below relies on the size.
    ASSERT_EQ(bytes.size(), 54u + 1024u + 8u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 54 + 28, bytes.begin() + 54 + 32),
              (std::vector<uint8_t>{3, 2, 1, 0}));  // entry 7 as blue, green, red, 0
    // Bottom row 7, 7, 0 and its padding byte come first, then top row 0, 7, 255 and its own.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 8, bytes.end()),
              (std::vector<uint8_t>{7, 7, 0, 0, 0, 7, 255, 0}));
    const testreader::Bmp bmp = testreader::ParseBmp(bytes);
    EXPECT_EQ(bmp.bitCount, 8);
    EXPECT_EQ(bmp.coloursUsed, 256u);
    EXPECT_EQ(bmp.dataOffset, 54u + 1024u);
    EXPECT_EQ(bmp.Pixel(2, 0), (std::array<uint8_t, 3>{9, 8, 7}));
}

TEST(BmpWriter, RejectsImagesWhosePixelsDoNotMatchTheirSize) {
    assets::RgbImage rgb;
    rgb.width = 2;
    rgb.height = 2;
    // 2 x 2 pixels need 12 bytes, so this is one short.
    rgb.rgb.resize(11);
    EXPECT_THROW(assets::EncodeBmp24(rgb), std::invalid_argument);
    assets::IndexedImage indexed;
    // No indices are set, which agrees with a 0 x 0 image, so the empty size itself has to cause
    // the refusal.
    indexed.width = 0;
    indexed.height = 0;
    EXPECT_THROW(assets::EncodeBmp8(indexed), std::invalid_argument);
}

// A chunk is a 2-byte id and a 4-byte length, both little-endian, then its content. The length
// counts the 6-byte header and any nested chunks: the inner one is 6 + 3 = 9 (the string keeps its
// final zero), the outer 6 + 2 + 9 = 17. The outer length is thus known only once the inner chunk
// has ended.
TEST(ChunkStream, NestedChunksGetTheirWholeLengths) {
    assets::ChunkStream out;
    out.Begin(0x1234);
    out.U16(0xBEEF);
    out.Begin(0x5678);
    out.CString("ab");
    out.End();
    out.End();
    EXPECT_EQ(out.OpenChunks(), 0);
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{0x34, 0x12, 17, 0, 0, 0, 0xEF, 0xBE,  //
                                                 0x78, 0x56, 9, 0, 0, 0, 'a', 'b', 0}));
    // Each End must pair with a Begin; one too many throws.
    EXPECT_THROW(out.End(), std::logic_error);
}

// A valid smallest mesh, with one map coordinate per vertex and indices in range. The refusal
// tests each spoil one of these properties.
assets::ThreeDsMesh Triangle(const std::string& material) {
    assets::ThreeDsMesh mesh;
    mesh.name = "Tri";
    mesh.material = material;
    mesh.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    mesh.mapCoords = {{0, 0}, {1, 0}, {0, 1}};
    mesh.faces = {{0, 1, 2}};
    return mesh;
}

TEST(ThreeDsWriter, FileReadsBackWithMaterialsObjectsAndAxes) {
    const std::vector<assets::ThreeDsMaterial> materials = {{"Lisse", {10, 20, 30}, "peau.bmp"},
                                                            {"Mat", {40, 50, 60}, ""}};
    const std::vector<uint8_t> bytes = assets::EncodeThreeDs(materials, {Triangle("Mat")});
    const testreader::Model model = testreader::Reader(bytes).Read();
    EXPECT_EQ(model.version, 3u);
    ASSERT_EQ(model.materials.size(), 2u);
    EXPECT_EQ(model.materials[0].textureFile, "peau.bmp");
    EXPECT_EQ(model.materials[1].textureFile, "");
    EXPECT_EQ(model.materials[1].colour, (std::array<uint8_t, 3>{40, 50, 60}));
    ASSERT_EQ(model.objects.size(), 1u);
    const testreader::Object& o = model.objects[0];
    EXPECT_EQ(o.name, "Tri");
    EXPECT_EQ(o.faceMaterials, std::vector<std::string>{"Mat"});
    ASSERT_EQ(o.vertices.size(), 3u);
    // Stored (1, 2, 3) in the file: (1, 3, -2) in the viewer's axes.
    EXPECT_DOUBLE_EQ(o.vertices[0].x, 1);
    EXPECT_DOUBLE_EQ(o.vertices[0].y, 3);
    EXPECT_DOUBLE_EQ(o.vertices[0].z, -2);
    EXPECT_EQ(o.mapCoords.size(), 3u);
    EXPECT_EQ(o.faces.size(), 1u);
}

// The inverse of the reader's axis change: model (x, y, z) becomes file (x, -z, y), so (0, 0, 4)
// gives (0, -4, 0). A negated zero still passes, since -0 equals 0 when floats are compared.
TEST(ThreeDsWriter, ModelAxesGoBackToTheFileAxes) {
    const struct {
        assets::Vec3 model;
        std::array<float, 3> file;
    } cases[] = {{{1, 3, -2}, {1, 2, 3}}, {{0, 0, 4}, {0, -4, 0}}, {{-0.5, 1, 0}, {-0.5, 0, 1}}};
    for (const auto& c : cases) EXPECT_EQ(assets::ModelToFile(c.model), c.file);
}

TEST(ThreeDsWriter, RefusesMeshesItCannotStore) {
    assets::ThreeDsMesh badIndex = Triangle("Mat");
    // Three vertices allow indices 0 to 2, so 3 is the first one out of range.
    badIndex.faces = {{0, 1, 3}};
    EXPECT_THROW(assets::EncodeThreeDs({}, {badIndex}), std::out_of_range);
    assets::ThreeDsMesh badMap = Triangle("Mat");
    badMap.mapCoords.pop_back();
    EXPECT_THROW(assets::EncodeThreeDs({}, {badMap}), std::invalid_argument);
}

TEST(SkinTexture, SubtleVariationAroundTheBaseTone) {
    const assets::RgbImage image = assets::MakeSkinTexture(256);
    ASSERT_EQ(image.width, 256);
    ASSERT_EQ(image.height, 256);
    const assets::Rgb base = assets::SkinBaseTone();
    // Sums are kept as doubles because the squares can reach 65536 x 255 x 255, about 4.26
    // billion, too much for a 32-bit int.
    double mean[3] = {}, square[3] = {};
    const size_t n = static_cast<size_t>(image.width) * image.height;
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            mean[c] += image.rgb[3 * i + c];
            square[c] += image.rgb[3 * i + c] * image.rgb[3 * i + c];
        }
    const int baseChannel[3] = {base.r, base.g, base.b};
    for (int c = 0; c < 3; ++c) {
        mean[c] /= n;
        // Standard deviation as the root of the mean square less the squared mean, so the mean
        // must already be divided by n. Values 200 and 204 give 40808 - 40804 = 4, a deviation of
        // 2.
        const double deviation = std::sqrt(square[c] / n - mean[c] * mean[c]);
        EXPECT_NEAR(mean[c], baseChannel[c], 6) << "channel " << c;
        EXPECT_GT(deviation, 1.0) << "channel " << c << " is flat";
        EXPECT_LT(deviation, 15.0) << "channel " << c << " is blotchy";
    }
    EXPECT_GT(mean[0], mean[1]);
    EXPECT_GT(mean[1], mean[2]);
}

TEST(SkinTexture, SizeMustBeAPowerOfTwo) {
    // 8 is a power of two and is refused all the same, so there is a lower limit too; 64 below
    // must be accepted.
    for (int size : {0, 8, 100, 255})
        EXPECT_THROW(assets::MakeSkinTexture(size), std::invalid_argument) << size;
    EXPECT_EQ(assets::MakeSkinTexture(64).rgb.size(), 64u * 64u * 3u);
}

}  // namespace
