// Where the link's reading of a stream delivers each frame that a glove sent, and what
// it reads that no frame explains: the frames of a stream matched with the events that
// WholeStreamReading finds in its bytes. For the tests that compare what the link read
// with what the simulated glove says it sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "WholeStreamReading.h"

namespace linktest {

// A frame as the glove sent it: its bytes are stream[first..last], the last one its 0x00.
struct GloveFrame {
    int64_t first = 0;
    int64_t last = 0;
    int channel = 0;
    uint32_t value = 0;
    bool good = true;  // sent with its right check byte
};

struct FrameReading {
    std::vector<wholestream::Event> events;  // every event of the stream, in order
    // For each frame sent: the index in `events` of the event that reads it, or one of
    // kWaiting (every byte of it came, but the reading decides it only on bytes after the
    // stream's end) and kUnread (nothing reads it: a frame with a wrong check byte that
    // the reading takes apart, which publishes nothing).
    std::vector<long> reading;
    // Frames read with another value than they carry, good frames never read, and events
    // that publish a value no frame sent.
    std::vector<std::string> faults;
};

inline constexpr long kWaiting = -1;
inline constexpr long kUnread = -2;

FrameReading ReadSentFrames(const std::vector<uint8_t>& stream,
                            const std::vector<GloveFrame>& frames);

}  // namespace linktest
