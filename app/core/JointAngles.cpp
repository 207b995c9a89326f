/*
 * Turns one tick's raw samples into joint angles: each record's sample is fetched through its
 * channel, mapped linearly to a bend and shifted by the record's largest bend. Entries skipped for
 * lack of a sample or of a range are left as passed in, so the caller's array must already hold
 * usable angles.
 */
#include "JointAngles.h"

namespace {

// The bend measured from -A at min to 0 at min + dynamic: S * (A / D) - (M * A) / D.
// Only A and D are single precision; every intermediate is double.
double BendFromMin(const JointCalibration& record, uint32_t sample) {
    const float a = static_cast<float>(record.angleMax);
    const float d = static_cast<float>(record.dynamic);
    const uint32_t m = record.min;
    const double q = static_cast<double>(a) / static_cast<double>(d);
    const double t1 = static_cast<double>(sample) * q;
    // The product is formed in double, where it cannot wrap as 32-bit unsigned would. With
    // angleMax 90, dynamic 600 and min 200, sample 500 gives 75 - 30 = 45.
    const double t2 = (static_cast<double>(m) * static_cast<double>(a)) / static_cast<double>(d);
    return t1 - t2;
}

}  // namespace

void ComputeAngles(const JointCalibration (&table)[kJointCount],
                   const uint32_t (&anExt)[kSlotCount], uint8_t pivotEnabled,
                   float (&angles)[kJointCount]) {
    for (int i = 0; i < kPivotIndex; ++i) {
        const JointCalibration& record = table[i];
        const uint32_t sample = FreshSample(record, anExt);
        if (sample == 0 || record.dynamic == 0) continue;
        const double a = static_cast<float>(record.angleMax);
        angles[i] = static_cast<float>(BendFromMin(record, sample) - a);
    }

    const JointCalibration& pivot = table[kPivotIndex];
    const uint32_t sample = FreshSample(pivot, anExt);
    // Tested before dynamic, so a pivot without a sample reads 0 even when its dynamic is 0.
    if (sample == 0 || pivotEnabled != 1) {
        angles[kPivotIndex] = 0.0f;
        return;
    }
    if (pivot.dynamic == 0) return;
    const double a = static_cast<float>(pivot.angleMax);
    angles[kPivotIndex] =
        static_cast<float>((static_cast<double>(kPivotOrigin) - BendFromMin(pivot, sample)) - a);
}
