#include "FrameDecoder.h"

namespace tactilink {
namespace {

constexpr uint8_t kSeparator = 0x2C;  // ','
constexpr uint64_t kRecentMask = (uint64_t{1} << (8 * StreamState::kLookBack)) - 1;

inline bool IsChannel(uint8_t byte) {
    return byte >= 1 && byte <= kSlotCount;
}

inline uint32_t CheckByte(uint32_t slot, uint32_t value) {
    return (slot + value + 1u) % 255u;
}

inline uint8_t Back(uint64_t recent, int n) {  // n = 1: the latest byte
    return static_cast<uint8_t>(recent >> (8 * (n - 1)));
}

// The plain frame that the arriving byte ended, if any.
struct PlainEnd {
    bool ended = false;
    bool publishes = false;  // good check, value not 0
    int32_t slot = 0;
    uint32_t value = 0;  // 0 for a failed check
};

// True when the six bytes before and at a 0x00 are read as the glove's frame, the plain
// reading does not read them so, and no plain frame publishing a value ends here (it
// would share the check byte and win).
inline bool MayEndCandidate(uint64_t recent, const PlainEnd& plain) {
    if (plain.publishes || Back(recent, 4) != kSeparator || !IsChannel(Back(recent, 5)))
        return false;
    const uint8_t high = Back(recent, 3), low = Back(recent, 2), check = Back(recent, 1);
    const bool plainReadsIt =
        high != kSeparator && low != 0 && low != kSeparator && check != 0 && check != kSeparator;
    return !plainReadsIt;
}

// The rare part, out of the byte loop: the candidate ending at this byte, the decision of
// the waiting ones, and what the byte reports. `state` holds the plain reading as it
// stands after this byte, `recent` still the five bytes before it. Returns the slots
// the byte ended.
__attribute__((noinline)) uint32_t Arbitrate(StreamState& state, int64_t at, uint8_t next,
                                             PlainEnd plain, SlotValues& raw) {
    const uint64_t recent = state.recent;
    if (next == 0 && MayEndCandidate(recent, plain)) {
        const uint8_t high = Back(recent, 3), low = Back(recent, 2), check = Back(recent, 1);
        const uint32_t value = high * 256u + low;
        const int32_t slot = Back(recent, 5) - 1;
        // Never more than two wait at once (see the header); the count check only keeps
        // the array safe.
        if (value != 0 && CheckByte(static_cast<uint32_t>(slot), value) == check &&
            state.heldCount < StreamState::kMaxHeld)
            state.held[state.heldCount++] = HeldFrame{at - 5, at, slot, value};
    }
    // In order, once no plain frame is open over them.
    bool found = false;
    int32_t foundSlot = 0;
    uint32_t foundValue = 0;
    while (state.heldCount > 0 && !(state.openSlot >= 0 && state.openStart <= state.held[0].end)) {
        const HeldFrame h = state.held[0];
        if (state.plainEnd < h.start && state.candidateEnd < h.start) {
            found = true;
            foundSlot = h.slot;
            foundValue = h.value;
            state.candidateEnd = h.end;
        }
        state.held[0] = state.held[1];
        --state.heldCount;
    }
    // A plain frame that ends where a candidate over its bytes is published had no value
    // (or the candidate would have lost): those bytes are the candidate's.
    uint32_t ended = 0;
    if (plain.ended && !found) {
        raw[plain.slot] = plain.value;
        ended |= 1u << plain.slot;
    }
    if (found) {
        raw[foundSlot] = foundValue;
        ended |= 1u << foundSlot;
    }
    return ended;
}

}  // namespace

uint32_t DecodeRead(const uint8_t* bytes, size_t count, StreamState& state, SlotValues& raw,
                    SlotValues& published) {
    // The plain reading runs in locals; the candidates' state stays in `state`.
    uint64_t recent = state.recent;
    const int64_t base = state.position;
    int32_t openSlot = state.openSlot;
    uint32_t value = state.value;
    int64_t openStart = state.openStart;
    int32_t heldCount = state.heldCount;
    uint32_t ended = 0;

    for (size_t i = 0; i < count; ++i) {
        const uint8_t next = bytes[i];
        const int64_t at = base + static_cast<int64_t>(i);
        const uint8_t last = Back(recent, 1);

        // The plain reading of the last byte, now that its successor has come.
        PlainEnd plain;
        if (last == kSeparator) {
            const uint8_t before = Back(recent, 2);
            if (IsChannel(before)) {
                openSlot = before - 1;
                value = 0;
                openStart = at - 2;
            }
        } else if (openSlot >= 0) {
            if (next != 0) {
                value = value * 256u + last;
            } else {
                const bool good = CheckByte(static_cast<uint32_t>(openSlot), value) == last;
                plain = PlainEnd{true, good && value != 0, openSlot, good ? value : 0u};
                if (plain.publishes) state.plainEnd = at;
                openSlot = -1;
                value = 0;
            }
        }

        if (heldCount > 0 || (next == 0 && MayEndCandidate(recent, plain))) {
            state.recent = recent;
            state.openSlot = openSlot;
            state.openStart = openStart;
            state.heldCount = heldCount;
            ended |= Arbitrate(state, at, next, plain, raw);
            heldCount = state.heldCount;
        } else if (plain.ended) {
            raw[plain.slot] = plain.value;
            ended |= 1u << plain.slot;
        }
        recent = ((recent << 8) | next) & kRecentMask;
    }

    state.recent = recent;
    state.position = base + static_cast<int64_t>(count);
    state.openSlot = openSlot;
    state.value = value;
    state.openStart = openStart;
    state.heldCount = heldCount;

    for (int k = 0; k < kSlotCount; ++k) {
        if ((ended & (1u << k)) == 0) raw[k] = 0;
        if (raw[k] < kPublishLimit) published[k] = raw[k];
    }
    return ended;
}

}  // namespace tactilink
