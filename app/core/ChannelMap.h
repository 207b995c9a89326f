// Display channels (0..23, as numbered in the main window from 1) and the slots of
// AN_ext that carry them (slot = wire channel - 1).
#pragma once

#include <cstdint>

inline constexpr int kDisplayChannelCount = 24;
inline constexpr int kSlotCount = 32;

// The fixed map of the main window; any value outside 0..23 is returned unchanged.
int32_t ChannelToSlot(uint32_t displayChannel);

// The slot read for a 1-based channel number as stored in a calibration record,
// or -1 when the number names no display channel (outside 1..24): such a record
// never has a fresh sample.
int SlotOfChannelNumber(int channelNumber);
