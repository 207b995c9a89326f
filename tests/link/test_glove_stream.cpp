// The simulated glove's stream, without a terminal: the channels in turn, a hand
// that opens and closes, and frames that decode as what the log says they carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "FrameDecoder.h"
#include "GloveStream.h"

using glovesim::GloveStream;
using glovesim::Scenario;
using glovesim::StreamItem;

namespace {

constexpr double kRate = 11520;

// Items over `seconds` of line time, as the simulator takes them.
std::vector<StreamItem> Generate(const Scenario& scenario, double seconds) {
    GloveStream stream(scenario);
    std::vector<StreamItem> items;
    double bytes = 0;
    while (bytes < seconds * kRate) {
        items.push_back(stream.Next(bytes / kRate));
        bytes += items.back().bytes.size();
    }
    return items;
}

TEST(GloveStream, ChannelsComeInTurn) {
    const int expected[] = {3,  4,  5,  6,  7,  8,  11, 12, 13, 14, 15, 16,
                            19, 20, 21, 22, 23, 24, 27, 28, 29, 30, 31, 32};
    const auto items = Generate(Scenario{}, 0.1);
    ASSERT_GT(items.size(), 48u);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].kind, StreamItem::kFrame);
        EXPECT_EQ(items[i].channel, expected[i % 24]) << i;
    }
}

TEST(GloveStream, EachChannelOpensAndClosesSmoothly) {
    const auto items = Generate(Scenario{}, 12);
    std::map<int, std::vector<uint32_t>> byChannel;
    for (const StreamItem& f : items) byChannel[f.channel].push_back(f.value);
    ASSERT_EQ(byChannel.size(), 24u);
    for (const auto& [channel, values] : byChannel) {
        SCOPED_TRACE(channel);
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        EXPECT_GE(*low, 1u);
        EXPECT_LE(*high, 1022u);
        EXPECT_GT(*high - *low, 250u);  // a real travel, for range finding
        // One frame per channel every 12.5 ms: small steps.
        for (size_t i = 1; i < values.size(); ++i)
            EXPECT_LE(std::abs(static_cast<int>(values[i]) - static_cast<int>(values[i - 1])), 20)
                << "at " << i;
        // Several turns of direction in 12 s (periods of a few seconds), looking
        // every quarter of a second.
        int turns = 0, direction = 0;
        for (size_t i = 20; i < values.size(); i += 20) {
            const int step = static_cast<int>(values[i]) - static_cast<int>(values[i - 20]);
            if (std::abs(step) < 10) continue;
            const int d = step > 0 ? 1 : -1;
            turns += direction != 0 && d != direction;
            direction = d;
        }
        EXPECT_GE(turns, 3);
    }
}

TEST(GloveStream, EveryFrameDecodesAsWhatItCarries) {
    struct Case {
        const char* name;
        Scenario scenario;
    };
    const Case cases[] = {
        {"hand", {1, 0, 0, 0}},
        {"bad checks", {2, 0, 0.3, 0}},
        {"high values", {3, 0, 0, 0.3}},
        {"all at once", {4, 0, 0.2, 0.2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t bad = 0, high = 0;
        for (const StreamItem& f : Generate(c.scenario, 3)) {
            tactilink::StreamState state;
            tactilink::SlotValues raw = {}, published = {};
            const uint32_t ended =
                tactilink::DecodeRead(f.bytes.data(), f.bytes.size(), state, raw, published);
            ASSERT_EQ(ended, 1u << (f.channel - 1)) << int(f.channel) << " " << f.value;
            EXPECT_EQ(raw[f.channel - 1], f.goodCheck ? f.value : 0u);
            bad += !f.goodCheck;
            high += f.value >= 1023;
        }
        EXPECT_EQ(bad > 0, c.scenario.badCheckShare > 0);
        EXPECT_EQ(high > 0, c.scenario.highShare > 0);
    }
}

TEST(GloveStream, NoiseComesBetweenFrames) {
    Scenario noisy;
    noisy.noiseShare = 0.5;
    const auto items = Generate(noisy, 1);
    size_t noise = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind != StreamItem::kNoise) continue;
        ++noise;
        EXPECT_GE(items[i].bytes.size(), 1u);
        EXPECT_LE(items[i].bytes.size(), 8u);
        ASSERT_GT(i, 0u);
        EXPECT_EQ(items[i - 1].kind, StreamItem::kFrame);
    }
    const size_t frames = items.size() - noise;
    EXPECT_NEAR(static_cast<double>(noise) / frames, 0.5, 0.05);
}

}  // namespace
