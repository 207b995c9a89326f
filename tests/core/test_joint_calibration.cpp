/*
 * Pins down the calibration record and the helpers around it: the types of its members, its
 * starting values, the joint names, the channel as text, and the sample a channel selects. Text
 * typed for a channel goes through SetChannelFromText into an 8-bit an, and ChannelText shows that
 * value again in a wider form that must read back unchanged. FreshSample then uses an to pick a
 * slot of anExt, where 0 stands for no sample.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "JointCalibration.h"

// The record's layout is shared with the calibration file and the grid.
static_assert(std::is_same_v<decltype(JointCalibration::name), std::string>);
// Signed 8 bits: a typed 128 or more wraps, and values above 127 cannot be stored.
static_assert(std::is_same_v<decltype(JointCalibration::an), int8_t>);
static_assert(std::is_same_v<decltype(JointCalibration::min), uint32_t>);
static_assert(std::is_same_v<decltype(JointCalibration::max), uint32_t>);
static_assert(std::is_same_v<decltype(JointCalibration::dynamic), int32_t>);
static_assert(std::is_same_v<decltype(JointCalibration::angleMax), int32_t>);
static_assert(std::has_virtual_destructor_v<JointCalibration>);
// The pivot is the last record, so loops that stop before kPivotIndex cover just the fingers.
static_assert(kJointCount == 15 && kPivotIndex == 14);

TEST(JointCalibration, ATableStartsWithEmptyNamesAndZeros) {
    // A const array without an initialiser compiles only if the record gives its members starting
    // values itself, so this line is part of the check.
    const JointCalibration table[kJointCount];
    for (const JointCalibration& record : table) {
        EXPECT_EQ(record.name, "");
        EXPECT_EQ(record.an, 0);
        EXPECT_EQ(record.min, 0u);
        EXPECT_EQ(record.max, 0u);
        EXPECT_EQ(record.dynamic, 0);
        EXPECT_EQ(record.angleMax, 0);
    }
}

TEST(JointCalibration, NamesAreAssignedInTableOrder) {
    const char* const expected[] = {
        "Auriculaire1", "Auriculaire2", "Auriculaire3", "Annulaire1", "Annulaire2",
        "Annulaire3",   "Majeur1",      "Majeur2",      "Majeur3",    "Index1",
        "Index2",       "Index3",       "Pouce1",       "Pouce2",     "Pivot 1",
    };
    JointCalibration table[kJointCount];
    for (int i = 0; i < kJointCount; ++i) {
        // Names that are already set must be overwritten, not just empty ones filled.
        table[i].name = "loaded from a file";
        table[i].an = static_cast<int8_t>(i + 1);
        table[i].angleMax = 10 * i;
    }
    AssignJointNames(table);
    for (int i = 0; i < kJointCount; ++i) {
        EXPECT_EQ(table[i].name, expected[i]) << i;
        EXPECT_EQ(std::string(JointNames[i]), expected[i]) << i;
        // Only the names change.
        EXPECT_EQ(table[i].an, i + 1);
        EXPECT_EQ(table[i].angleMax, 10 * i);
    }
}

TEST(JointCalibration, ChannelTextWidensWithSignAndReadsLowEightBits) {
    // The low 8 bits are stored and then sign-extended to 32 bits for showing. 300 is 256 + 44, so
    // 44 stays; 128 becomes -128 and is shown as 4294967296 - 128 = 4294967168.
    struct Case {
        const char* typed;
        int stored;
        const char* shown;
    } cases[] = {
        {"300", 44, "44"},
        {"255", -1, "4294967295"},
        {"-1", -1, "4294967295"},
        {"4294967295", -1, "4294967295"},
        {"24", 24, "24"},
        {"12abc", 12, "12"},
        {"", 0, "0"},
        {"abc", 0, "0"},
        {"  7", 7, "7"},
        {"-128", -128, "4294967168"},
        {"128", -128, "4294967168"},
        {"256", 0, "0"},
    };
    for (const Case& c : cases) {
        JointCalibration record;
        SetChannelFromText(record, c.typed);
        EXPECT_EQ(record.an, c.stored) << c.typed;
        EXPECT_EQ(ChannelText(record), c.shown) << c.typed;
    }
}

TEST(JointCalibration, EveryShownChannelReadsBackUnchanged) {
    // The counter is an int because an int8_t could never pass 127 and the loop would not end.
    for (int v = -128; v <= 127; ++v) {
        JointCalibration record;
        record.an = static_cast<int8_t>(v);
        JointCalibration again;
        SetChannelFromText(again, ChannelText(record));
        EXPECT_EQ(again.an, record.an) << v;
    }
}

TEST(JointCalibration, FreshSampleReadsTheSlotOfTheChannel) {
    // Slot of each channel 1..24, as the main window's channel boxes show them.
    const int slots[24] = {2,  3,  4,  5,  6,  7,  10, 11, 12, 13, 14, 18,
                           19, 20, 21, 22, 23, 26, 27, 28, 29, 30, 31, 15};
    uint32_t anExt[kSlotCount];
    // Each slot holds 100 plus its own index, so the value returned tells which slot was read:
    // channel 1 must give 102 and channel 24, out of sequence, 115.
    for (int s = 0; s < kSlotCount; ++s) anExt[s] = 100u + static_cast<uint32_t>(s);
    for (int channel = 1; channel <= 24; ++channel) {
        JointCalibration record;
        record.an = static_cast<int8_t>(channel);
        EXPECT_EQ(FreshSample(record, anExt), 100u + static_cast<uint32_t>(slots[channel - 1]))
            << channel;
    }
}

TEST(JointCalibration, ChannelOutsideOneToTwentyFourNeverHasASample) {
    uint32_t anExt[kSlotCount];
    // With 500 in each slot, a read through a bad channel would return 500 instead of 0.
    for (uint32_t& v : anExt) v = 500;
    for (int channel : {0, -1, -128, 25, 32, 33, 127}) {
        JointCalibration record;
        record.an = static_cast<int8_t>(channel);
        EXPECT_EQ(FreshSample(record, anExt), 0u) << channel;
    }
}

TEST(JointCalibration, ZeroInTheSlotIsNoSample) {
    uint32_t anExt[kSlotCount] = {};
    JointCalibration record;
    record.an = 1;
    EXPECT_EQ(FreshSample(record, anExt), 0u);
    anExt[2] = 600;
    EXPECT_EQ(FreshSample(record, anExt), 600u);
}
