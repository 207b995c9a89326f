/*
 * Checks the search for each joint's range of analogue samples, with a fixture that plays the
 * window calling it once per tick. StartRangeFinding sets min to 1024, max to 0 and the step to 0;
 * RangeFindingStep then widens min and max from the sample slots and, once started is 1, advances
 * the progress step and says what the dialog should do; EndRangeFinding stores max minus min as
 * dynamic. The calls share the joint table and the step counter, so a run must begin with the
 * start call and finish with the end call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "NumberText.h"
#include "RangeFinding.h"

namespace {

// Slot of display channels 1, 2, 3 and 24.
constexpr int kSlotOfChannel1 = 2;
constexpr int kSlotOfChannel2 = 3;
constexpr int kSlotOfChannel3 = 4;
// Channels 1 to 3 sit one slot above their number, but channel 24 is in slot 15, so a slot cannot
// be computed as channel plus one.
constexpr int kSlotOfChannel24 = 15;

// The main window's side of a run: its tick counter reset every second, the dialog's
// started flag and progress bar, and what the glue does with each step's action.
class RangeRun : public ::testing::Test {
protected:
    JointCalibration table[kJointCount];
    uint32_t anExt[kSlotCount] = {};
    // Deliberately not 0, so that a start that failed to reset it would be noticed.
    int32_t rangeStep = -7;
    // Ticks within the current second, not since the start; ticksRun keeps the total.
    int32_t tickCount = 0;
    int32_t started = 0;
    bool dialogOpen = false;
    std::vector<int32_t> positions;
    int ticksRun = 0;

    // Leaves tickCount alone, as the one-second timer runs independently of the dialog. A test
    // that needs to begin on a second sets it to 0 itself.
    void Start() {
        StartRangeFinding(table, rangeStep);
        started = 0;  // the dialog's initialisation
        dialogOpen = true;
        positions.clear();
        ticksRun = 0;
    }

    // One 10 ms tick while the dialog is open; samples sets AN_ext for this tick.
    void Tick(const std::function<void(uint32_t (&)[kSlotCount])>& samples = {}) {
        // Slots are cleared on each tick, so a channel the test does not set reads 0, which the
        // step takes as no sample.
        for (uint32_t& v : anExt) v = 0;
        if (samples) samples(anExt);
        // The count is passed before it is raised, so the first tick of a second is seen as 0.
        const RangeFindingAction action =
            RangeFindingStep(table, anExt, tickCount, started, rangeStep);
        if (action.setPosition) positions.push_back(action.position);
        if (action.endWithOk) {
            dialogOpen = false;
            started = 0;
        }
        ++tickCount;
        ++ticksRun;
    }

    // Runs whole seconds of ticksPerSecond ticks (the 1 s timer resets the count) until
    // the dialog ends or maxSeconds have passed.
    void RunSeconds(int ticksPerSecond, int maxSeconds) {
        // Both loops watch dialogOpen, so the run stops on the very tick that ends the dialog.
        // maxSeconds keeps a run that does not end from looping forever.
        for (int second = 0; second < maxSeconds && dialogOpen; ++second) {
            tickCount = 0;
            for (int k = 0; k < ticksPerSecond && dialogOpen; ++k) Tick();
        }
    }
};

TEST_F(RangeRun, StartResetsMeasuredFieldsOnly) {
    for (int i = 0; i < kJointCount; ++i) {
        table[i].name = "j";
        table[i].an = static_cast<int8_t>(i);
        table[i].min = 3;
        table[i].max = 900;
        table[i].dynamic = 897;
        table[i].angleMax = 45;
    }
    StartRangeFinding(table, rangeStep);
    EXPECT_EQ(rangeStep, 0);
    for (int i = 0; i < kJointCount; ++i) {
        EXPECT_EQ(table[i].min, 1024u);
        EXPECT_EQ(table[i].max, 0u);
        EXPECT_EQ(table[i].name, "j");
        EXPECT_EQ(table[i].an, i);
        EXPECT_EQ(table[i].dynamic, 897);
        EXPECT_EQ(table[i].angleMax, 45);
    }
}

TEST_F(RangeRun, GathersUnsignedMinimaAndMaximaIgnoringZeros) {
    table[0].an = 1;
    table[1].an = 2;
    table[2].an = 24;
    Start();
    const uint32_t channel1[] = {600, 0, 200, 1022, 0, 350};
    // 1500 raises max but is above the starting min of 1024, so min waits for the 7. Read as
    // signed, 3000000000 would be negative and would wrongly become the minimum.
    const uint32_t channel2[] = {0, 1500, 0, 3000000000u, 7, 0};
    const uint32_t channel24[] = {5, 0, 0, 0, 0, 9};
    for (int t = 0; t < 6; ++t) {
        Tick([&](uint32_t(&a)[kSlotCount]) {
            a[kSlotOfChannel1] = channel1[t];
            a[kSlotOfChannel2] = channel2[t];
            a[kSlotOfChannel24] = channel24[t];
        });
    }
    EXPECT_EQ(table[0].min, 200u);
    EXPECT_EQ(table[0].max, 1022u);
    // A sample beyond 2^31 raises max and never lowers min: the comparisons are unsigned.
    EXPECT_EQ(table[1].min, 7u);
    EXPECT_EQ(table[1].max, 3000000000u);
    EXPECT_EQ(table[2].min, 5u);
    EXPECT_EQ(table[2].max, 9u);
    // A sample above 1024 is a maximum but never a minimum.
    JointCalibration& only = table[3];
    only.an = 3;
    only.min = 1024;
    only.max = 0;
    Tick([](uint32_t(&a)[kSlotCount]) { a[kSlotOfChannel3] = 1500; });
    EXPECT_EQ(only.min, 1024u);
    EXPECT_EQ(only.max, 1500u);
}

// Started stays 0 for 100 ticks. Samples 300 to 399 still widen the range, while neither the step
// nor the bar moves.
TEST_F(RangeRun, SamplesCountBeforeCommencerWhileTheBarStays) {
    table[0].an = 1;
    Start();
    tickCount = 0;
    for (int k = 0; k < 100; ++k) {
        Tick([k](uint32_t(&a)[kSlotCount]) {
            a[kSlotOfChannel1] = 300u + static_cast<uint32_t>(k);
        });
    }
    EXPECT_TRUE(positions.empty());
    EXPECT_EQ(rangeStep, 0);
    EXPECT_EQ(table[0].min, 300u);
    EXPECT_EQ(table[0].max, 399u);
    EXPECT_TRUE(dialogOpen);
}

// A step falls on ticks whose count leaves 1 when divided by 7. With 100 ticks a second these are
// 1, 8 and so on to 99, which makes 15 steps; with 64 they end at 57, which makes 9. A single tick
// per second is always tick 0, so the bar would not move at all.
TEST_F(RangeRun, StepsPerSecondFollowTheTickRate) {
    struct Case {
        int ticksPerSecond;
        std::vector<int32_t> steppingTicks;
    } cases[] = {
        {100, {1, 8, 15, 22, 29, 36, 43, 50, 57, 64, 71, 78, 85, 92, 99}},
        {64, {1, 8, 15, 22, 29, 36, 43, 50, 57}},
        {2, {1}},
        {1, {}},
    };
    for (const Case& c : cases) {
        Start();
        started = 1;
        std::vector<int32_t> stepped;
        tickCount = 0;
        for (int k = 0; k < c.ticksPerSecond; ++k) {
            const size_t before = positions.size();
            Tick();
            if (positions.size() != before) stepped.push_back(k);
        }
        EXPECT_EQ(stepped, c.steppingTicks) << c.ticksPerSecond;
        EXPECT_EQ(rangeStep, static_cast<int32_t>(c.steppingTicks.size()));
    }
}

TEST_F(RangeRun, BarShowsZeroToNinetyNineAndTheHundredthStepEndsTheDialog) {
    Start();
    tickCount = 0;
    Tick();       // tick 0 of the second: no step
    started = 1;  // "&Commencer"
    // Ticks 1 to 99 complete the first second by hand. The skipped tick 0 takes no step anyway, so
    // this second still gives its full 15.
    for (int k = 1; k < 100; ++k) Tick();
    RunSeconds(100, 20);
    ASSERT_FALSE(dialogOpen);
    ASSERT_EQ(positions.size(), 100u);
    for (int32_t p = 0; p < 100; ++p) EXPECT_EQ(positions[static_cast<size_t>(p)], p);
    EXPECT_EQ(rangeStep, 100);
    EXPECT_EQ(started, 0);
    // 6 full seconds give 90 steps; the 100th falls on tick 64 of the seventh: about 6.7 s.
    EXPECT_EQ(ticksRun, 6 * 100 + 65);
}

TEST_F(RangeRun, OnlyTheHundredthStepAsksToEnd) {
    Start();
    started = 1;
    rangeStep = 98;
    RangeFindingAction a = RangeFindingStep(table, anExt, 1, started, rangeStep);
    EXPECT_TRUE(a.setPosition);
    // The position is the step count before it is raised: 98 is shown while rangeStep becomes 99.
    // So the bar ends at 99 although the count reaches 100.
    EXPECT_EQ(a.position, 98);
    EXPECT_FALSE(a.endWithOk);
    a = RangeFindingStep(table, anExt, 2, started, rangeStep);
    EXPECT_FALSE(a.setPosition);
    EXPECT_FALSE(a.endWithOk);
    a = RangeFindingStep(table, anExt, 8, started, rangeStep);
    EXPECT_TRUE(a.setPosition);
    EXPECT_EQ(a.position, 99);
    EXPECT_TRUE(a.endWithOk);
    EXPECT_EQ(rangeStep, 100);
    // A started flag other than 1 takes no step.
    rangeStep = 0;
    // Tick 1 is a stepping tick, so it is the flag value 2 alone that prevents the step.
    a = RangeFindingStep(table, anExt, 1, 2, rangeStep);
    EXPECT_FALSE(a.setPosition);
    EXPECT_EQ(rangeStep, 0);
}

TEST_F(RangeRun, JointWithoutSampleEndsWithMinus1024) {
    table[0].an = 1;
    table[5].an = 7;  // its channel stays silent
    Start();
    started = 1;
    tickCount = 0;
    for (int k = 0; k < 50; ++k) Tick([](uint32_t(&a)[kSlotCount]) { a[kSlotOfChannel1] = 512; });
    EndRangeFinding(table);
    // A constant sample of 512 is both min and max, giving a span of 0, which differs from the
    // -1024 of a joint that had no sample.
    EXPECT_EQ(table[0].dynamic, 0);
    for (int i = 1; i < kJointCount; ++i) {
        EXPECT_EQ(table[i].min, 1024u) << i;
        EXPECT_EQ(table[i].max, 0u) << i;
        EXPECT_EQ(table[i].dynamic, -1024) << i;
        // The text form reads the same 32 bits as unsigned: 4294967296 - 1024 = 4294966272.
        EXPECT_EQ(FormatUnsigned(table[i].dynamic), "4294966272");
    }
}

// The difference is taken modulo 2^32 and read as signed. For 1024 and 3000000000 it is
// 2999998976, which is past 2^31 and so becomes 2999998976 - 4294967296 = -1294968320.
TEST_F(RangeRun, SpanIsAWrappingSignedSubtraction) {
    struct Case {
        uint32_t min, max;
        int32_t dynamic;
    } cases[] = {
        {200, 800, 600},      {1024, 0, -1024},    {5, 5, 0}, {1024, 3000000000u, -1294968320},
        {0, 0xFFFFFFFFu, -1}, {0xFFFFFFFFu, 0, 1},
    };
    for (const Case& c : cases) {
        table[0].min = c.min;
        table[0].max = c.max;
        EndRangeFinding(table);
        EXPECT_EQ(table[0].dynamic, c.dynamic) << c.min << " " << c.max;
    }
}

TEST_F(RangeRun, PivotIsMeasuredLikeAnyJoint) {
    // Nothing of the pivot's enabled flag reaches the step: it is always measured.
    table[kPivotIndex].an = 2;
    Start();
    // The first sample sets both ends to 410; the second lowers min to 90 and leaves max, so the
    // span is 320.
    Tick([](uint32_t(&a)[kSlotCount]) { a[kSlotOfChannel2] = 410; });
    Tick([](uint32_t(&a)[kSlotCount]) { a[kSlotOfChannel2] = 90; });
    EndRangeFinding(table);
    EXPECT_EQ(table[kPivotIndex].min, 90u);
    EXPECT_EQ(table[kPivotIndex].max, 410u);
    EXPECT_EQ(table[kPivotIndex].dynamic, 320);
}

TEST_F(RangeRun, SecondRunStartsAfresh) {
    table[0].an = 1;
    Start();
    started = 1;
    tickCount = 0;
    Tick([](uint32_t(&a)[kSlotCount]) { a[kSlotOfChannel1] = 100; });
    Tick([](uint32_t(&a)[kSlotCount]) { a[kSlotOfChannel1] = 1000; });
    EndRangeFinding(table);
    ASSERT_EQ(table[0].dynamic, 900);
    // Two ticks, counted 0 and 1, give one step, on tick 1.
    ASSERT_EQ(rangeStep, 1);

    Start();
    EXPECT_EQ(rangeStep, 0);
    started = 1;
    tickCount = 0;
    Tick([](uint32_t(&a)[kSlotCount]) { a[kSlotOfChannel1] = 400; });
    Tick([](uint32_t(&a)[kSlotCount]) { a[kSlotOfChannel1] = 500; });
    EndRangeFinding(table);
    // The second run's samples lie inside the first run's 100 to 1000, so leftovers of either
    // limit would show here.
    EXPECT_EQ(table[0].min, 400u);
    EXPECT_EQ(table[0].max, 500u);
    EXPECT_EQ(table[0].dynamic, 100);
    EXPECT_EQ(positions, std::vector<int32_t>{0});
}

TEST_F(RangeRun, ChannelOutsideOneToTwentyFourIsNeverSampled) {
    // Covers 0, negative numbers, values just above 24 and both ends of int8_t, the type of the
    // field.
    const int channels[kJointCount] = {0, -1, -128, 25, 32, 33, 127, 0, 0, 0, 0, 0, 0, 0, 100};
    for (int i = 0; i < kJointCount; ++i) table[i].an = static_cast<int8_t>(channels[i]);
    Start();
    for (int t = 0; t < 10; ++t) {
        Tick([](uint32_t(&a)[kSlotCount]) {
            // Every slot holds a valid sample, so a joint that read any slot at all would move
            // away from 1024 and 0.
            for (uint32_t& v : a) v = 333;
        });
    }
    EndRangeFinding(table);
    for (int i = 0; i < kJointCount; ++i) {
        EXPECT_EQ(table[i].min, 1024u) << i;
        EXPECT_EQ(table[i].max, 0u) << i;
        EXPECT_EQ(table[i].dynamic, -1024) << i;
    }
}

}  // namespace
