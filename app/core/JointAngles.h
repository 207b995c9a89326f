// The joint angles handed to the 3D viewer, computed from the calibration table and
// the samples of one acquisition tick.
#pragma once

#include <cstdint>

#include "ChannelMap.h"
#include "JointCalibration.h"

// The pivot's angle is measured from this bend (single-precision constant).
inline constexpr float kPivotOrigin = 20.0f;

// For each finger joint 0..13 with a fresh sample S, with A = angleMax and D = dynamic
// in single precision and M = min unsigned, all intermediates double:
//   angle = (S * (A / D) - (M * A) / D) - A, rounded to single precision.
// A joint without a fresh sample (or with a channel outside 1..24) keeps its angle;
// a joint whose dynamic is 0 has no finite angle and keeps its angle too.
// The pivot (record 14) is (20 - (S * (A / D) - (M * A) / D)) - A when it has a fresh
// sample and pivotEnabled is 1, otherwise 0 (dynamic 0 keeps its angle as above).
void ComputeAngles(const JointCalibration (&table)[kJointCount],
                   const uint32_t (&anExt)[kSlotCount], uint8_t pivotEnabled,
                   float (&angles)[kJointCount]);
