// The values the outputs send, tick by tick: each channel keeps its last fresh value as
// its box does, and the angles follow the 3D feed's rules in an array of their own.
#include <gtest/gtest.h>

#include <cstring>

#include "ChannelMap.h"
#include "JointAngles.h"
#include "TickState.h"

namespace {

struct Sample {
    int channel;  // display channel 1..24
    uint32_t value;
};

// Slots not listed are set to 0, which stands for no fresh sample. Channels count from 1 here and
// from 0 in ChannelToSlot.
void Read(uint32_t (&anExt)[kSlotCount], std::initializer_list<Sample> samples) {
    std::memset(anExt, 0, sizeof anExt);
    for (const Sample& s : samples) anExt[ChannelToSlot(uint32_t(s.channel - 1))] = s.value;
}

TEST(TickState, ChannelsKeepTheirLastFreshValueAndStartAtZero) {
    TickState state;
    JointCalibration table[kJointCount];
    uint32_t anExt[kSlotCount];
    for (uint32_t v : state.Channels()) EXPECT_EQ(v, 0u);

    Read(anExt, {{1, 600}, {24, 321}, {7, 555}});
    anExt[16] = 999;  // slot 16 is no channel's
    state.Update(anExt, table, 0);
    // Channels 24 and 7 now read 0 and must keep 321 and 555, while channel 1 takes its newer
    // value.
    Read(anExt, {{1, 601}});
    state.Update(anExt, table, 0);
    Read(anExt, {});
    state.Update(anExt, table, 0);

    uint32_t expected[kDisplayChannelCount] = {};
    expected[0] = 601;
    expected[23] = 321;
    expected[6] = 555;
    // The whole array is compared, so the 999 from slot 16 would show wherever it landed.
    EXPECT_EQ(std::memcmp(state.Channels(), expected, sizeof expected), 0);
}

TEST(TickState, AnglesFollowTheFeedsRulesFromTheirOwnArray) {
    TickState state;
    JointCalibration table[kJointCount];
    // Both joints span readings 200 to 200 + 600 = 800. For the first, 500 is halfway and gives
    // half of 90, as -45; 800 gives 0. For the pivot, 200 gives its full 10 and 800 gives 0.
    table[0].an = 1;
    table[0].angleMax = 90;
    table[0].min = 200;
    table[0].dynamic = 600;
    table[kPivotIndex].an = 24;
    table[kPivotIndex].angleMax = 10;
    table[kPivotIndex].min = 200;
    table[kPivotIndex].dynamic = 600;
    uint32_t anExt[kSlotCount];
    struct Step {
        std::initializer_list<Sample> read;
        uint8_t pivotEnabled;
        float joint0, pivot;
    } steps[] = {
        {{{1, 500}, {24, 200}}, 1, -45.0f, 10.0f},
        {{}, 1, -45.0f, 0.0f},  // no fresh sample: the joint keeps, the pivot drops
        {{{1, 800}, {24, 800}}, 1, 0.0f, 0.0f},
        {{{24, 200}}, 0, 0.0f, 0.0f},  // pivot not enabled
    };
    // Declared outside the loop because a joint without a fresh sample keeps what the array holds:
    // cleared at each step, it would lose the -45 expected in the second.
    float reference[kJointCount] = {};
    for (const Step& step : steps) {
        Read(anExt, step.read);
        state.Update(anExt, table, step.pivotEnabled);
        ComputeAngles(table, anExt, step.pivotEnabled, reference);
        EXPECT_FLOAT_EQ(state.Angles()[0], step.joint0);
        EXPECT_FLOAT_EQ(state.Angles()[kPivotIndex], step.pivot);
        // Compares all joints bit for bit, the ones not set up above included.
        EXPECT_EQ(std::memcmp(state.Angles(), reference, sizeof reference), 0);
    }
}

TEST(TickState, ARecordIsACopyStampedWithTheTicksTime) {
    TickState state;
    JointCalibration table[kJointCount];
    uint32_t anExt[kSlotCount];
    Read(anExt, {{5, 42}});
    state.Update(anExt, table, 0);
    // A fixed time, so the stamp can be compared exactly and must come from the argument, not from
    // the clock.
    const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(12345));
    const TickRecord record = state.Record(when);
    EXPECT_EQ(record.time, when);
    EXPECT_EQ(record.channels[4], 42u);
    Read(anExt, {{5, 43}});
    state.Update(anExt, table, 0);
    EXPECT_EQ(record.channels[4], 42u) << "the record does not follow later ticks";
}

}  // namespace
