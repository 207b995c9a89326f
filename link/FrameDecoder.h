// Decoder of the glove's frames: channel byte, ',', value bytes (most significant
// first), check byte (channel + value) mod 255, terminator 0x00.
//
// The bytes of successive reads form one continuous stream: a frame cut by the end
// of a read is completed by the next one, and a read boundary anywhere changes
// nothing but the read in which a value is published. Everything below is a function
// of the stream's bytes alone; the state carried between reads holds the last five
// bytes and what is still undecided.
//
// Two readings of the stream run side by side.
//
// The plain reading classifies each byte by its neighbours: a ',' after a byte 1..32
// opens that channel's frame (abandoning any frame still open), any other ',' is
// passed over, and inside a frame a byte followed by 0x00 is the check byte, any other
// a value byte. Its frame ends at the 0x00 after the check byte (in the read that
// delivers that 0x00) and sets the slot's raw value: the value when the check byte
// matches, 0 when it does not.
//
// That reading loses a frame whose value or check byte is 0x00 or ',', or whose value
// holds a byte 1..32 followed by ',' (it takes them for a check byte, a separator or a
// new channel). So at each 0x00 the decoder also reads the six bytes that end there as
// a frame of the shape the glove sends its 10-bit samples in: channel byte 1..32, ',',
// two value bytes, check byte, 0x00, whatever the value and check bytes are. At most
// one such frame ends at a given 0x00. It is a candidate when its check byte matches,
// its value is not 0 (a 0 carries nothing), and it is not the plain reading's own frame
// (two value bytes, neither ',', the low one not 0, a check byte neither 0 nor ','):
// that one the plain reading publishes itself.
//
// A candidate is published unless it shares a byte with
//   - a frame of the plain reading whose check matched with a value other than 0:
//     when both readings match, the plain one wins; or
//   - a candidate published before it (they are decided in the order of their 0x00):
//     of two that overlap, the one that ends first wins.
// Every candidate starts at a ',' where the plain reading opens a frame, and one can
// start inside another: in C ',' 01 ',' K 00 the value bytes 01 ',' of channel C are
// also the channel and ',' of a frame of channel 1; in C ',' h L ',' 00 N ',' 00 ... the
// check byte ',' of channel C's frame is also the separator of L ',' 00 N ',' 00, whose
// value bytes are C's terminator and the next channel byte.
//
// When: a candidate is decided at its 0x00, unless the plain reading still has a frame
// open over its bytes, which happens only when its check byte is a ','. It then waits
// until that frame ends (the plain reading wins if its check matches with a value) or
// is abandoned by the next channel and ','; on a glove's stream, that is when the byte
// after the next frame's ',' arrives. At most two candidates wait at once: each waiting
// one has ',' for its check byte and starts no later than the open frame's ',' (a ','
// after a channel byte always opens a frame), so all of them end within the three bytes
// after the first one's 0x00, and only two 0x00 preceded by ',' fit there. A published
// candidate sets its slot's raw value and marks the slot as ended in the read that
// delivers the byte that decided it.
//
// The plain reading's frames are reported as they always were, at their 0x00, with one
// exception: a plain frame that ends at the very byte that publishes a candidate over
// its bytes is not reported. It is those bytes read wrongly (and had no value, or the
// candidate would have lost), such as the frame of channel 1 above, and reporting it
// would zero an earlier value of its slot in the same read. A byte thus ends at most
// one plain frame and publishes at most one candidate, the plain frame first.
//
// So a slot whose frame is decided late (a value byte or the check byte was 0x00, and
// the plain reading took the byte before it for the check byte) shows the 0 of that
// failed plain frame in the read where it ended, and its value in the read where the
// candidate is decided; in one read the value wins. Where no candidate is published the decoder is the plain reading,
// read for read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tactilink {

inline constexpr int kSlotCount = 32;
// Values at or above this are kept in the raw array but never published.
inline constexpr uint32_t kPublishLimit = 1023;

// A candidate frame waiting for the plain reading to finish with its bytes.
struct HeldFrame {
    int64_t start = 0;  // stream position of its channel byte
    int64_t end = 0;    // stream position of its 0x00
    int32_t slot = 0;
    uint32_t value = 0;
};

// What the stream carries from one read to the next. A fresh stream behaves as if it
// followed a terminator: its first byte has no channel before it.
struct StreamState {
    static constexpr int kLookBack = 5;
    static constexpr int64_t kLongAgo = INT64_MIN / 2;
    static constexpr int kMaxHeld = 2;

    // The last five bytes, the latest in the low byte; the plain reading classifies the
    // latest once its successor comes.
    uint64_t recent = 0;
    int64_t position = 0;  // bytes of the stream so far
    // Plain reading.
    int32_t openSlot = -1;        // slot of the frame being decoded, -1 for none
    uint32_t value = 0;           // value accumulated so far by the open frame (32-bit, wrapping)
    int64_t openStart = 0;        // stream position of the open frame's channel byte
    int64_t plainEnd = kLongAgo;  // 0x00 of the last plain frame that published a value
    // Candidates.
    int64_t candidateEnd = kLongAgo;  // 0x00 of the last candidate published
    HeldFrame held[kMaxHeld];
    int32_t heldCount = 0;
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
