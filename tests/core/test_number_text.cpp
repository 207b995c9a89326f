/*
 * Checks how numbers become text and back, and how channels become slots. Formatting widens to 32
 * bits and prints them unsigned, parsing wraps to 32 bits, and channel parsing keeps the low 8
 * bits, so a shown channel survives the round trip. ChannelToSlot counts channels from 0,
 * SlotOfChannelNumber from 1.
 */
#include <gtest/gtest.h>

#include "ChannelMap.h"
#include "NumberText.h"

TEST(NumberText, FormatsThe32BitsUnsigned) {
    EXPECT_EQ(FormatUnsigned(uint32_t{0}), "0");
    EXPECT_EQ(FormatUnsigned(int32_t{-1}), "4294967295");
    EXPECT_EQ(FormatUnsigned(int32_t{-1024}), "4294966272");
    EXPECT_EQ(FormatUnsigned(int32_t{-30}), "4294967266");
    EXPECT_EQ(FormatUnsigned(int8_t{-1}), "4294967295");
    EXPECT_EQ(FormatUnsigned(int8_t{44}), "44");
}

TEST(NumberText, ReadsDecimalLikeAtoiWithWrapping) {
    // Parsing stops at the first character that is no digit, and a sign must touch its digits, so
    // "- 5" is 0. 99999999999 less 23 x 2^32 leaves 1215752191.
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"", 0},          {"abc", 0},          {"  12abc", 12},       {"\t-30", -30},
        {"+7", 7},        {"- 5", 0},          {"4294967295", -1},    {"4294966272", -1024},
        {"4294967296", 0}, {"99999999999", 1215752191}, {"25000", 25000},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
}

TEST(NumberText, ChannelNumbersKeepTheirLow8Bits) {
    EXPECT_EQ(ParseChannelNumber("300"), 44);
    EXPECT_EQ(ParseChannelNumber("255"), -1);
    EXPECT_EQ(ParseChannelNumber("4294967295"), -1);
    EXPECT_EQ(ParseChannelNumber("-1"), -1);
    EXPECT_EQ(ParseChannelNumber("24"), 24);
    // What is shown is read back unchanged.
    for (int v = -128; v <= 127; ++v) {
        const int8_t an = static_cast<int8_t>(v);
        EXPECT_EQ(ParseChannelNumber(FormatUnsigned(an)), an);
    }
}

TEST(ChannelMap, MapsDisplayChannelsToSlots) {
    const int32_t expected[24] = {2,  3,  4,  5,  6,  7,  10, 11, 12, 13, 14, 18,
                                  19, 20, 21, 22, 23, 26, 27, 28, 29, 30, 31, 15};
    for (uint32_t ch = 0; ch < 24; ++ch) EXPECT_EQ(ChannelToSlot(ch), expected[ch]) << ch;
    // An index outside the map comes back unchanged, so a caller cannot take the result for a
    // valid slot without checking its range.
    EXPECT_EQ(ChannelToSlot(24u), 24);
    EXPECT_EQ(ChannelToSlot(static_cast<uint32_t>(-1)), -1);
}

TEST(ChannelMap, ChannelNumbersOutside1To24HaveNoSlot) {
    // One-based: number 1 is index 0 of the map above. Numbers outside give -1.
    EXPECT_EQ(SlotOfChannelNumber(1), 2);
    EXPECT_EQ(SlotOfChannelNumber(24), 15);
    for (int n : {0, -1, 25, 127, -128}) EXPECT_EQ(SlotOfChannelNumber(n), -1) << n;
}
