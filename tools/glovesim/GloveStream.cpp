#include "GloveStream.h"

#include <algorithm>
#include <cmath>

namespace glovesim {
namespace {

constexpr uint8_t kSeparator = 0x2C;
constexpr uint32_t kHighestValue = 1022;
constexpr uint32_t kHighLimit = 1023;
constexpr double kPi = 3.14159265358979323846;

double Uniform(std::mt19937& rng, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(rng);
}

}  // namespace

uint8_t FrameCheckByte(uint8_t channel, uint32_t value) {
    return static_cast<uint8_t>((channel + value) % 255u);
}

bool FrameIsUnambiguous(uint8_t channel, uint32_t value, uint8_t check) {
    if (value > 0xFFFF) return false;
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

GloveStream::GloveStream(const Scenario& scenario) : scenario_(scenario), rng_(scenario.seed) {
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
    }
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
    const int index = nextChannel_;
    nextChannel_ = (nextChannel_ + 1) % kChannelCount;
    item.channel = WireChannel(index);

    const bool high = scenario_.highShare > 0 && Uniform(rng_, 0, 1) < scenario_.highShare;
    uint32_t value = high ? kHighLimit + static_cast<uint32_t>(rng_() % (0xFFFF - kHighLimit))
                          : HandValue(index, lineSeconds);
    // Step to the nearest value the wire format carries unambiguously, staying on
    // the same side of the publishing limit.
    const uint32_t lowest = high ? kHighLimit : 1;
    const uint32_t highest = high ? 0xFFFF : kHighestValue;
    for (uint32_t step = 0;; ++step) {
        if (value + step <= highest &&
            FrameIsUnambiguous(item.channel, value + step,
                               FrameCheckByte(item.channel, value + step))) {
            value += step;
            break;
        }
        if (value >= lowest + step &&
            FrameIsUnambiguous(item.channel, value - step,
                               FrameCheckByte(item.channel, value - step))) {
            value -= step;
            break;
        }
    }
    item.value = value;

    uint8_t check = FrameCheckByte(item.channel, value);
    if (scenario_.badCheckShare > 0 && Uniform(rng_, 0, 1) < scenario_.badCheckShare) {
        uint8_t wrong;
        do {
            wrong = static_cast<uint8_t>(1 + rng_() % 254);
        } while (wrong == check || !FrameIsUnambiguous(item.channel, value, wrong));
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
