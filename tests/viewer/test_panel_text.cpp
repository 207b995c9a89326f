// The lines of the angle panel: positions and formatting into the 100-byte buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PanelText.h"

namespace {

// Formats single panel lines and compares the text, then checks the table that places the lines. A
// line with a heading gives that text alone; one without gives the first valueCount rotation
// values, labelled X, Y and Z. Format fills its buffer with '#' before the call, and the string it
// returns ends at the terminator that FormatPanelLine has to write.
std::string Format(const PanelLine& line, float x, float y, float z) {
    const float rotation[3] = {x, y, z};
    char buffer[kPanelTextSize];
    std::memset(buffer, '#', sizeof buffer);
    FormatPanelLine(line, rotation, buffer, sizeof buffer);
    return buffer;
}

const PanelLine kWrist = {0.825f, nullptr, 0, 3};
const PanelLine kSegment = {0.75f, nullptr, 1, 2};

TEST(PanelText, ValuesShowTwoDecimalsAtLeastThreeCharacters) {
    // 12.345f is stored as slightly more than 12.345, so it rounds up to 12.35, while 0.004f
    // rounds down to 0.00.
    struct Case {
        float value;
        const char* text;
    } cases[] = {{0, "0.00"},        {-90, "-90.00"},  {5, "5.00"},      {-2.5f, "-2.50"},
                 {12.345f, "12.35"}, {0.004f, "0.00"}, {-110, "-110.00"}};
    // Each value goes through the X slot and then the Y slot, with 0 in the other.
    for (const Case& c : cases) {
        EXPECT_EQ(Format(kSegment, c.value, 0, 0), std::string("X : ") + c.text + " Y : 0.00");
        EXPECT_EQ(Format(kSegment, 0, c.value, 0), std::string("X : 0.00 Y : ") + c.text);
    }
    EXPECT_EQ(Format(kWrist, 0, 0, 0), "X : 0.00 Y : 0.00 Z : 0.00");
    EXPECT_EQ(Format(kWrist, 5, -2.5f, -90), "X : 5.00 Y : -2.50 Z : -90.00");
}

TEST(PanelText, HeadingsAreTheirTextAlone) {
    const PanelLine heading = {0.85f, "Poignet", 0, 0};
    EXPECT_EQ(Format(heading, 1, 2, 3), "Poignet");
}

TEST(PanelText, AnAbsurdValueIsCutToTheBuffer) {
    // Eight bytes longer than the size passed on, so that a write past that size lands in '#'
    // bytes checked below.
    char buffer[kPanelTextSize + 8];
    std::memset(buffer, '#', sizeof buffer);
    // 3e38 has 39 digits before the point, so the whole line would take 141 characters: it has to
    // be cut, with the last byte kept for the terminator.
    const float huge[3] = {3e38f, -3e38f, 3e38f};
    FormatPanelLine(kWrist, huge, buffer, kPanelTextSize);
    EXPECT_EQ(std::strlen(buffer), kPanelTextSize - 1);
    EXPECT_EQ(std::string(buffer, 5), "X : 3");
    EXPECT_EQ(std::string(buffer).find_first_not_of("XYZ :.-0123456789"), std::string::npos);
    for (std::size_t i = kPanelTextSize; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << i;
    // A not-a-number shows as the C library writes it.
    EXPECT_EQ(Format(kSegment, __builtin_nanf(""), 0, 0).substr(0, 7), "X : nan");
}

TEST(PanelText, LinesStandWhereTheOperatorsExpectThem) {
    // Lines of one group are 0.025 apart and groups 0.05 apart, with y falling from 0.85 to 0.2.
    // Objects 4, 8, 12 and 16 have no line.
    struct Expected {
        float y;
        const char* heading;
        int object, values;
    } expected[] = {
        {0.85f, "Poignet", 0, 0},     {0.825f, nullptr, 0, 3},  {0.775f, "Pouce", 0, 0},
        {0.75f, nullptr, 1, 2},       {0.725f, nullptr, 2, 2},  {0.7f, nullptr, 3, 2},
        {0.65f, "Index", 0, 0},       {0.625f, nullptr, 5, 2},  {0.6f, nullptr, 6, 2},
        {0.575f, nullptr, 7, 2},      {0.525f, "Majeur", 0, 0}, {0.5f, nullptr, 9, 2},
        {0.475f, nullptr, 10, 2},     {0.45f, nullptr, 11, 2},  {0.4f, "Annulaire", 0, 0},
        {0.375f, nullptr, 13, 2},     {0.35f, nullptr, 14, 2},  {0.325f, nullptr, 15, 2},
        {0.275f, "Oriculaire", 0, 0}, {0.25f, nullptr, 17, 2},  {0.225f, nullptr, 18, 2},
        {0.2f, nullptr, 19, 2},
    };
    // Must hold before the loop, which indexes both tables with the same i.
    ASSERT_EQ(kPanelLineCount, sizeof expected / sizeof expected[0]);
    for (std::size_t i = 0; i < kPanelLineCount; ++i) {
        const PanelLine& line = kPanelLines[i];
        EXPECT_FLOAT_EQ(line.y, expected[i].y) << i;
        // A heading line is compared by position and text only; its object and valueCount are not
        // looked at.
        if (expected[i].heading != nullptr) {
            ASSERT_NE(line.heading, nullptr) << i;
            EXPECT_STREQ(line.heading, expected[i].heading);
        } else {
            EXPECT_EQ(line.heading, nullptr) << i;
            EXPECT_EQ(line.object, expected[i].object) << i;
            EXPECT_EQ(line.valueCount, expected[i].values) << i;
        }
    }
    EXPECT_FLOAT_EQ(kPanelTextX, 0.05f);
}

}  // namespace
