#include "JointFeed.h"

#include <cstring>

const AxeTarget kAxeTargets[kAxeAngleCount] = {
    {17, 0}, {18, 0}, {19, 0},  // little finger, segments 1 to 3
    {13, 0}, {14, 0}, {15, 0},  // ring finger
    {9, 0},  {10, 0}, {11, 0},  // middle finger
    {5, 0},  {6, 0},  {7, 0},   // index finger
    {2, 1},  {3, 1},            // thumb, segments 2 and 3
    {17, 1},                    // little finger spread
};

bool ApplyAxeAngles(HandModel& model, const float* angles) {
    if (angles == nullptr) return false;
    bool changed = false;
    for (std::size_t i = 0; i < kAxeAngleCount; ++i) {
        const AxeTarget& target = kAxeTargets[i];
        if (target.object >= model.objectCount ||
            static_cast<std::size_t>(target.object) >= model.objects.size()) {
            continue;
        }
        float& value = model.objects[static_cast<std::size_t>(target.object)].rotation[target.axis];
        if (std::memcmp(&value, &angles[i], sizeof value) != 0) {
            value = angles[i];
            changed = true;
        }
    }
    return changed;
}
