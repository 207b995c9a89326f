// The render menu's entries and the switches they flip.
#include <gtest/gtest.h>

#include <string>

#include "RenderOptions.h"

namespace {

// Checks the table of menu entries and the function that acts on a chosen entry's value. Values 1,
// 2 and 3 flip wireframe, lightingOff and cullingOff, and the call returns true; 0, which the
// title and separator carry, and unknown values change nothing and return false.
TEST(RenderMenu, EntriesInOrderWithTheirValues) {
    // The accented text is split in two literals because a hex escape takes in every hex digit
    // after it, and the "e" that follows is one.
    const struct {
        const char* text;
        int value;
    } expected[] = {{"-------- Rendu --------", 0},
                    {"WireFrame", 1},
                    {"Lumiere", 2},
                    // Latin-1 e acute: freeglut draws menu texts with its Latin-1 bitmap fonts.
                    {"Faces cach\xE9"
                     "es",
                     3},
                    {"-----------------------", 0}};
    ASSERT_EQ(kRenderMenuEntryCount, 5u);
    for (std::size_t i = 0; i < kRenderMenuEntryCount; ++i) {
        EXPECT_STREQ(kRenderMenuEntries[i].text, expected[i].text) << i;
        EXPECT_EQ(kRenderMenuEntries[i].value, expected[i].value) << i;
    }
    // In UTF-8 the accent would take two bytes and the size would be 14.
    EXPECT_EQ(std::string(kRenderMenuEntries[3].text).size(), 13u) << "one byte for the accent";
}

TEST(RenderMenu, EachChoiceFlipsItsSwitchAndTheOthersNothing) {
    RenderOptions options;
    EXPECT_FALSE(ToggleRenderOption(0, options)) << "title and separators: not even a redraw";
    EXPECT_FALSE(ToggleRenderOption(7, options));
    EXPECT_FALSE(options.wireframe || options.lightingOff || options.cullingOff);

    EXPECT_TRUE(ToggleRenderOption(1, options));
    EXPECT_TRUE(options.wireframe);
    EXPECT_FALSE(options.lightingOff || options.cullingOff);
    EXPECT_TRUE(ToggleRenderOption(2, options));
    EXPECT_TRUE(options.lightingOff);
    EXPECT_TRUE(ToggleRenderOption(3, options));
    EXPECT_TRUE(options.cullingOff);
    // The three switches are on by now; a second flip of each must turn it off again.
    for (int value : {1, 2, 3}) EXPECT_TRUE(ToggleRenderOption(value, options));
    EXPECT_FALSE(options.wireframe || options.lightingOff || options.cullingOff);
}

}  // namespace
