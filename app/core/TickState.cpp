/*
 * Carries channel values and angles over from tick to tick, so a record taken after Update also
 * holds values that had no fresh sample.
 */
#include "TickState.h"

#include <cstring>

#include "JointAngles.h"

void TickState::Update(const uint32_t (&anExt)[kSlotCount],
                       const JointCalibration (&table)[kJointCount], uint8_t pivotEnabled) {
    for (int channel = 0; channel < kDisplayChannelCount; ++channel) {
        const uint32_t value = anExt[ChannelToSlot(uint32_t(channel))];
        if (value != 0) channels_[channel] = value;
    }
    ComputeAngles(table, anExt, pivotEnabled, angles_);
}

TickRecord TickState::Record(std::chrono::system_clock::time_point time) const {
    // The record's arrays start uninitialised, so every field must be filled before returning.
    TickRecord record;
    record.time = time;
    std::memcpy(record.channels, channels_, sizeof channels_);
    std::memcpy(record.angles, angles_, sizeof angles_);
    return record;
}
