// The keyboard map of the 3D window, as pure logic over the model and the camera.
#pragma once

#include <cstddef>

#include "HandModel.h"
#include "ViewCamera.h"

// One pair of joint keys: the first key decreases the value while it is above the
// lower bound, the second increases it while it is below the upper bound. The bounds
// are compared strictly and are not clamps.
struct JointKey {
    unsigned char decrease;
    unsigned char increase;
    int object;
    int axis;  // 0 = X, 1 = Y, 2 = Z
    float step;
    float lower;
    float upper;
};

extern const JointKey kJointKeys[];
extern const std::size_t kJointKeyCount;

// Applies key to the joint values of model or to camera. Objects the model does not
// hold are left alone. Returns true when a value changed (the panel then has to show it).
bool ApplyViewKey(unsigned char key, HandModel& model, ViewCamera& camera);
