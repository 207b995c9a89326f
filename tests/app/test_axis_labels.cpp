// Texts and places of the axis labels and of the statistics line.
#include <gtest/gtest.h>

#include "AxisLabels.h"

namespace {

// Copies the texts of count labels starting at from. The labels come in one list: 0 to 11 are the
// horizontal ones, 12 to 24 the vertical ones.
std::vector<std::string> Texts(const std::vector<AxisLabel>& labels, size_t from, size_t count) {
    std::vector<std::string> out;
    for (size_t i = from; i < from + count; ++i) out.push_back(labels[i].text);
    return out;
}

TEST(AxisLabels, HorizontalLabelsFollowTheRecordLengthText) {
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"25000", {"0", "25", "50", "75", "100", "125", "150", "175", "200", "225", "250", "275"}},
        {"  3999xyz", {"0", "3", "6", "9", "12", "15", "18", "21", "24", "27", "30", "33"}},
        {"abc", std::vector<std::string>(12, "0")},
        {"999", std::vector<std::string>(12, "0")},
        {"", std::vector<std::string>(12, "0")},
        {"-2000",
         {"0", "4294967294", "4294967292", "4294967290", "4294967288", "4294967286", "4294967284",
          "4294967282", "4294967280", "4294967278", "4294967276", "4294967274"}},
    };
    // The step is the leading whole number of the text divided by 1000, fraction dropped: "25000"
    // gives 25 and a last label of 11 * 25 = 275, "3999xyz" gives 3, and "999" or no number gives
    // 0. A negative step prints as unsigned 32-bit, so -2 appears as 4294967294.
    for (const Case& c : cases) {
        const auto labels = AxisLabels(c.text, 1023);
        ASSERT_EQ(labels.size(), 25u);
        EXPECT_EQ(Texts(labels, 0, 12), c.expected) << c.text;
    }
    const auto labels = AxisLabels("25000", 1023);
    for (int a = 0; a < 12; ++a) {
        EXPECT_EQ(labels[size_t(a)].x, 170 + 25 * a);
        EXPECT_EQ(labels[size_t(a)].y, 375);
    }
}

TEST(AxisLabels, VerticalLabelsAreEleventhsOfTheAmplitude) {
    struct Case {
        int32_t amplitude;
        std::vector<std::string> expected;
    } cases[] = {
        {1023,
         {"0", "93", "186", "279", "372", "465", "558", "651", "744", "837", "930", "1023",
          "1116"}},
        {2046,
         {"0", "186", "372", "558", "744", "930", "1116", "1302", "1488", "1674", "1860", "2046",
          "2232"}},
        {0, std::vector<std::string>(13, "0")},
        {-11,
         {"0", "4294967295", "4294967294", "4294967293", "4294967292", "4294967291", "4294967290",
          "4294967289", "4294967288", "4294967287", "4294967286", "4294967285", "4294967284"}},
    };
    // The step is a whole-number division by 11: 1023 / 11 = 93, so the twelfth label is the
    // amplitude itself and the thirteenth lies one step above it, at 1116. For -11 the step is -1,
    // printed as 4294967295.
    for (const Case& c : cases) {
        const auto labels = AxisLabels("25000", c.amplitude);
        EXPECT_EQ(Texts(labels, 12, 13), c.expected) << c.amplitude;
    }
    const auto labels = AxisLabels("25000", 1023);
    // Labels climb the axis, so y falls by 25 pixels a step, from 370 down to 70.
    for (int b = 0; b <= 12; ++b) {
        EXPECT_EQ(labels[size_t(12 + b)].x, 150);
        EXPECT_EQ(labels[size_t(12 + b)].y, 370 - 25 * b);
    }
    EXPECT_EQ(labels[24].y, 70);
}

TEST(StatisticsText, RateFpsAndRefresh) {
    EXPECT_EQ(RateText(0), "0 bps");
    // Bytes become bits: 1152 * 8 = 9216. In the next case 0x20000000 * 8 is 2 to the power 32,
    // which wraps to 0.
    EXPECT_EQ(RateText(1152), "9216 bps");
    EXPECT_EQ(RateText(0x20000000u), "0 bps");  // 32-bit arithmetic
    EXPECT_EQ(FpsText(100), "100");
    EXPECT_EQ(FpsText(0), "0");
    EXPECT_EQ(RefreshText(64), "Freq de rafraîchissement : 64 Hz");
    EXPECT_EQ(RefreshText(0), "Freq de rafraîchissement : 0 Hz");
}

}  // namespace
