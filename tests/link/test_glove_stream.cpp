// The simulated glove's stream, without a terminal: the channels in turn, a hand
// that opens and closes, its values as they are or nudged, the channels held at chosen
// values, and frames that decode as what the log says they carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FrameDecoder.h"
#include "FrameDelivery.h"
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

// The frames of a stream without noise, by stream position.
std::vector<linktest::GloveFrame> FramesOf(const std::vector<StreamItem>& items,
                                           std::vector<uint8_t>& stream) {
    std::vector<linktest::GloveFrame> frames;
    for (const StreamItem& item : items) {
        const auto first = static_cast<int64_t>(stream.size());
        stream.insert(stream.end(), item.bytes.begin(), item.bytes.end());
        if (item.kind == StreamItem::kFrame)
            frames.push_back({first, static_cast<int64_t>(stream.size()) - 1, item.channel,
                              item.value, item.goodCheck});
    }
    return frames;
}

bool Ambiguous(const StreamItem& f) {
    return !glovesim::FrameIsUnambiguous(f.channel, f.value, f.bytes[4]);
}

TEST(GloveStream, EveryFrameDecodesAsWhatItCarries) {
    struct Case {
        const char* name;
        Scenario scenario;
    };
    Scenario hand, badChecks, highValues, allAtOnce;
    hand.seed = 1;
    badChecks.seed = 2;
    badChecks.badCheckShare = 0.3;
    highValues.seed = 3;
    highValues.highShare = 0.3;
    allAtOnce.seed = 4;
    allAtOnce.badCheckShare = 0.2;
    allAtOnce.highShare = 0.2;
    const Case cases[] = {
        {"hand", hand},
        {"bad checks", badChecks},
        {"high values", highValues},
        {"all at once", allAtOnce},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<StreamItem> items = Generate(c.scenario, 3);
        // The whole stream, read by the link's rule: each frame as what it carries.
        std::vector<uint8_t> stream;
        const auto frames = FramesOf(items, stream);
        const linktest::FrameReading reading = linktest::ReadSentFrames(stream, frames);
        EXPECT_TRUE(reading.faults.empty()) << reading.faults.front();
        size_t bad = 0, high = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            bad += !frames[i].good;
            high += frames[i].value >= 1023;
            // Only the last frame may wait for bytes after the stream's end.
            if (i + 1 < frames.size()) {
                EXPECT_GE(reading.reading[i], 0) << i;
            }
        }
        EXPECT_EQ(bad > 0, c.scenario.badCheckShare > 0);
        EXPECT_EQ(high > 0, c.scenario.highShare > 0);
        // On a disturbed line the values are nudged: each frame decodes as itself even
        // alone, in a stream of its own.
        if (!glovesim::NudgesValues(c.scenario)) continue;
        for (const StreamItem& f : items) {
            tactilink::StreamState state;
            tactilink::SlotValues raw = {}, published = {};
            const uint32_t ended =
                tactilink::DecodeRead(f.bytes.data(), f.bytes.size(), state, raw, published);
            ASSERT_EQ(ended, 1u << (f.channel - 1)) << int(f.channel) << " " << f.value;
            EXPECT_EQ(raw[f.channel - 1], f.goodCheck ? f.value : 0u);
        }
    }
}

// What the glove does with a value whose frame reads in more than one way, by scenario
// and mode: on a clean line it sends the hand's value as it is, as a real glove does.
TEST(GloveStream, AmbiguousValuesGoOutAsTheyAreUnlessNudged) {
    struct Case {
        const char* name;
        double badCheck;
        glovesim::ValueMode mode;
        bool nudged;
    };
    const Case cases[] = {
        {"clean line", 0, glovesim::ValueMode::kAuto, false},
        {"clean line, exact", 0, glovesim::ValueMode::kExact, false},
        {"clean line, nudged", 0, glovesim::ValueMode::kNudged, true},
        {"bad checks", 0.3, glovesim::ValueMode::kAuto, true},
        {"bad checks, exact", 0.3, glovesim::ValueMode::kExact, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario scenario;
        scenario.seed = 5;
        scenario.badCheckShare = c.badCheck;
        scenario.values = c.mode;
        EXPECT_EQ(glovesim::NudgesValues(scenario), c.nudged);
        const GloveStream hand(scenario);
        GloveStream glove(scenario);
        double bytes = 0;
        size_t ambiguous = 0, wrongZeroOrSeparator = 0, bad = 0;
        std::map<std::string, size_t> kinds;
        for (int i = 0; bytes < 40 * kRate; ++i) {
            const StreamItem f = glove.Next(bytes / kRate);
            const uint32_t wanted = hand.HandValue(i % 24, bytes / kRate);
            bytes += f.bytes.size();
            if (c.nudged) {
                EXPECT_LE(std::abs(static_cast<int>(f.value) - static_cast<int>(wanted)), 3) << i;
            } else {
                ASSERT_EQ(f.value, wanted) << i;
            }
            if (!f.goodCheck) {
                ++bad;
                wrongZeroOrSeparator += f.bytes[4] == 0 || f.bytes[4] == 0x2C;
                continue;
            }
            if (!Ambiguous(f)) continue;
            ++ambiguous;
            if (f.bytes[4] == 0x2C) ++kinds["check ','"];
            if (f.bytes[4] == 0) ++kinds["check 0"];
            if (f.bytes[3] == 0) ++kinds["low byte 0"];
            if (f.bytes[3] == 0x2C) ++kinds["low byte ','"];
        }
        if (c.nudged) {
            EXPECT_EQ(ambiguous, 0u);
            EXPECT_EQ(wrongZeroOrSeparator, 0u);
        } else {
            // 40 s of a moving hand pass through every kind of ambiguous frame.
            EXPECT_EQ(kinds.size(), 4u);
            for (const auto& [kind, count] : kinds) EXPECT_GT(count, 0u) << kind;
            EXPECT_EQ(wrongZeroOrSeparator > 0, bad > 0);
        }
    }
}

TEST(GloveStream, HeldChannelsCarryTheirValuesInTurn) {
    Scenario free;
    free.seed = 6;
    free.badCheckShare = 0.2;
    Scenario holding = free;
    holding.held = {{13, {796}}, {1, {43, 256}}, {9, {512, 44, 300}}};
    const auto freeItems = Generate(free, 2);
    const auto items = Generate(holding, 2);

    // Channels 1 and 9 join the turn in their place; 13 stays where it was.
    const std::vector<uint8_t> rotation = GloveStream(holding).Rotation();
    EXPECT_EQ(rotation, (std::vector<uint8_t>{1,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13, 14, 15,
                                              16, 19, 20, 21, 22, 23, 24, 27, 28, 29, 30, 31, 32}));
    std::map<int, std::vector<uint32_t>> sent;
    size_t badHeld = 0;
    for (const StreamItem& f : items) {
        sent[f.channel].push_back(f.value);
        if (f.channel == 1 || f.channel == 9 || f.channel == 13) badHeld += !f.goodCheck;
    }
    ASSERT_GT(sent[13].size(), 100u);
    for (uint32_t v : sent[13]) EXPECT_EQ(v, 796u);
    for (size_t i = 0; i < sent[1].size(); ++i) EXPECT_EQ(sent[1][i], i % 2 ? 256u : 43u) << i;
    const uint32_t nine[] = {512, 44, 300};
    for (size_t i = 0; i < sent[9].size(); ++i) EXPECT_EQ(sent[9][i], nine[i % 3]) << i;
    // The line's faults reach the held channels too.
    EXPECT_GT(badHeld, 0u);

    // Holding a channel of the glove changes nothing else in the stream.
    Scenario one = free;
    one.held = {{13, {796}}};
    const auto oneItems = Generate(one, 2);
    ASSERT_EQ(oneItems.size(), freeItems.size());
    for (size_t i = 0; i < oneItems.size(); ++i) {
        EXPECT_EQ(oneItems[i].goodCheck, freeItems[i].goodCheck) << i;
        if (oneItems[i].channel != 13) {
            EXPECT_EQ(oneItems[i].bytes, freeItems[i].bytes) << i;
        }
    }
}

// Each held value, ambiguous ones included, reaches the arrays once the stream is read by
// the link's rule, however the stream around it is disturbed by wrong check bytes.
TEST(GloveStream, HeldAmbiguousValuesAreReadAsSent) {
    Scenario scenario;
    scenario.seed = 9;
    scenario.held = {{13, {796}},
                     {1, {43, 44, 254, 256, 298, 300, 509, 512}},
                     {9, {512, 44, 300, 556, 812}},
                     {3, {41, 252, 256, 1017}}};
    std::vector<uint8_t> stream;
    const auto frames = FramesOf(Generate(scenario, 2), stream);
    const linktest::FrameReading reading = linktest::ReadSentFrames(stream, frames);
    EXPECT_TRUE(reading.faults.empty()) << reading.faults.front();
    std::map<int, std::set<uint32_t>> read;
    for (size_t i = 0; i < frames.size(); ++i)
        if (reading.reading[i] >= 0)
            read[frames[i].channel].insert(reading.events[reading.reading[i]].raw);
    EXPECT_EQ(read[13], (std::set<uint32_t>{796}));
    EXPECT_EQ(read[1], (std::set<uint32_t>{43, 44, 254, 256, 298, 300, 509, 512}));
    EXPECT_EQ(read[9], (std::set<uint32_t>{512, 44, 300, 556, 812}));
    EXPECT_EQ(read[3], (std::set<uint32_t>{41, 252, 256, 1017}));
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
