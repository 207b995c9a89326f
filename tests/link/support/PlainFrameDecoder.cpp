#include "PlainFrameDecoder.h"

namespace plainreading {
namespace {

using tactilink::kSlotCount;
using tactilink::SlotValues;

constexpr uint8_t kSeparator = 0x2C;  // ','
constexpr uint8_t kFirstChannel = 1;
constexpr uint8_t kLastChannel = kSlotCount;

// Classifies one byte now that the byte before and the byte after it are known.
inline void Classify(uint8_t byte, uint8_t before, uint8_t after, StreamState& state,
                     SlotValues& raw, uint32_t& ended) {
    if (byte == kSeparator) {
        // A ',' is never a value byte; after a channel number it opens that
        // channel's frame and abandons any frame still open.
        if (before >= kFirstChannel && before <= kLastChannel) {
            state.openSlot = before - 1;
            state.value = 0;
        }
        return;
    }
    if (state.openSlot < 0) return;
    if (after != 0) {
        state.value = state.value * 256u + byte;
        return;
    }
    const auto slot = static_cast<uint32_t>(state.openSlot);
    const uint32_t expected = (slot + state.value + 1u) % 255u;
    raw[slot] = expected == byte ? state.value : 0u;
    ended |= 1u << slot;
    state.openSlot = -1;
    state.value = 0;
}

}  // namespace

uint32_t DecodeRead(const uint8_t* bytes, size_t count, StreamState& state, SlotValues& raw,
                    SlotValues& published) {
    uint32_t ended = 0;
    uint8_t held = state.held;
    uint8_t beforeHeld = state.beforeHeld;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t next = bytes[i];
        Classify(held, beforeHeld, next, state, raw, ended);
        beforeHeld = held;
        held = next;
    }
    state.held = held;
    state.beforeHeld = beforeHeld;

    for (int k = 0; k < kSlotCount; ++k) {
        if ((ended & (1u << k)) == 0) raw[k] = 0;
        if (raw[k] < tactilink::kPublishLimit) published[k] = raw[k];
    }
    return ended;
}

}  // namespace plainreading
