/*
 * Tracks each joint's lowest and highest fresh sample in a table the caller owns, from
 * StartRangeFinding through repeated RangeFindingStep calls to EndRangeFinding.
 */
#include "RangeFinding.h"

void StartRangeFinding(JointCalibration (&table)[kJointCount], int32_t& rangeStep) {
    for (JointCalibration& record : table) {
        record.min = 1024;
        record.max = 0;
    }
    rangeStep = 0;
}

RangeFindingAction RangeFindingStep(JointCalibration (&table)[kJointCount],
                                    const uint32_t (&anExt)[kSlotCount], int32_t tickCount,
                                    int32_t started, int32_t& rangeStep) {
    for (JointCalibration& record : table) {
        const uint32_t sample = FreshSample(record, anExt);
        // Both tests run on the same sample: after the reset to 1024 and 0, a first sample of 500
        // must set min and max alike.
        if (sample != 0 && record.min > sample) record.min = sample;
        if (sample != 0 && record.max < sample) record.max = sample;
    }

    RangeFindingAction action;
    // Ticks 1, 8, 15 and so on advance; position is taken before the increment, so the ending step
    // reports 99.
    if (tickCount % kRangeStepPeriod == 1 && started == 1) {
        action.setPosition = true;
        action.position = rangeStep;
        rangeStep += 1;
        action.endWithOk = rangeStep == kRangeStepCount;
    }
    return action;
}

void EndRangeFinding(JointCalibration (&table)[kJointCount]) {
    for (JointCalibration& record : table) {
        // Unsigned arithmetic wraps without undefined behaviour; the bits are the signed result.
        record.dynamic = static_cast<int32_t>(record.max - record.min);
    }
}
