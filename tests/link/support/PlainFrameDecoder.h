// The plain reading of the glove's frames, kept beside the tests as the reference the
// link's decoder is compared with: the byte before a ',' names the channel, a byte
// followed by 0x00 is the check byte, and nothing else is tried. Same stream rules as
// the link (one continuous stream across reads, a frame ends in the read that delivers
// the byte after its check byte); never linked into libTactilink.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FrameDecoder.h"

namespace plainreading {

struct StreamState {
    uint8_t held = 0;        // last byte of the stream, classified once its successor comes
    uint8_t beforeHeld = 0;  // the byte before it
    int32_t openSlot = -1;   // slot of the frame being decoded, -1 for none
    uint32_t value = 0;      // value accumulated so far by the open frame (32-bit, wrapping)
};

// Same contract as tactilink::DecodeRead.
uint32_t DecodeRead(const uint8_t* bytes, size_t count, StreamState& state,
                    tactilink::SlotValues& raw, tactilink::SlotValues& published);

}  // namespace plainreading
