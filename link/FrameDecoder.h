// Decoder of the glove's frames: channel byte, ',', value bytes (most significant
// first), check byte (channel + value) mod 255, terminator 0x00.
//
// The bytes of successive reads form one continuous stream: a frame cut by the end
// of a read is completed by the next one. A byte is classified by its neighbours
// (the byte before a ',' names the channel, a byte followed by 0x00 is the check
// byte), so the last byte of a read waits in the state until the next read brings
// its look-ahead, and a frame ends in the read that delivers the byte after its
// check byte. Only a frame that ended publishes a value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tactilink {

inline constexpr int kSlotCount = 32;
// Values at or above this are kept in the raw array but never published.
inline constexpr uint32_t kPublishLimit = 1023;

// What the stream carries from one read to the next. A fresh stream behaves as if
// it followed a terminator: its first byte has no channel before it.
struct StreamState {
    uint8_t held = 0;        // last byte of the stream, classified once its successor comes
    uint8_t beforeHeld = 0;  // the byte before it
    int32_t openSlot = -1;   // slot of the frame being decoded, -1 for none
    uint32_t value = 0;      // value accumulated so far by the open frame (32-bit, wrapping)
};

using SlotValues = uint32_t[kSlotCount];

// Decodes the bytes of one read, continuing the stream of `state`, and refreshes the
// per-read arrays: `raw` gets, for each slot, the value of its last frame that ended
// in this read (0 if that frame's check failed or no frame of the slot ended);
// `published` takes the raw value of every slot whose raw value is below
// kPublishLimit and keeps its previous value otherwise.
// Returns the slots that saw a frame end in this read (bit k for slot k).
uint32_t DecodeRead(const uint8_t* bytes, size_t count, StreamState& state, SlotValues& raw,
                    SlotValues& published);

}  // namespace tactilink
