// Calibration tables shared by the tests of the calibration files and of the commands
// that open and save them.
#pragma once

#include <cstdint>

#include "JointCalibration.h"

namespace filetest {

// The table of the golden files: every joint different, with a channel of -1, a joint
// that saw no sample (1024, 0, -1024) and a negative angle.
inline void FillGoldenTable(JointCalibration (&table)[kJointCount]) {
    for (int i = 0; i < kJointCount; ++i) {
        JointCalibration& r = table[i];
        r.name = JointNames[i];
        r.an = static_cast<int8_t>(i == 3 ? -1 : i + 3);
        r.min = i == 5 ? 1024u : 100u + i;
        r.max = i == 5 ? 0u : 900u + i;
        r.dynamic = static_cast<int32_t>(r.max - r.min);
        r.angleMax = i == 14 ? -30 : 90 - i;
    }
}

// Every field of every joint equal.
inline bool SameTable(const JointCalibration (&a)[kJointCount],
                      const JointCalibration (&b)[kJointCount]) {
    for (int i = 0; i < kJointCount; ++i) {
        if (a[i].name != b[i].name || a[i].an != b[i].an || a[i].min != b[i].min ||
            a[i].max != b[i].max || a[i].dynamic != b[i].dynamic ||
            a[i].angleMax != b[i].angleMax) {
            return false;
        }
    }
    return true;
}

}  // namespace filetest
