// Range finding over the calibration table: the start and the end of a run and the step
// that the 10 ms acquisition tick runs while the range-finding dialog is open.
#pragma once

#include <cstdint>

#include "ChannelMap.h"
#include "JointCalibration.h"

// Progress steps of a whole run; the dialog ends on the step that reaches it.
inline constexpr int32_t kRangeStepCount = 100;
// A step is taken on the ticks whose count within the second is 1 modulo this.
inline constexpr int32_t kRangeStepPeriod = 7;

// What the range-finding dialog must do after one step.
struct RangeFindingAction {
    // Move the progress bar to position.
    bool setPosition = false;
    int32_t position = 0;
    // End the dialog with the OK result, then clear its started flag.
    bool endWithOk = false;
};

// Every record's min to 1024 and max to 0 (the pivot included), rangeStep to 0.
void StartRangeFinding(JointCalibration (&table)[kJointCount], int32_t& rangeStep);

// One tick: each record's fresh sample lowers its min and raises its max (unsigned
// comparisons; a slot value of 0 is no sample); then, on the paced ticks once
// "&Commencer" was pressed, one progress step. tickCount is the tick count of the
// current second before this tick's increment.
RangeFindingAction RangeFindingStep(JointCalibration (&table)[kJointCount],
                                    const uint32_t (&anExt)[kSlotCount], int32_t tickCount,
                                    int32_t started, int32_t& rangeStep);

// Every record's dynamic becomes max - min, a signed 32-bit subtraction that wraps
// (a joint with no sample ends with -1024).
void EndRangeFinding(JointCalibration (&table)[kJointCount]);
