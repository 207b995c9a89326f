/*
 * Builds glove streams as one byte vector plus a list of the frames in it, and scores a decoder
 * over such a stream. Line time is derived from the number of bytes built so far, so no clock is
 * involved. The scorer walks the stream in reads, queues the good frames that end in each read,
 * and matches what the decoder puts in `raw` against the queue of the slot.
 */
#include "HostileStream.h"

#include <map>
#include <random>
#include <set>
#include <utility>

namespace linktest {
namespace {

// The first value that is not scored: ScoreReads skips values from here up, and EveryValueStream
// draws its high values from here to 65535.
constexpr uint32_t kHighLimit = 1023;

// Appends 1 to 8 bytes of any value, so 0x00 and ',' can turn up among them.
void AddNoise(std::mt19937& rng, std::vector<uint8_t>& out) {
    const int count = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(rng()));
}

}  // namespace

BuiltStream SimulatorStream(const glovesim::Scenario& scenario, double seconds,
                            double bytesPerSecond) {
    BuiltStream out;
    glovesim::GloveStream glove(scenario);
    const auto total = static_cast<size_t>(seconds * bytesPerSecond);
    while (out.bytes.size() < total) {
        // The time follows from the bytes: at 11520 bytes per second, byte 5760 goes out at 0.5 s.
        const glovesim::StreamItem item = glove.Next(out.bytes.size() / bytesPerSecond);
        out.bytes.insert(out.bytes.end(), item.bytes.begin(), item.bytes.end());
        // Other items add bytes but no frame. The item is already appended, so size - 1 is the
        // position of its last byte.
        if (item.kind == glovesim::StreamItem::kFrame)
            out.frames.push_back({out.bytes.size() - 1, item.channel, item.value, item.goodCheck});
    }
    return out;
}

BuiltStream EveryValueStream(const glovesim::Scenario& scenario, double seconds,
                             double bytesPerSecond) {
    BuiltStream out;
    // The generator's hand; its own random draws are not used, so the frames are drawn here.
    const glovesim::GloveStream hand(scenario);
    // Every draw below comes from this one generator, so adding, dropping or reordering a draw
    // changes the whole stream for a given seed.
    std::mt19937 rng(scenario.seed * 2654435761u + 1);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto total = static_cast<size_t>(seconds * bytesPerSecond);
    for (int index = 0; out.bytes.size() < total;
         index = (index + 1) % glovesim::GloveStream::kChannelCount) {
        const uint8_t channel = glovesim::GloveStream::WireChannel(index);
        const double now = out.bytes.size() / bytesPerSecond;
        const bool high = unit(rng) < scenario.highShare;
        // The remainder is 0..64512, so a high value is 1023..65535 and still fits the two value
        // bytes.
        const uint32_t value =
            high ? kHighLimit + static_cast<uint32_t>(rng() % (0x10000 - kHighLimit))
                 : hand.HandValue(index, now);
        const auto right = static_cast<uint8_t>((channel + value) % 255u);
        uint8_t check = right;
        const bool bad = unit(rng) < scenario.badCheckShare;
        if (bad) {
            // Both bytes lie in 0..254, so the draw is repeated until it differs from the right
            // one. Channel 3 with value 300 has the right byte 303 % 255 = 48.
            do {
                check = static_cast<uint8_t>(rng() % 255);
            } while (check == right);
        }
        out.bytes.insert(out.bytes.end(), {channel, 0x2C, static_cast<uint8_t>(value >> 8),
                                           static_cast<uint8_t>(value), check, 0x00});
        out.frames.push_back({out.bytes.size() - 1, channel, value, !bad});
        if (unit(rng) < scenario.noiseShare) AddNoise(rng, out.bytes);
    }
    return out;
}

// `readSize` must be at least 1, because the loop advances by it. The frames must be in order of
// their ends, as both builders append them.
Score ScoreReads(const BuiltStream& stream, size_t readSize, const ReadDecoder& decode) {
    Score score;
    // Filled from the whole stream beforehand, so `neverSent` counts values that their channel
    // carries nowhere, neither earlier nor later.
    std::map<int, std::set<uint32_t>> everSent;
    for (const SentFrame& f : stream.frames) {
        if (!f.good || f.value == 0 || f.value >= kHighLimit) continue;
        ++score.publishable;
        everSent[f.channel - 1].insert(f.value);
    }
    // Frames of each slot still waiting to be seen, oldest first.
    std::map<int, std::vector<const SentFrame*>> open;
    size_t nextFrame = 0;
    tactilink::SlotValues raw = {}, published = {};
    // With reads of 64 bytes, the read that starts at 640 still accepts a frame that ended at 512
    // (512 + 128 is not below 640) but drops one that ended at 511.
    const size_t window = 2 * readSize;
    for (size_t start = 0; start < stream.bytes.size(); start += readSize) {
        const size_t count = std::min(readSize, stream.bytes.size() - start);
        const size_t end = start + count;
        // Queued before the decoder runs, so that a frame ending inside this read can already
        // match.
        for (; nextFrame < stream.frames.size() && stream.frames[nextFrame].end < end;
             ++nextFrame) {
            const SentFrame& f = stream.frames[nextFrame];
            if (f.good && f.value != 0 && f.value < kHighLimit) open[f.channel - 1].push_back(&f);
        }
        const uint32_t ended = decode(stream.bytes.data() + start, count, raw, published);
        for (int k = 0; k < tactilink::kSlotCount; ++k) {
            auto& waiting = open[k];
            // Too old to be the source of anything published now.
            while (!waiting.empty() && waiting.front()->end + window < start)
                waiting.erase(waiting.begin());
            if ((ended & (1u << k)) == 0 || raw[k] == 0 || raw[k] >= kHighLimit) continue;
            ++score.published;
            bool found = false;
            for (size_t i = 0; i < waiting.size(); ++i) {
                if (waiting[i]->value != raw[k]) continue;
                // That frame and the older ones of the slot are done with.
                waiting.erase(waiting.begin(), waiting.begin() + static_cast<long>(i) + 1);
                found = true;
                break;
            }
            if (found) {
                ++score.delivered;
            } else {
                // A frame is used up by its first match, so publishing it twice also lands here,
                // without counting as never sent.
                ++score.falseValues;
                if (everSent[k].count(raw[k]) == 0) ++score.neverSent;
            }
        }
    }
    return score;
}

}  // namespace linktest
