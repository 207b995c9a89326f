// Where each of the 15 angles handed over by the main program goes in the model.
#pragma once

#include <cstddef>

#include "HandModel.h"

struct AxeTarget {
    int object;
    int axis;  // 0 = X, 1 = Y
};

inline constexpr std::size_t kAxeAngleCount = 15;
extern const AxeTarget kAxeTargets[kAxeAngleCount];

// Stores angles[i] unchanged into the joint value kAxeTargets[i] names. Objects the
// model does not hold are left alone; a null array stores nothing. Returns true when
// a stored value differs from what was there (bit for bit, so a NaN always counts).
bool ApplyAxeAngles(HandModel& model, const float* angles);
