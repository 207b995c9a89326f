// The link decoder's rule stated over a whole stream at once, for the tests to check the
// byte-by-byte decoder against: the plain reading's frames, the six-byte frames that end
// at each 0x00, which of those are published, and the stream position of the byte whose
// arrival decides each frame. Written for clarity, not speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FrameDecoder.h"

namespace wholestream {

// A frame that reached the arrays: it sets raw[slot] and marks the slot as ended in the
// read that delivers the byte at position `at`.
struct Event {
    int64_t at;
    int slot;
    uint32_t raw;
    bool candidate;       // a six-byte frame found by its check byte, not the plain reading's
    int64_t first, last;  // positions of its channel byte and its last byte
};

// Every event of the stream, in the order the decoder produces them.
std::vector<Event> Decode(const std::vector<uint8_t>& stream);

// The plain reading's frames alone, every one reported (none withdrawn).
std::vector<Event> PlainEvents(const std::vector<uint8_t>& stream);

// True when some six-byte frame that the plain reading does not read matches its check
// byte with a value other than 0: only then may the decoder differ from the plain reading.
bool HasMatchingAlternative(const std::vector<uint8_t>& stream);

// Applies the events of the read covering positions [from, to) to the arrays, as
// DecodeRead does; returns the slots that ended.
uint32_t ApplyRead(const std::vector<Event>& events, int64_t from, int64_t to,
                   tactilink::SlotValues& raw, tactilink::SlotValues& published);

}  // namespace wholestream
