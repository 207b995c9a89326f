#include "GloveStream.h"

#include <algorithm>
#include <cmath>

namespace glovesim {
namespace {

constexpr uint8_t kSeparator = 0x2C;
constexpr uint32_t kHighestValue = 1022;
constexpr uint32_t kHighLimit = 1023;
constexpr uint32_t kLargestValue = 0xFFFF;  // two value bytes
constexpr int kWireChannels = 32;
constexpr double kPi = 3.14159265358979323846;

double Uniform(std::mt19937& rng, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(rng);
}

// The nearest value the plain reading reads as itself, on the same side of the
// publishing limit as the value.
uint32_t Nudged(uint8_t channel, uint32_t value, bool high) {
    const uint32_t lowest = high ? kHighLimit : 1;
    const uint32_t highest = high ? kLargestValue : kHighestValue;
    for (uint32_t step = 0;; ++step) {
        if (value + step <= highest &&
            FrameIsUnambiguous(channel, value + step, FrameCheckByte(channel, value + step)))
            return value + step;
        if (value >= lowest + step &&
            FrameIsUnambiguous(channel, value - step, FrameCheckByte(channel, value - step)))
            return value - step;
    }
}

}  // namespace

bool NudgesValues(const Scenario& scenario) {
    switch (scenario.values) {
        case ValueMode::kExact:
            return false;
        case ValueMode::kNudged:
            return true;
        case ValueMode::kAuto:
            break;
    }
    // On a disturbed line random bytes and wrong check bytes can combine with an
    // ambiguous frame into another frame that matches its check byte: a value the glove
    // never sent. Nudging keeps what such a run shows traceable to the frames sent.
    return scenario.noiseShare > 0 || scenario.badCheckShare > 0 || scenario.highShare > 0;
}

uint8_t FrameCheckByte(uint8_t channel, uint32_t value) {
    return static_cast<uint8_t>((channel + value) % 255u);
}

bool FrameIsUnambiguous(uint8_t channel, uint32_t value, uint8_t check) {
    if (value > kLargestValue) return false;
    const auto high = static_cast<uint8_t>(value >> 8);
    const auto low = static_cast<uint8_t>(value);
    // The low byte followed by 0x00 would be the check byte; a ',' is never a value
    // byte; a check byte of 0 or ',' never ends the frame where it should.
    return high != kSeparator && low != 0 && low != kSeparator && check != 0 &&
           check != kSeparator && channel != kSeparator;
}

uint8_t GloveStream::WireChannel(int channelIndex) {
    // Four groups of six: 3-8, 11-16, 19-24, 27-32.
    return static_cast<uint8_t>(3 + (channelIndex / 6) * 8 + channelIndex % 6);
}

GloveStream::GloveStream(const Scenario& scenario)
    : scenario_(scenario),
      nudge_(NudgesValues(scenario)),
      rng_(scenario.seed),
      handIndex_(kWireChannels + 1, -1),
      holds_(kWireChannels + 1) {
    // One grip cycle for the whole hand, each joint with its own travel, a period
    // close to the grip's and a lag along the fingers.
    const double grip = Uniform(rng_, 3.0, 4.5);
    for (int i = 0; i < kChannelCount; ++i) {
        Motion m;
        m.low = Uniform(rng_, 20, 350);
        m.high = Uniform(rng_, 650, 1000);
        m.period = grip * Uniform(rng_, 0.8, 1.4);
        m.phase = 0.25 * (i % 6) + Uniform(rng_, 0, 0.5);
        motion_.push_back(m);
        handIndex_[WireChannel(i)] = i;
    }
    for (const HeldChannel& h : scenario.held)
        if (h.channel >= 1 && h.channel <= kWireChannels && !h.values.empty())
            holds_[h.channel].values = h.values;
    // The glove's channels by number, a held channel outside them in its place.
    for (int channel = 1; channel <= kWireChannels; ++channel)
        if (handIndex_[channel] >= 0 || !holds_[channel].values.empty())
            rotation_.push_back(static_cast<uint8_t>(channel));
}

uint32_t GloveStream::HandValue(int channelIndex, double lineSeconds) const {
    const Motion& m = motion_[static_cast<size_t>(channelIndex)];
    const double closed = 0.5 - 0.5 * std::cos(2 * kPi * lineSeconds / m.period + m.phase);
    const double v = m.low + (m.high - m.low) * closed;
    const long rounded = std::lround(v);
    return static_cast<uint32_t>(std::min<long>(std::max<long>(rounded, 1), kHighestValue));
}

StreamItem GloveStream::MakeFrame(double lineSeconds) {
    StreamItem item;
    item.channel = rotation_[nextChannel_];
    nextChannel_ = (nextChannel_ + 1) % rotation_.size();
    const int index = handIndex_[item.channel];
    Hold& hold = holds_[item.channel];

    // The draws are the same whether a channel is held or not, so holding one channel
    // leaves the others' frames as they were.
    const bool high = scenario_.highShare > 0 && Uniform(rng_, 0, 1) < scenario_.highShare;
    uint32_t value = high
                         ? kHighLimit + static_cast<uint32_t>(rng_() % (kLargestValue - kHighLimit))
                     : index >= 0 ? HandValue(index, lineSeconds)
                                  : 1;
    if (!hold.values.empty()) {
        // The operator's value, always as it is.
        value = hold.values[hold.next];
        hold.next = (hold.next + 1) % hold.values.size();
    } else if (nudge_) {
        value = Nudged(item.channel, value, high);
    }
    item.value = value;

    uint8_t check = FrameCheckByte(item.channel, value);
    if (scenario_.badCheckShare > 0 && Uniform(rng_, 0, 1) < scenario_.badCheckShare) {
        uint8_t wrong;
        if (nudge_) {
            // A wrong check byte that makes no frame ambiguous itself.
            do {
                wrong = static_cast<uint8_t>(1 + rng_() % 254);
            } while (wrong == check || wrong == kSeparator);
        } else {
            // Any byte a check byte can be but the right one.
            do {
                wrong = static_cast<uint8_t>(rng_() % 255);
            } while (wrong == check);
        }
        check = wrong;
        item.goodCheck = false;
    }
    item.bytes = {
        item.channel, kSeparator, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value),
        check,        0x00};
    return item;
}

StreamItem GloveStream::Next(double lineSeconds) {
    if (noiseDue_) {
        noiseDue_ = false;
        StreamItem noise;
        noise.kind = StreamItem::kNoise;
        const int count = 1 + static_cast<int>(rng_() % 8);
        for (int i = 0; i < count; ++i) noise.bytes.push_back(static_cast<uint8_t>(rng_()));
        return noise;
    }
    StreamItem frame = MakeFrame(lineSeconds);
    noiseDue_ = scenario_.noiseShare > 0 && Uniform(rng_, 0, 1) < scenario_.noiseShare;
    return frame;
}

}  // namespace glovesim
