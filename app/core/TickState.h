// The channel values and joint angles that the outputs send, kept apart from the
// window's own members: the angles are computed on every tick, whether or not the 3D
// view is open, without touching the array handed to the viewer.
#pragma once

#include <cstdint>

#include "ChannelMap.h"
#include "JointCalibration.h"
#include "TickOutput.h"

class TickState {
public:
    // After a tick's read: a channel with a fresh value takes it, as its box does; the
    // angles follow the rules of the 3D feed (a joint without a fresh sample keeps its
    // angle, the pivot drops to 0).
    void Update(const uint32_t (&anExt)[kSlotCount], const JointCalibration (&table)[kJointCount],
                uint8_t pivotEnabled);

    // The record of this tick, stamped with time.
    TickRecord Record(std::chrono::system_clock::time_point time) const;

    const uint32_t (&Channels() const)[kDisplayChannelCount] { return channels_; }
    const float (&Angles() const)[kJointCount] { return angles_; }

private:
    uint32_t channels_[kDisplayChannelCount] = {};
    float angles_[kJointCount] = {};
};
