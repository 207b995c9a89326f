/*
 * Checks ComputeAngles, which turns the samples in anExt and the calibration of each joint into
 * angles, against values worked by hand and against a second writing of the formula. The fixture
 * holds the table, slots and angles that a test fills, passes in and inspects; angles is input as
 * well as output, since a joint may keep its earlier value. Without a sample a finger keeps its
 * angle while the pivot falls to 0. Bitwise comparisons stand next to tolerant ones, so the order
 * of operations is checked along with the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "JointAngles.h"

namespace {

// Channel numbers are not slot indexes: channel 1 is read from anExt[2] and channel 2 from
// anExt[3].
constexpr int kSlotOfChannel1 = 2;
constexpr int kSlotOfChannel2 = 3;

// The formula's order of operations written out on its own: A and D single precision,
// everything else double, one rounding at the end.
float FingerAngle(int32_t angleMax, uint32_t min, int32_t dynamic, uint32_t sample) {
    // A float holds whole numbers exactly only up to 2^24, so a large A or D is rounded here,
    // before any arithmetic. The minimum and the sample go straight to double, which holds all 32
    // bits.
    const float a = static_cast<float>(angleMax);
    const float d = static_cast<float>(dynamic);
    const double q = double(a) / double(d);
    const double t1 = double(sample) * q;
    // With 90, 200, 600 and sample 500, q is 0.15, t1 is 75, t2 is 18000 / 600 = 30, and 75 - 30 -
    // 90 gives -45. The sample's term divides first and the minimum's term multiplies first;
    // merging them would change the rounding.
    const double t2 = (double(min) * double(a)) / double(d);
    return static_cast<float>((t1 - t2) - double(a));
}

// Same terms as for a finger, but subtracted from 20, so the angle falls as the sample rises. With
// 10, 200, 600 and sample 500 the terms differ by 5, and 20 - 5 - 10 gives 5.
float PivotAngle(int32_t angleMax, uint32_t min, int32_t dynamic, uint32_t sample) {
    const float a = static_cast<float>(angleMax);
    const float d = static_cast<float>(dynamic);
    const double q = double(a) / double(d);
    const double t1 = double(sample) * q;
    const double t2 = (double(min) * double(a)) / double(d);
    return static_cast<float>((double(20.0f) - (t1 - t2)) - double(a));
}

// Stricter than ==, which takes +0 and -0 for equal. memcpy reads the bits without breaking the
// aliasing rules.
bool SameBits(float x, float y) {
    uint32_t bx, by;
    std::memcpy(&bx, &x, sizeof bx);
    std::memcpy(&by, &y, sizeof by);
    return bx == by;
}

class Angles : public ::testing::Test {
protected:
    JointCalibration table[kJointCount];
    uint32_t anExt[kSlotCount] = {};
    float angles[kJointCount] = {};

    // Joint 0 on channel 1, the pivot on channel 2.
    void SetJoint(int index, int8_t channel, int32_t angleMax, uint32_t min, int32_t dynamic) {
        // max stays untouched, as the formula takes its span from dynamic alone.
        table[index].an = channel;
        table[index].angleMax = angleMax;
        table[index].min = min;
        table[index].dynamic = dynamic;
    }
};

TEST_F(Angles, FingerJointFollowsItsCalibration) {
    SetJoint(0, 1, 90, 200, 600);
    // The slope is 90 / 600 = 0.15 per step, and the angle is not clamped to the calibrated range:
    // 950 gives 750 x 0.15 - 90 = 22.5, and 1 gives -199 x 0.15 - 90 = -119.85.
    struct Case {
        uint32_t sample;
        float angle;
    } cases[] = {{200, -90.0f}, {500, -45.0f}, {800, 0.0f}, {950, 22.5f}, {1, -119.85f}};
    for (const Case& c : cases) {
        anExt[kSlotOfChannel1] = c.sample;
        ComputeAngles(table, anExt, 0, angles);
        EXPECT_FLOAT_EQ(angles[0], c.angle) << c.sample;
        EXPECT_TRUE(SameBits(angles[0], FingerAngle(90, 200, 600, c.sample))) << c.sample;
    }
}

TEST_F(Angles, PivotStartsFromTwentyAndDropsToZero) {
    SetJoint(kPivotIndex, 2, 10, 200, 600);
    anExt[kSlotOfChannel2] = 200;
    ComputeAngles(table, anExt, 1, angles);
    EXPECT_FLOAT_EQ(angles[kPivotIndex], 10.0f);
    anExt[kSlotOfChannel2] = 800;
    // A planted value, so that the 0 below must have been computed and not left over.
    angles[kPivotIndex] = 55.0f;
    ComputeAngles(table, anExt, 1, angles);
    EXPECT_FLOAT_EQ(angles[kPivotIndex], 0.0f);
    EXPECT_TRUE(SameBits(angles[kPivotIndex], PivotAngle(10, 200, 600, 800)));
    anExt[kSlotOfChannel2] = 500;
    ComputeAngles(table, anExt, 1, angles);
    EXPECT_FLOAT_EQ(angles[kPivotIndex], 5.0f);

    // No fresh sample on its channel: 0.
    anExt[kSlotOfChannel2] = 0;
    ComputeAngles(table, anExt, 1, angles);
    EXPECT_TRUE(SameBits(angles[kPivotIndex], 0.0f));
}

TEST_F(Angles, WithoutFreshSampleFingersKeepTheirAngleAndThePivotDrops) {
    // All fingers share one channel but differ in angleMax, so each has its own angle and a mix-up
    // would show. Joint 0 gets 250 x 30 / 500 - 30 = -15.
    for (int i = 0; i < kPivotIndex; ++i) SetJoint(i, 1, 30 + i, 100, 500);
    SetJoint(kPivotIndex, 2, 10, 200, 600);
    anExt[kSlotOfChannel1] = 350;
    anExt[kSlotOfChannel2] = 200;
    ComputeAngles(table, anExt, 1, angles);
    float before[kJointCount];
    std::memcpy(before, angles, sizeof before);
    ASSERT_FLOAT_EQ(angles[kPivotIndex], 10.0f);
    ASSERT_NE(angles[0], 0.0f);

    anExt[kSlotOfChannel1] = 0;
    anExt[kSlotOfChannel2] = 0;
    ComputeAngles(table, anExt, 1, angles);
    for (int i = 0; i < kPivotIndex; ++i) EXPECT_TRUE(SameBits(angles[i], before[i])) << i;
    EXPECT_EQ(angles[kPivotIndex], 0.0f);
}

TEST_F(Angles, JointNeverSampledStaysAtZero) {
    SetJoint(3, 5, 90, 200, 600);
    ComputeAngles(table, anExt, 1, angles);
    for (float a : angles) EXPECT_EQ(a, 0.0f);
}

TEST_F(Angles, PivotNotEnabledStaysZero) {
    SetJoint(0, 1, 90, 200, 600);
    SetJoint(kPivotIndex, 2, 10, 200, 600);
    anExt[kSlotOfChannel1] = 500;
    anExt[kSlotOfChannel2] = 200;
    // Flags count only when they equal 1.
    for (uint8_t flag : {uint8_t{0}, uint8_t{2}, uint8_t{255}}) {
        // Sample 200 would give the pivot 10 if it were enabled, and 7 would remain if it were
        // skipped; only an explicit reset gives 0.
        angles[kPivotIndex] = 7.0f;
        ComputeAngles(table, anExt, flag, angles);
        EXPECT_EQ(angles[kPivotIndex], 0.0f) << int(flag);
        EXPECT_FLOAT_EQ(angles[0], -45.0f);
    }
}

TEST_F(Angles, SpanOfMinus1024GivesFiniteAngles) {
    SetJoint(0, 1, 90, 1024, -1024);
    SetJoint(kPivotIndex, 2, 10, 1024, -1024);
    for (uint32_t sample : {1u, 512u, 1022u, 1024u}) {
        anExt[kSlotOfChannel1] = sample;
        anExt[kSlotOfChannel2] = sample;
        ComputeAngles(table, anExt, 1, angles);
        EXPECT_TRUE(std::isfinite(angles[0])) << sample;
        EXPECT_TRUE(std::isfinite(angles[kPivotIndex])) << sample;
        // The simplified formula is close enough for a tolerance: sample 512 gives 90 x -512 /
        // -1024 - 90 = -45. The bit checks below need the exact order.
        EXPECT_NEAR(angles[0], 90.0 * (double(sample) - 1024.0) / -1024.0 - 90.0, 1e-4);
        EXPECT_TRUE(SameBits(angles[0], FingerAngle(90, 1024, -1024, sample)));
        EXPECT_TRUE(SameBits(angles[kPivotIndex], PivotAngle(10, 1024, -1024, sample)));
    }
}

TEST_F(Angles, SpanOfZeroKeepsTheLastAngle) {
    SetJoint(0, 1, 90, 200, 600);
    SetJoint(kPivotIndex, 2, 10, 200, 600);
    anExt[kSlotOfChannel1] = 500;
    anExt[kSlotOfChannel2] = 500;
    ComputeAngles(table, anExt, 1, angles);
    ASSERT_FLOAT_EQ(angles[0], -45.0f);
    ASSERT_FLOAT_EQ(angles[kPivotIndex], 5.0f);

    // Dividing by this span would give infinities whose difference is NaN. Both joints keep their
    // angle instead, the pivot too, unlike when its sample is missing.
    table[0].dynamic = 0;
    table[kPivotIndex].dynamic = 0;
    for (uint32_t sample : {200u, 500u, 1000u}) {
        anExt[kSlotOfChannel1] = sample;
        anExt[kSlotOfChannel2] = sample;
        ComputeAngles(table, anExt, 1, angles);
        EXPECT_FLOAT_EQ(angles[0], -45.0f) << sample;
        EXPECT_FLOAT_EQ(angles[kPivotIndex], 5.0f) << sample;
    }
}

TEST_F(Angles, ChannelOutsideOneToTwentyFourHasNoSample) {
    // Each slot holds a valid sample, so a channel that wrongly reached one would move its joint
    // away from the planted 3.
    for (uint32_t& v : anExt) v = 700;
    const int channels[] = {0, -1, -128, 25, 33, 127};
    for (int i = 0; i < 6; ++i) SetJoint(i, static_cast<int8_t>(channels[i]), 90, 200, 600);
    SetJoint(kPivotIndex, 40, 10, 200, 600);
    for (float& a : angles) a = 3.0f;
    ComputeAngles(table, anExt, 1, angles);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(angles[i], 3.0f) << i;
    EXPECT_EQ(angles[kPivotIndex], 0.0f);
}

TEST_F(Angles, BitExactAgainstTheOrderOfOperations) {
    // Values where another order (float arithmetic, dividing before multiplying,
    // A x (S - M) / D) rounds differently somewhere in the sweep.
    const int32_t angleMaxes[] = {90, 7, -30, 33, 100000, -2147483647 - 1};
    // The lists include values that a float cannot hold: 0xFFFFFFFF here, and 16777217 (2^24 + 1)
    // among the spans, which becomes 16777216.
    const uint32_t mins[] = {0, 200, 1, 1023, 0xFFFFFFFFu};
    const int32_t dynamics[] = {600, 3, -1024, 999, 16777217, -7};
    int lossyOrders = 0;
    int simplifiedOrders = 0;
    for (int32_t a : angleMaxes) {
        for (uint32_t m : mins) {
            for (int32_t d : dynamics) {
                SetJoint(0, 1, a, m, d);
                SetJoint(kPivotIndex, 2, a, m, d);
                for (uint32_t s = 1; s < 1023; s += 37) {
                    anExt[kSlotOfChannel1] = s;
                    anExt[kSlotOfChannel2] = s;
                    ComputeAngles(table, anExt, 1, angles);
                    // ASSERT ends the test at the first mismatch; 180 calibrations with 28 samples
                    // each could otherwise report thousands.
                    ASSERT_TRUE(SameBits(angles[0], FingerAngle(a, m, d, s)))
                        << a << " " << m << " " << d << " " << s;
                    ASSERT_TRUE(SameBits(angles[kPivotIndex], PivotAngle(a, m, d, s)))
                        << a << " " << m << " " << d << " " << s;
                    const float af = float(a), df = float(d);
                    const float allFloat = float(s) * (af / df) - (float(m) * af) / df - af;
                    if (!SameBits(allFloat, angles[0])) ++lossyOrders;
                    const float simplified =
                        float(double(af) * (double(s) - double(m)) / double(df) - double(af));
                    if (!SameBits(simplified, angles[0])) ++simplifiedOrders;
                }
            }
        }
    }
    // The sweep does tell the orders apart.
    EXPECT_GT(lossyOrders, 0);
    // If a simpler order never differed, the bit checks above would prove nothing about the order
    // used.
    EXPECT_GT(simplifiedOrders, 0);
}

}  // namespace
