// Fuzz target of the frame decoder. The first input byte chooses how the rest is
// cut into reads; the stream is decoded that way and one byte per read, and the
// two must agree on every frame. Every value that reaches the arrays must be one a
// frame carried with a good check byte: the plain reading's frame ending at that 0x00,
// or a six-byte frame (channel, ',', two value bytes, check byte, 0x00) ending at or
// before that byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FrameDecoder.h"

using tactilink::DecodeRead;
using tactilink::kPublishLimit;
using tactilink::kSlotCount;
using tactilink::SlotValues;
using tactilink::StreamState;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// A six-byte frame of this slot and value whose 0x00 is at most at `last`.
bool SixByteFrameEndsBy(const uint8_t* stream, size_t last, int slot, uint32_t value) {
    for (size_t e = 5; e <= last; ++e) {
        if (stream[e] != 0 || stream[e - 4] != 0x2C || stream[e - 5] != slot + 1) continue;
        const uint32_t v = stream[e - 3] * 256u + stream[e - 2];
        if (v == value && stream[e - 1] == (static_cast<uint32_t>(slot) + v + 1u) % 255u)
            return true;
    }
    return false;
}

struct End {
    size_t position;  // index of the byte whose arrival ended the frame
    int slot;
    uint32_t raw;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint32_t cutter = data[0] * 2654435761u + 1;
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;

    // One byte per read: each read ends at most one frame of the plain reading and
    // decides at most one six-byte frame, which gives the sequence of frames.
    std::vector<End> ends;
    {
        StreamState state;
        SlotValues raw = {}, published = {};
        for (size_t i = 0; i < length; ++i) {
            const uint32_t ended = DecodeRead(stream + i, 1, state, raw, published);
            Require(__builtin_popcount(ended) <= 2);
            for (int k = 0; k < kSlotCount; ++k) {
                if ((ended & (1u << k)) == 0) {
                    Require(raw[k] == 0);
                    continue;
                }
                // A failed frame is the plain reading's, ended on its terminator; a
                // value other than 0 passed the check byte before that terminator, or
                // is a six-byte frame that ended by now.
                if (raw[k] == 0) {
                    Require(stream[i] == 0 && i >= 3);
                } else {
                    const auto slot = static_cast<uint32_t>(k);
                    const bool plainFrame =
                        stream[i] == 0 && i >= 3 &&
                        stream[i - 1] == static_cast<uint8_t>((slot + raw[k] + 1u) % 255u);
                    Require(plainFrame || SixByteFrameEndsBy(stream, i, k, raw[k]));
                }
                ends.push_back({i, k, raw[k]});
            }
        }
    }

    // The same stream in reads of 0 to 63 bytes.
    StreamState state;
    SlotValues raw = {}, published = {};
    SlotValues previous = {};
    size_t start = 0, nextEnd = 0;
    while (start < length) {
        cutter = cutter * 1103515245u + 12345u;
        size_t count = (cutter >> 16) % 64;
        if (count > length - start) count = length - start;
        const uint32_t ended = DecodeRead(stream + start, count, state, raw, published);
        SlotValues expected = {};
        uint32_t expectedEnded = 0;
        for (; nextEnd < ends.size() && ends[nextEnd].position < start + count; ++nextEnd) {
            expected[ends[nextEnd].slot] = ends[nextEnd].raw;
            expectedEnded |= 1u << ends[nextEnd].slot;
        }
        Require(ended == expectedEnded);
        for (int k = 0; k < kSlotCount; ++k) {
            Require(raw[k] == expected[k]);
            Require(published[k] == (raw[k] < kPublishLimit ? raw[k] : previous[k]));
            Require(published[k] < kPublishLimit);
            previous[k] = published[k];
        }
        start += count;
    }
    return 0;
}
