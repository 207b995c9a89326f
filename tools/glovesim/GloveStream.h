// The simulated glove's byte stream: frames of wire channels 3-8, 11-16, 19-24 and
// 27-32 in turn, with values moving like a hand that opens and closes, and the
// scenario's disturbances mixed in. Deterministic for a given seed.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace glovesim {

struct Scenario {
    uint32_t seed = 1;
    double noiseShare = 0;     // share of gaps between frames that get random bytes
    double badCheckShare = 0;  // share of frames sent with a wrong check byte
    double highShare = 0;      // share of frames carrying 1023 or more
};

struct StreamItem {
    enum Kind { kFrame, kNoise } kind = kFrame;
    uint8_t channel = 0;
    uint32_t value = 0;
    bool goodCheck = true;
    std::vector<uint8_t> bytes;
};

// True when the two-byte frame of this channel, value and check byte decodes as
// itself: no value byte or check byte that the wire format would read as a
// separator or a check byte. Values that fail are never sent by the simulator.
bool FrameIsUnambiguous(uint8_t channel, uint32_t value, uint8_t check);

uint8_t FrameCheckByte(uint8_t channel, uint32_t value);

class GloveStream {
public:
    explicit GloveStream(const Scenario& scenario);

    // The next item; lineSeconds is the stream's own clock (bytes sent / rate),
    // which moves the hand.
    StreamItem Next(double lineSeconds);

    // The hand's value for a channel at a moment (1..1022, before any nudging).
    uint32_t HandValue(int channelIndex, double lineSeconds) const;

    static constexpr int kChannelCount = 24;
    static uint8_t WireChannel(int channelIndex);

private:
    struct Motion {
        double low, high, period, phase;
    };
    StreamItem MakeFrame(double lineSeconds);

    Scenario scenario_;
    std::mt19937 rng_;
    std::vector<Motion> motion_;
    int nextChannel_ = 0;
    bool noiseDue_ = false;
};

}  // namespace glovesim
