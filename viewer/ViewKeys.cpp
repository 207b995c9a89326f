/*
 * Turns a key press into one step of the camera or of one joint angle. Camera keys are tried
 * first, then the joint table is searched for the row holding the key, and its object and axis
 * lead to the value in the model. The result tells whether something changed; an unknown key, an
 * absent object and a reached bound all give false.
 */
#include "ViewKeys.h"

// Each key belongs to one row and none is a camera key, so the order of the rows does not affect
// the result.
const JointKey kJointKeys[] = {
    {'y', 'Y', 0, 0, 5, -90, 90},  {'h', 'H', 0, 1, 5, -45, 45},  {'n', 'N', 0, 2, 5, -45, 45},
    {'a', 'A', 1, 0, 5, -60, 10},  {',', '?', 1, 1, 1, -60, 20},  {'q', 'Q', 2, 1, 5, -60, 0},
    {'w', 'W', 3, 1, 5, -90, 0},   {'z', 'Z', 5, 0, 5, -90, 30},  {'k', 'K', 5, 1, 1, -10, 20},
    {'s', 'S', 6, 0, 5, -110, 0},  {'x', 'X', 7, 0, 5, -90, 0},   {'e', 'E', 9, 0, 5, -90, 30},
    {'o', 'O', 9, 1, 1, -15, 15},  {'d', 'D', 10, 0, 5, -110, 0}, {'c', 'C', 11, 0, 5, -90, 0},
    {'r', 'R', 13, 0, 5, -90, 30}, {'p', 'P', 13, 1, 1, -20, 10}, {'f', 'F', 14, 0, 5, -110, 0},
    {'v', 'V', 15, 0, 5, -90, 0},  {'t', 'T', 17, 0, 5, -90, 0},  {'m', 'M', 17, 1, 1, -40, 10},
    {'g', 'G', 18, 0, 5, -110, 0}, {'b', 'B', 19, 0, 5, -90, 0},
};
const std::size_t kJointKeyCount = sizeof kJointKeys / sizeof kJointKeys[0];

namespace {

// The drawing, the panel and the keys address objects by position; a short or failed
// load leaves the higher positions without an object.
float* JointValue(HandModel& model, int object, int axis) {
    // Both the declared count and the vector's real size must admit the position before it is used
    // as an index.
    if (object < 0 || object >= model.objectCount ||
        static_cast<std::size_t>(object) >= model.objects.size()) {
        return nullptr;
    }
    return &model.objects[static_cast<std::size_t>(object)].rotation[axis];
}

bool ApplyCameraKey(unsigned char key, ViewCamera& camera) {
    switch (key) {
        case '+':
            camera.sceneTilt += ViewCamera::kTiltStep;
            return true;
        case '-':
            camera.sceneTilt -= ViewCamera::kTiltStep;
            return true;
        case '4':
            camera.eye[0] -= ViewCamera::kEyeStep;
            return true;
        case '6':
            camera.eye[0] += ViewCamera::kEyeStep;
            return true;
        case '2':
            camera.eye[1] -= ViewCamera::kEyeStep;
            return true;
        case '8':
            camera.eye[1] += ViewCamera::kEyeStep;
            return true;
        case '9':
            camera.eye[2] -= ViewCamera::kEyeStep;
            return true;
        case '3':
            camera.eye[2] += ViewCamera::kEyeStep;
            return true;
        case '5':
            // Only the eye returns to rest; sceneTilt keeps its value.
            for (int i = 0; i < 3; ++i) camera.eye[i] = ViewCamera::kRestEye[i];
            return true;
        default:
            return false;
    }
}

}  // namespace

bool ApplyViewKey(unsigned char key, HandModel& model, ViewCamera& camera) {
    if (ApplyCameraKey(key, camera)) return true;
    for (const JointKey& joint : kJointKeys) {
        if (key != joint.decrease && key != joint.increase) continue;
        float* value = JointValue(model, joint.object, joint.axis);
        if (value == nullptr) return false;
        if (key == joint.decrease) {
            // The bound is tested before the step, so a value between steps can pass it once: with
            // step 5 and lower bound -90, -88 becomes -93, and the next press does nothing.
            if (*value > joint.lower) {
                *value -= joint.step;
                return true;
            }
        } else if (*value < joint.upper) {
            *value += joint.step;
            return true;
        }
        // The key was found but its value is at or past the bound. The search stops, as no other
        // row holds this key.
        return false;
    }
    return false;
}
