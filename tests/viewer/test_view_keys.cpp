// The keyboard map of the 3D window over a model in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ViewKeys.h"

namespace {

// Drives ApplyViewKey over a HandModel and a ViewCamera built in memory, with no window involved,
// and checks which joint or camera value each key changes and what the call returns. ModelOf makes
// the model, Press repeats a key without looking at the result, and Joint and AllJoints read the
// values back. The joint map is written out a second time as kExpectedRows, which feeds the
// parameterized test, the comparison with the viewer's table and the test of short models. Each
// test builds its own model and camera, so no state passes from one to the next.
HandModel ModelOf(int objects) {
    HandModel model;
    model.objectCount = objects;
    model.objects.resize(static_cast<std::size_t>(objects));
    return model;
}

float& Joint(HandModel& model, int object, int axis) {
    return model.objects[static_cast<std::size_t>(object)].rotation[axis];
}

void Press(HandModel& model, ViewCamera& camera, unsigned char key, int times = 1) {
    for (int i = 0; i < times; ++i) ApplyViewKey(key, model, camera);
}

// Every joint value of the model, flattened, to see which ones a key touched.
std::vector<float> AllJoints(const HandModel& model) {
    std::vector<float> all;
    for (const ModelObject& o : model.objects) all.insert(all.end(), o.rotation, o.rotation + 3);
    return all;
}

TEST(ViewKeys, IndexBaseStopsAtItsBoundsWithoutClamping) {
    HandModel model = ModelOf(20);
    ViewCamera camera;
    // Eighteen steps of 5 lead from 0 to exactly -90, so the next press meets the bound itself and
    // not a value short of it.
    Press(model, camera, 'z', 18);
    EXPECT_FLOAT_EQ(Joint(model, 5, 0), -90);
    EXPECT_FALSE(ApplyViewKey('z', model, camera)) << "the nineteenth press does nothing";
    EXPECT_FLOAT_EQ(Joint(model, 5, 0), -90);
    // From -90, 23 steps of 5 give 25, one step short of the upper bound. The single press after
    // it must still count and reach 30.
    Press(model, camera, 'Z', 23);
    EXPECT_FLOAT_EQ(Joint(model, 5, 0), 25);
    Press(model, camera, 'Z');
    EXPECT_FLOAT_EQ(Joint(model, 5, 0), 30);
    EXPECT_FALSE(ApplyViewKey('Z', model, camera));
    EXPECT_FLOAT_EQ(Joint(model, 5, 0), 30);
}

TEST(ViewKeys, AValueBeyondABoundOnlyComesBack) {
    HandModel model = ModelOf(20);
    ViewCamera camera;
    // The feed may leave a value outside the range of the keys. The key that leads further out is
    // refused, and the other one steps from the value as it stands: -93 + 5 = -88, with no jump to
    // -90 first.
    Joint(model, 5, 0) = -93;  // written by SetAxe
    EXPECT_FALSE(ApplyViewKey('z', model, camera));
    EXPECT_FLOAT_EQ(Joint(model, 5, 0), -93);
    EXPECT_TRUE(ApplyViewKey('Z', model, camera));
    EXPECT_FLOAT_EQ(Joint(model, 5, 0), -88);
    // The same rule at an upper bound, with a step of 1: 'M' leaves 12.5 alone and 'm' gives 11.5,
    // which is still above 10.
    Joint(model, 17, 1) = 12.5f;  // little finger spread above its upper bound 10
    Press(model, camera, 'M');
    EXPECT_FLOAT_EQ(Joint(model, 17, 1), 12.5f);
    Press(model, camera, 'm');
    EXPECT_FLOAT_EQ(Joint(model, 17, 1), 11.5f);
}

// One joint and its pair of keys. The keys are plain char, so they are cast to unsigned char
// wherever they meet ApplyViewKey or the viewer's table.
struct KeyRow {
    char decrease, increase;
    int object, axis;
    float step, lower, upper;
};

// The map as the operators know it, written out apart from the viewer's own table.
const KeyRow kExpectedRows[] = {
    {'y', 'Y', 0, 0, 5, -90, 90},  {'h', 'H', 0, 1, 5, -45, 45},  {'n', 'N', 0, 2, 5, -45, 45},
    {'a', 'A', 1, 0, 5, -60, 10},  {',', '?', 1, 1, 1, -60, 20},  {'q', 'Q', 2, 1, 5, -60, 0},
    {'w', 'W', 3, 1, 5, -90, 0},   {'z', 'Z', 5, 0, 5, -90, 30},  {'k', 'K', 5, 1, 1, -10, 20},
    {'s', 'S', 6, 0, 5, -110, 0},  {'x', 'X', 7, 0, 5, -90, 0},   {'e', 'E', 9, 0, 5, -90, 30},
    {'o', 'O', 9, 1, 1, -15, 15},  {'d', 'D', 10, 0, 5, -110, 0}, {'c', 'C', 11, 0, 5, -90, 0},
    {'r', 'R', 13, 0, 5, -90, 30}, {'p', 'P', 13, 1, 1, -20, 10}, {'f', 'F', 14, 0, 5, -110, 0},
    {'v', 'V', 15, 0, 5, -90, 0},  {'t', 'T', 17, 0, 5, -90, 0},  {'m', 'M', 17, 1, 1, -40, 10},
    {'g', 'G', 18, 0, 5, -110, 0}, {'b', 'B', 19, 0, 5, -90, 0},
};

class JointKeyRow : public ::testing::TestWithParam<KeyRow> {};

TEST_P(JointKeyRow, EachKeyMovesExactlyItsJointByItsStepBetweenItsBounds) {
    const KeyRow& row = GetParam();
    HandModel model = ModelOf(20);
    ViewCamera camera;
    const std::vector<float> before = AllJoints(model);

    // Down from 0 to the lower bound, counting presses; one more does nothing.
    int presses = 0;
    while (ApplyViewKey(static_cast<unsigned char>(row.decrease), model, camera)) {
        ++presses;
        // Stops a key that has no lower bound from looping forever; the longest way down in the
        // table is 22 presses.
        ASSERT_LT(presses, 1000);
    }
    // The division comes out whole for each row, so the cast loses nothing: -110 in steps of 5 is
    // 22 presses.
    EXPECT_EQ(presses, static_cast<int>(-row.lower / row.step));
    EXPECT_FLOAT_EQ(Joint(model, row.object, row.axis), row.lower);
    std::vector<float> after = AllJoints(model);
    for (std::size_t i = 0; i < after.size(); ++i) {
        // AllJoints puts three values per object in a row, so object 5, axis 1 stands at 5 * 3 + 1
        // = 16. That one value is left out and the others must be untouched.
        if (i == static_cast<std::size_t>(row.object * 3 + row.axis)) continue;
        EXPECT_EQ(after[i], before[i]) << "value " << i << " moved by '" << row.decrease << "'";
    }
    // Up to the upper bound.
    presses = 0;
    while (ApplyViewKey(static_cast<unsigned char>(row.increase), model, camera)) ++presses;
    // This count starts at the lower bound and not at 0: for 'A' it is (10 + 60) / 5 = 14 presses.
    EXPECT_EQ(presses, static_cast<int>((row.upper - row.lower) / row.step));
    EXPECT_FLOAT_EQ(Joint(model, row.object, row.axis), row.upper);
    after = AllJoints(model);
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i == static_cast<std::size_t>(row.object * 3 + row.axis)) continue;
        EXPECT_EQ(after[i], before[i]) << "value " << i << " moved by '" << row.increase << "'";
    }
    // A camera that received no key serves as the reference. Comparing the whole object covers its
    // fields without naming them.
    const ViewCamera rest;
    EXPECT_EQ(std::memcmp(&camera, &rest, sizeof camera), 0);
}

INSTANTIATE_TEST_SUITE_P(Map, JointKeyRow, ::testing::ValuesIn(kExpectedRows),
                         [](const auto& info) {
                             // The test names must be unique. They are because no two rows share
                             // both object and axis; a second pair of keys for the same joint
                             // would need another name.
                             return "object" + std::to_string(info.param.object) + "axis" +
                                    std::to_string(info.param.axis);
                         });

TEST(ViewKeys, TheViewerTableIsTheOperatorsMap) {
    // Fatal on a mismatch, because the loop reads both tables with the same index. The rows must
    // also stand in the same order.
    ASSERT_EQ(kJointKeyCount, sizeof kExpectedRows / sizeof kExpectedRows[0]);
    for (std::size_t i = 0; i < kJointKeyCount; ++i) {
        EXPECT_EQ(kJointKeys[i].decrease, static_cast<unsigned char>(kExpectedRows[i].decrease));
        EXPECT_EQ(kJointKeys[i].increase, static_cast<unsigned char>(kExpectedRows[i].increase));
    }
}

TEST(ViewKeys, KeysOutsideTheMapChangeNothing) {
    HandModel model = ModelOf(20);
    ViewCamera camera;
    // The eight camera keys and '5' among them come first, then the joint keys. A key added to the
    // viewer has to be added here too.
    const std::string listed = "+-4628935yYhHnNaA,?qQwWzZkKsSxXeEoOdDcCrRpPfFvVtTmMgGbB";
    // Starts at 0 on purpose: find does not count the string's terminator as a character, so key 0
    // is tested as well.
    for (int key = 0; key < 256; ++key) {
        if (listed.find(static_cast<char>(key)) != std::string::npos) continue;
        EXPECT_FALSE(ApplyViewKey(static_cast<unsigned char>(key), model, camera)) << key;
    }
    EXPECT_EQ(AllJoints(model), AllJoints(ModelOf(20)));
    const ViewCamera rest;
    EXPECT_EQ(std::memcmp(&camera, &rest, sizeof camera), 0);
}

// The whole camera expected after one press from its initial state, which is eye (-3, 1, 8) and
// tilt 40.
struct CameraCase {
    char key;
    int eye[3];
    int tilt;
};

TEST(ViewKeys, CameraKeysMoveTheEyeAndTheTiltWithoutBounds) {
    const CameraCase cases[] = {
        {'+', {-3, 1, 8}, 50}, {'-', {-3, 1, 8}, 30}, {'4', {-4, 1, 8}, 40},
        {'6', {-2, 1, 8}, 40}, {'2', {-3, 0, 8}, 40}, {'8', {-3, 2, 8}, 40},
        {'9', {-3, 1, 7}, 40}, {'3', {-3, 1, 9}, 40}, {'5', {-3, 1, 8}, 40},
    };
    for (const CameraCase& c : cases) {
        HandModel model = ModelOf(20);
        ViewCamera camera;
        // '5' also returns true here, although the eye already stands where it would put it.
        EXPECT_TRUE(ApplyViewKey(static_cast<unsigned char>(c.key), model, camera));
        EXPECT_EQ(camera.eye[0], c.eye[0]) << c.key;
        EXPECT_EQ(camera.eye[1], c.eye[1]) << c.key;
        EXPECT_EQ(camera.eye[2], c.eye[2]) << c.key;
        EXPECT_EQ(camera.sceneTilt, c.tilt) << c.key;
        EXPECT_EQ(AllJoints(model), AllJoints(ModelOf(20)));
    }
    HandModel model = ModelOf(20);
    ViewCamera camera;
    // Each press adds 10 degrees: 40 + 40 * 10 = 440, neither stopped nor wrapped at 360.
    Press(model, camera, '+', 40);  // no bound on the tilt
    EXPECT_EQ(camera.sceneTilt, 440);
    Press(model, camera, '9', 20);
    EXPECT_EQ(camera.eye[2], -12);
}

TEST(ViewKeys, FiveResetsTheEyeOnly) {
    HandModel model = ModelOf(20);
    ViewCamera camera;
    // These keys take the eye to (-5, 2, 9), the tilt to 60 and the index base to -5, so that '5'
    // has something to restore and something to leave alone.
    for (char k : {'4', '4', '8', '3', '+', '+', 'z'})
        Press(model, camera, static_cast<unsigned char>(k));
    Press(model, camera, '5');
    EXPECT_EQ(camera.eye[0], -3);
    EXPECT_EQ(camera.eye[1], 1);
    EXPECT_EQ(camera.eye[2], 8);
    EXPECT_EQ(camera.sceneTilt, 60);
    EXPECT_FLOAT_EQ(Joint(model, 5, 0), -5);
}

TEST(ViewKeys, JointsOfMissingObjectsAreLeftAlone) {
    // The counts cut the map at different places: with 6 objects, object 5 is the last that
    // answers, and with 19 just the keys of object 19 are refused.
    for (int count : {0, 3, 6, 19}) {
        HandModel model = ModelOf(count);
        ViewCamera camera;
        for (const KeyRow& row : kExpectedRows) {
            const bool exists = row.object < count;
            EXPECT_EQ(ApplyViewKey(static_cast<unsigned char>(row.decrease), model, camera), exists)
                << count << " objects, key " << row.decrease;
        }
        EXPECT_EQ(model.objects.size(), static_cast<std::size_t>(count));
    }
    // objectCount is what the model says it holds, even with room behind it.
    HandModel model = ModelOf(20);
    // Object 5 is still in the vector, but a count of 5 ends at index 4, so 'z' must be refused.
    model.objectCount = 5;
    ViewCamera camera;
    EXPECT_FALSE(ApplyViewKey('z', model, camera));
    EXPECT_FLOAT_EQ(Joint(model, 5, 0), 0);
}

}  // namespace
