// Hostile glove streams built in memory at line rate, with the list of the frames they
// carry, and the score of a decoder over them read after read: values delivered and
// values published that the glove never sent. Shared by the decoder's tests and the
// measuring tool in bench/link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "FrameDecoder.h"
#include "GloveStream.h"

namespace linktest {

struct SentFrame {
    size_t end;  // stream position of its terminator
    uint8_t channel;
    uint32_t value;
    bool good;  // sent with its right check byte
};

struct BuiltStream {
    std::vector<uint8_t> bytes;
    std::vector<SentFrame> frames;
};

// The simulated glove's own stream (tools/glovesim's generator, which on a disturbed line
// sends only values that the plain reading reads as themselves, unless the scenario asks
// for exact values) over `seconds` of line time.
BuiltStream SimulatorStream(const glovesim::Scenario& scenario, double seconds,
                            double bytesPerSecond = 11520);

// The same hand, channels and disturbances, but every value goes out as it is: bytes 0x00
// and ',' in values and check bytes included, and a wrong check byte is any other byte
// 0..254. Deterministic for a given seed.
BuiltStream EveryValueStream(const glovesim::Scenario& scenario, double seconds,
                             double bytesPerSecond = 11520);

// One read of a decoder: DecodeRead's contract, the decoder's state held by the callee.
using ReadDecoder = std::function<uint32_t(const uint8_t*, size_t, tactilink::SlotValues& raw,
                                           tactilink::SlotValues& published)>;

struct Score {
    size_t publishable = 0;  // frames sent with a good check and a value 1..1022
    size_t delivered = 0;    // of those, published on their slot by a read soon after
    size_t published = 0;    // values 1..1022 that reads published
    size_t falseValues = 0;  // published, but no such frame of the slot ended shortly before
    size_t neverSent = 0;    // published, and never sent on that channel with a good check
};

// Reads the stream `readSize` bytes at a time. A published value is true when a frame of
// its channel with that value and a good check ended in the read or the two before.
Score ScoreReads(const BuiltStream& stream, size_t readSize, const ReadDecoder& decode);

}  // namespace linktest
