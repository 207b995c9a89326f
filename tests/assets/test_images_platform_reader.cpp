// The generated bitmaps through the image layer the program and the viewer use:
// the same pixels as the independent reader finds, bottom row first.
#include <gtest/gtest.h>

#include <string>

#include "BmpImage.h"
#include "BmpTestReader.h"

namespace {

TEST(ImagesThroughThePlatformReader, SameSizeAndPixels) {
    const struct {
        const char* file;
        int width, height;
    } cases[] = {{"skin.bmp", 256, 256}, {"hand_drawing.bmp", 284, 241}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(CHIROLAB_DATA_DIR) + "/" + c.file;
        const auto image = platform::LoadBmp(path.c_str());
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        const testreader::Bmp reference = testreader::ParseBmp(testreader::ReadFileBytes(path));
        ASSERT_EQ(image->pixels.size(), reference.rgb.size());
        int different = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const auto want = reference.Pixel(x, c.height - 1 - y);
                const size_t at = (static_cast<size_t>(y) * c.width + x) * 3;
                for (int k = 0; k < 3; ++k) different += image->pixels[at + k] != want[k];
            }
        EXPECT_EQ(different, 0);
    }
}

}  // namespace
