// Where SetAxe puts each of its 15 angles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "JointFeed.h"

namespace {

// Feeds arrays of 15 angles to ApplyAxeAngles and reads the objects' rotation values back. ModelOf
// builds the hand with objectCount and the size of objects in step, and the checks count on new
// objects starting with rotations of 0. Entry i of kExpected names the object and axis that angle
// i must reach. Each test makes its own models, so no values carry over from one to the next.
HandModel ModelOf(int objects) {
    HandModel model;
    model.objectCount = objects;
    model.objects.resize(static_cast<std::size_t>(objects));
    return model;
}

struct Target {
    int object, axis;
};

// Little, ring, middle, index (X of segments 1 to 3), thumb 2 and 3 (Y), little spread.
const Target kExpected[15] = {{17, 0}, {18, 0}, {19, 0}, {13, 0}, {14, 0}, {15, 0}, {9, 0}, {10, 0},
                              {11, 0}, {5, 0},  {6, 0},  {7, 0},  {2, 1},  {3, 1},  {17, 1}};

TEST(JointFeed, EachAngleLandsInItsJointAndNowhereElse) {
    for (int i = 0; i < 15; ++i) {
        HandModel model = ModelOf(20);
        float angles[15] = {};
        // One angle at a time is non-zero, so a value put in the wrong place shows: for i = 12,
        // only axis 1 of object 2 may hold -42.5 among the 60 values read.
        angles[i] = -42.5f;
        EXPECT_TRUE(ApplyAxeAngles(model, angles));
        for (int k = 0; k < 20; ++k) {
            for (int axis = 0; axis < 3; ++axis) {
                const bool target = k == kExpected[i].object && axis == kExpected[i].axis;
                EXPECT_EQ(model.objects[static_cast<std::size_t>(k)].rotation[axis],
                          target ? -42.5f : 0.0f)
                    << "angle " << i << ", object " << k << ", axis " << axis;
            }
        }
    }
}

TEST(JointFeed, NeverWritesTheJointsOnlyKeysMove) {
    HandModel model = ModelOf(20);
    // Neither the 0 of a new object nor the -1 fed below, so a write of either shows.
    const float seven = 7;
    for (int k : {0, 1, 5, 9, 13}) {
        for (float& r : model.objects[static_cast<std::size_t>(k)].rotation) r = seven;
    }
    float angles[15];
    for (float& a : angles) a = -1;
    ApplyAxeAngles(model, angles);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(model.objects[0].rotation[axis], seven) << "wrist";
        EXPECT_EQ(model.objects[1].rotation[axis], seven) << "thumb 1";
    }
    // These take an angle on axis 0 only. Object 17 is not in the list because angle 14 does write
    // its axis 1.
    for (int k : {5, 9, 13}) {
        EXPECT_EQ(model.objects[static_cast<std::size_t>(k)].rotation[0], -1);
        EXPECT_EQ(model.objects[static_cast<std::size_t>(k)].rotation[1], seven)
            << "spread of " << k;
    }
}

TEST(JointFeed, StoresAnyValueUnchanged) {
    HandModel model = ModelOf(20);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float angles[15] = {-1e30f, 1e30f, nan, std::numeric_limits<float>::infinity(), -0.0f};
    EXPECT_TRUE(ApplyAxeAngles(model, angles));
    EXPECT_EQ(model.objects[17].rotation[0], -1e30f);
    EXPECT_EQ(model.objects[18].rotation[0], 1e30f);
    EXPECT_TRUE(std::isnan(model.objects[19].rotation[0]));
    EXPECT_TRUE(std::isinf(model.objects[13].rotation[0]));
    // -0.0f equals 0 under ==, so only the sign bit tells that it was stored as given.
    EXPECT_TRUE(std::signbit(model.objects[14].rotation[0]));
}

TEST(JointFeed, ReportsWhetherAnythingChanged) {
    HandModel model = ModelOf(20);
    float angles[15] = {};
    EXPECT_FALSE(ApplyAxeAngles(model, angles)) << "all 0 over all 0";
    angles[4] = 3;
    EXPECT_TRUE(ApplyAxeAngles(model, angles));
    EXPECT_FALSE(ApplyAxeAngles(model, angles)) << "the same angles again";
    // NaN is unequal to itself: a plain != would report a change on every call, yet the second
    // call must return false.
    angles[4] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(ApplyAxeAngles(model, angles));
    EXPECT_FALSE(ApplyAxeAngles(model, angles)) << "the same NaN again";
}

TEST(JointFeed, MissingObjectsAndNoArrayAreLeftAlone) {
    float angles[15];
    // Values 1 to 15, so that neither a skipped write nor two swapped angles can pass.
    for (int i = 0; i < 15; ++i) angles[i] = static_cast<float>(i + 1);
    // With 4 objects only angles 12 and 13 have a target (objects 2 and 3); with 18, only angles 1
    // and 2 have none (objects 18 and 19).
    for (int count : {0, 4, 10, 18}) {
        HandModel model = ModelOf(count);
        ApplyAxeAngles(model, angles);
        // The model must not grow to make room for an angle; the element reads below also rely on
        // this size.
        ASSERT_EQ(model.objects.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < 15; ++i) {
            if (kExpected[i].object < count) {
                EXPECT_EQ(model.objects[static_cast<std::size_t>(kExpected[i].object)]
                              .rotation[kExpected[i].axis],
                          angles[i]);
            }
        }
    }
    HandModel model = ModelOf(20);
    EXPECT_FALSE(ApplyAxeAngles(model, nullptr));
    EXPECT_EQ(model.objects[17].rotation[0], 0);
}

TEST(JointFeed, ReadsTheCallersArrayOnly) {
    HandModel model = ModelOf(20);
    float angles[15] = {};
    angles[9] = -90;
    ApplyAxeAngles(model, angles);
    angles[9] = 0;  // the array is the caller's: a later change is not seen
    EXPECT_EQ(model.objects[5].rotation[0], -90);
}

}  // namespace
