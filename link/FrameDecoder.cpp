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
    // The plain reading runs in locals, apart from the open frame's start, written once
    // a frame; the candidates' state stays in `state`. The last two bytes are kept at
    // hand, the ones further back are read from the buffer, or from the previous reads'
    // tail, when a 0x00 needs them.
    const uint64_t tail = state.recent;
    uint8_t last = Back(tail, 1), before = Back(tail, 2);
    int32_t openSlot = state.openSlot;
    uint32_t value = state.value;
    uint32_t ended = 0;
    const uint8_t* const end = bytes + count;
    // Stream position of the byte at p: p - bytes + state.position.
    const int64_t positionOfBuffer = state.position;
    auto positionOf = [&](const uint8_t* p) { return positionOfBuffer + (p - bytes); };
    // The five bytes before p, the latest in the low byte.
    auto recentAt = [&](const uint8_t* p) {
        uint64_t r = tail;
        for (const uint8_t* q = p - bytes >= 5 ? p - 5 : bytes; q < p; ++q) r = (r << 8) | *q;
        return r & kRecentMask;
    };
    // A ',' after a channel number opens that channel's frame, abandoning any open one.
    auto classifySeparator = [&](const uint8_t* p) {
        if (!IsChannel(before)) return;
        openSlot = before - 1;
        value = 0;
        state.openStart = positionOf(p) - 2;
    };

    for (const uint8_t* p = bytes; p != end; ++p) {
        const uint8_t next = *p;
        // The plain reading of the last byte, now that its successor has come.
        if (next != 0) {
            // Nothing ends before a byte other than 0x00, but an abandoned frame can
            // let a waiting candidate be decided.
            if (last == kSeparator) {
                classifySeparator(p);
            } else if (openSlot >= 0) {
                value = value * 256u + last;
            }
            if (state.heldCount > 0) {
                state.openSlot = openSlot;
                state.recent = recentAt(p);
                ended |= Arbitrate(state, positionOf(p), next, PlainEnd{}, raw);
            }
        } else {
            PlainEnd plain;
            if (last == kSeparator) {
                classifySeparator(p);
            } else if (openSlot >= 0) {
                const bool good = CheckByte(static_cast<uint32_t>(openSlot), value) == last;
                plain = PlainEnd{true, good && value != 0, openSlot, good ? value : 0u};
                if (plain.publishes) state.plainEnd = positionOf(p);
                openSlot = -1;
                value = 0;
            }
            const uint64_t recent = plain.publishes && state.heldCount == 0 ? 0 : recentAt(p);
            if (state.heldCount > 0 || MayEndCandidate(recent, plain)) {
                state.openSlot = openSlot;
                state.recent = recent;
                ended |= Arbitrate(state, positionOf(p), next, plain, raw);
            } else if (plain.ended) {
                raw[plain.slot] = plain.value;
                ended |= 1u << plain.slot;
            }
        }
        before = last;
        last = next;
    }

    state.recent = recentAt(end);
    state.position = positionOf(end);
    state.openSlot = openSlot;
    state.value = value;

    for (int k = 0; k < kSlotCount; ++k) {
        if ((ended & (1u << k)) == 0) raw[k] = 0;
        if (raw[k] < kPublishLimit) published[k] = raw[k];
    }
    return ended;
}

}  // namespace tactilink
