// The simulated glove's byte stream: frames of wire channels 3-8, 11-16, 19-24 and
// 27-32 in turn, with values moving like a hand that opens and closes, the channels the
// operator holds at chosen values, and the scenario's disturbances mixed in.
// Deterministic for a given seed.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace glovesim {

// What the glove does with a value whose frame the wire format can read in more than
// one way (a value byte 0x00 or ',', a check byte 0x00 or ',', a byte 1..32 before a ',').
enum class ValueMode {
    kAuto,    // as it is on a clean line; nudged once the line has disturbances
    kExact,   // always as it is, as a real glove sends it
    kNudged,  // always moved to the nearest value the plain reading reads as itself
};

// A wire channel sent at chosen values instead of the hand's: its frames take the
// values in turn, the first one first, and start again after the last one.
struct HeldChannel {
    uint8_t channel = 0;           // 1..32
    std::vector<uint32_t> values;  // 0..65535 each, at least one
};

struct Scenario {
    uint32_t seed = 1;
    double noiseShare = 0;     // share of gaps between frames that get random bytes
    double badCheckShare = 0;  // share of frames sent with a wrong check byte
    double highShare = 0;      // share of frames carrying 1023 or more
    ValueMode values = ValueMode::kAuto;
    std::vector<HeldChannel> held;  // one entry per channel
};

// True when the scenario's hand values (and wrong check bytes) are nudged.
bool NudgesValues(const Scenario& scenario);

struct StreamItem {
    enum Kind { kFrame, kNoise } kind = kFrame;
    uint8_t channel = 0;
    uint32_t value = 0;
    bool goodCheck = true;
    std::vector<uint8_t> bytes;
};

// True when the two-byte frame of this channel, value and check byte is read as itself
// by the plain reading of the wire format: no value byte or check byte that it would
// take for a separator, a check byte or a new channel.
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

    // The wire channels the stream sends, in the order it sends them: the glove's 24 and
    // any held channel outside them, by number.
    const std::vector<uint8_t>& Rotation() const { return rotation_; }

    static constexpr int kChannelCount = 24;
    static uint8_t WireChannel(int channelIndex);

private:
    struct Motion {
        double low, high, period, phase;
    };
    struct Hold {
        std::vector<uint32_t> values;
        size_t next = 0;
    };
    StreamItem MakeFrame(double lineSeconds);

    Scenario scenario_;
    bool nudge_;
    std::mt19937 rng_;
    std::vector<Motion> motion_;
    std::vector<uint8_t> rotation_;
    std::vector<int> handIndex_;  // by wire channel: index into motion_, -1 for none
    std::vector<Hold> holds_;     // by wire channel; empty values for a channel not held
    size_t nextChannel_ = 0;
    bool noiseDue_ = false;
};

}  // namespace glovesim
