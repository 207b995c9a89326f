// What one acquisition tick and one statistics tick produced, and the outputs that take
// it to a destination (OSC today; a recorder of whole sessions would be one more). Each
// output formats the records for its destination and must never make the tick wait.
#pragma once

#include <chrono>
#include <cstdint>

#include "ChannelMap.h"
#include "JointCalibration.h"

struct TickRecord {
    std::chrono::system_clock::time_point time;  // wall clock when the tick read the glove
    // What the 24 channel boxes show after the tick, channel 1 first; 0 for a box that
    // never showed a value.
    uint32_t channels[kDisplayChannelCount];
    // The 15 joint angles in degrees, in the calibration table's order.
    float angles[kJointCount];
};

struct SecondRecord {
    std::chrono::system_clock::time_point time;
    // The three figures of the connection line after the statistics tick.
    uint32_t bitsPerSecond;
    int32_t ticks;
    uint32_t refreshes;
};

class TickOutput {
public:
    virtual ~TickOutput() = default;
    // At the end of every acquisition tick.
    virtual void Tick(const TickRecord& tick) = 0;
    // Right after every statistics tick.
    virtual void Second(const SecondRecord& second) = 0;
};
