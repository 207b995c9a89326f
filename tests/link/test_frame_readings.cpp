// Frames read by their check byte: every value of every channel arrives, the decoder
// follows its rule as stated over a whole stream, it reads exactly as the plain
// reading wherever no other reading matches, and on hostile streams what it publishes
// beyond the plain reading is what the glove sent.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "FrameBytes.h"
#include "FrameDecoder.h"
#include "HostileStream.h"
#include "PlainFrameDecoder.h"
#include "WholeStreamReading.h"

using namespace linktest;
using tactilink::kPublishLimit;
using tactilink::kSlotCount;
using tactilink::SlotValues;

namespace {

struct ReadResult {
    uint32_t ended;
    std::vector<uint32_t> raw, published;
};

// Decodes `stream` in reads of the given sizes (the rest in a last read).
template <typename State, typename Decode>
std::vector<ReadResult> DecodeInReads(const Bytes& stream, const std::vector<size_t>& sizes,
                                      Decode decode) {
    State state;
    SlotValues raw = {}, published = {};
    std::vector<ReadResult> out;
    size_t at = 0;
    auto one = [&](size_t count) {
        const uint32_t ended = decode(stream.data() + at, count, state, raw, published);
        out.push_back({ended, {raw, raw + kSlotCount}, {published, published + kSlotCount}});
        at += count;
    };
    for (size_t size : sizes) one(std::min(size, stream.size() - at));
    one(stream.size() - at);
    return out;
}

std::vector<ReadResult> Decoded(const Bytes& stream, const std::vector<size_t>& sizes) {
    return DecodeInReads<tactilink::StreamState>(stream, sizes, tactilink::DecodeRead);
}

std::vector<ReadResult> PlainDecoded(const Bytes& stream, const std::vector<size_t>& sizes) {
    return DecodeInReads<plainreading::StreamState>(stream, sizes, plainreading::DecodeRead);
}

std::vector<ReadResult> RuleDecoded(const Bytes& stream, const std::vector<size_t>& sizes) {
    const std::vector<wholestream::Event> events = wholestream::Decode(stream);
    SlotValues raw = {}, published = {};
    std::vector<ReadResult> out;
    int64_t at = 0;
    auto one = [&](size_t count) {
        const auto to = at + static_cast<int64_t>(count);
        const uint32_t ended = wholestream::ApplyRead(events, at, to, raw, published);
        out.push_back({ended, {raw, raw + kSlotCount}, {published, published + kSlotCount}});
        at = to;
    };
    const auto size = static_cast<int64_t>(stream.size());
    for (size_t s : sizes) one(static_cast<size_t>(std::min<int64_t>(s, size - at)));
    one(static_cast<size_t>(size - at));
    return out;
}

std::string Hex(const Bytes& b) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t x : b) {
        out += digits[x >> 4];
        out += digits[x & 15];
        out += ' ';
    }
    return out;
}

// Every channel 1..32 with every value 1..1022 in two bytes, between two frames of other
// channels, in one read and cut at every position into two: the value arrives exactly
// once, on its slot, published, in the read of its terminator or, when its check byte
// is ',', at the latest with the byte after the next frame's ','. Nothing else shows but
// the two neighbours. Neighbour values below 256 put a 0x00 right after the ',' of the
// next frame, where a reading of the bytes across the frames could end.
TEST(FrameReadings, EveryTwoByteValueOfEveryChannelIsDelivered) {
    const uint32_t neighbourValues[][2] = {{500, 600}, {7, 9}};
    for (const auto& neighbours : neighbourValues) {
        for (uint8_t c = 1; c <= 32; ++c) {
            const auto before = static_cast<uint8_t>(c % 32 + 1);
            const auto after = static_cast<uint8_t>((c + 1) % 32 + 1);
            for (uint32_t v = 1; v <= 1022; ++v) {
                const Bytes stream = Concat(
                    {Frame(before, neighbours[0]), Frame(c, v), Frame(after, neighbours[1])});
                const size_t terminator = 11;
                SCOPED_TRACE(Hex(stream));
                for (size_t cut = 0; cut <= stream.size(); ++cut) {
                    // cut == size: the stream in one read (and an empty one after it).
                    const auto reads = Decoded(stream, {cut});
                    int seen = 0;
                    size_t seenIn = 0;
                    for (size_t r = 0; r < reads.size(); ++r) {
                        for (int k = 0; k < kSlotCount; ++k) {
                            const uint32_t got = reads[r].raw[static_cast<size_t>(k)];
                            if (k == c - 1 && got == v) {
                                ++seen;
                                seenIn = r;
                                ASSERT_EQ(reads[r].published[static_cast<size_t>(k)], v);
                            } else if (k == before - 1) {
                                ASSERT_TRUE(got == 0 || got == neighbours[0]) << k;
                            } else if (k == after - 1) {
                                ASSERT_TRUE(got == 0 || got == neighbours[1]) << k;
                            } else {
                                ASSERT_EQ(got, 0u) << "slot " << k << " cut " << cut;
                            }
                        }
                    }
                    ASSERT_EQ(seen, 1) << "channel " << int(c) << " value " << v << " cut " << cut;
                    if (cut <= terminator) {
                        ASSERT_EQ(seenIn, 1u) << "cut " << cut;
                    }
                    if (cut > terminator + 3) {
                        ASSERT_EQ(seenIn, 0u) << "cut " << cut;
                    }
                    // The neighbours arrive too, each in the read of its terminator.
                    ASSERT_EQ(reads[cut > 5 ? 0 : 1].raw[before - 1], neighbours[0]);
                    ASSERT_EQ(reads[cut > 17 ? 0 : 1].raw[after - 1], neighbours[1]);
                }
            }
        }
    }
}

// Streams rich in 0x00, ',' and channel bytes, with frames of the glove's shape (often
// ambiguous ones) and frames of other lengths.
Bytes RichStream(std::mt19937& rng, size_t size) {
    Bytes stream;
    while (stream.size() < size) {
        const int kind = static_cast<int>(rng() % 10);
        const auto channel = static_cast<uint8_t>(1 + rng() % 32);
        if (kind < 5) {
            stream = Concat({stream, Frame(channel, rng() % 1100, 2)});
        } else if (kind < 6) {
            // A value that puts 0x00 or ',' in its bytes.
            const uint8_t special[] = {0x00, 0x2C, static_cast<uint8_t>(rng() % 33)};
            const uint32_t v = special[rng() % 3] * 256u + special[rng() % 3];
            stream = Concat({stream, Frame(channel, v, 2)});
        } else if (kind < 7) {
            stream = Concat({stream, FrameWithCheck(channel, ValueBytes(rng() % 70000, 2),
                                                    static_cast<uint8_t>(rng() % 255))});
        } else if (kind < 8) {
            stream = Concat({stream, Frame(channel, rng() % 300000, static_cast<int>(rng() % 4))});
        } else {
            for (int n = static_cast<int>(rng() % 6); n >= 0; --n) {
                const uint8_t pick[] = {0x00, 0x2C, static_cast<uint8_t>(rng() % 33),
                                        static_cast<uint8_t>(rng())};
                stream.push_back(pick[rng() % 4]);
            }
        }
    }
    return stream;
}

void ExpectSameReads(const std::vector<ReadResult>& got, const std::vector<ReadResult>& want,
                     const std::string& what) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t r = 0; r < got.size(); ++r) {
        ASSERT_EQ(got[r].ended, want[r].ended) << what << " read " << r;
        for (size_t k = 0; k < static_cast<size_t>(kSlotCount); ++k) {
            ASSERT_EQ(got[r].raw[k], want[r].raw[k]) << what << " read " << r << " slot " << k;
            ASSERT_EQ(got[r].published[k], want[r].published[k])
                << what << " read " << r << " slot " << k;
        }
    }
}

std::vector<size_t> RandomReads(std::mt19937& rng, size_t total, size_t largest) {
    std::vector<size_t> sizes;
    for (size_t sum = 0; sum < total;) {
        sizes.push_back(rng() % (largest + 1));
        sum += sizes.back();
    }
    return sizes;
}

// The byte-by-byte decoder against the rule stated over the whole stream, for reads of
// every size from one byte up; and the whole-stream statement's plain frames against the
// plain reading itself, so the statement is checked too.
TEST(FrameReadings, DecoderFollowsTheWholeStreamRule) {
    std::mt19937 rng(190);
    size_t candidates = 0, late = 0;
    for (int round = 0; round < 400; ++round) {
        const Bytes stream = RichStream(rng, 300);
        const std::string trace = "round " + std::to_string(round) + ": " + Hex(stream);
        for (const wholestream::Event& e : wholestream::Decode(stream)) {
            candidates += e.candidate;
            late += e.candidate && stream[static_cast<size_t>(e.at)] != 0;
        }
        const std::vector<size_t> bytewise(stream.size(), 1);
        ExpectSameReads(Decoded(stream, bytewise), RuleDecoded(stream, bytewise), trace);
        for (size_t largest : {3, 7, 40, 130}) {
            const std::vector<size_t> sizes = RandomReads(rng, stream.size(), largest);
            ExpectSameReads(Decoded(stream, sizes), RuleDecoded(stream, sizes), trace);
        }
        const std::vector<wholestream::Event> plain = wholestream::PlainEvents(stream);
        SlotValues raw = {}, published = {};
        plainreading::StreamState state;
        SlotValues plainRaw = {}, plainPublished = {};
        for (size_t i = 0; i < stream.size(); ++i) {
            const auto at = static_cast<int64_t>(i);
            ASSERT_EQ(wholestream::ApplyRead(plain, at, at + 1, raw, published),
                      plainreading::DecodeRead(&stream[i], 1, state, plainRaw, plainPublished))
                << trace;
            for (int k = 0; k < kSlotCount; ++k) ASSERT_EQ(raw[k], plainRaw[k]) << trace;
        }
    }
    // The streams exercised what they are about.
    EXPECT_GT(candidates, 400u);
    EXPECT_GT(late, 20u);
}

// Where no reading other than the plain one matches its check byte, the decoder gives,
// read for read, exactly what the plain reading gives.
TEST(FrameReadings, WithoutAnotherMatchingReadingThePlainReadingStands) {
    std::mt19937 rng(1919);
    size_t compared = 0;
    for (int round = 0; round < 2500; ++round) {
        const Bytes stream = RichStream(rng, 120);
        if (wholestream::HasMatchingAlternative(stream)) continue;
        ++compared;
        const std::string trace = "round " + std::to_string(round) + ": " + Hex(stream);
        const std::vector<size_t> sizes = RandomReads(rng, stream.size(), 1 + rng() % 60);
        ExpectSameReads(Decoded(stream, sizes), PlainDecoded(stream, sizes), trace);
    }
    EXPECT_GT(compared, 300u);
}

ReadDecoder NewDecoder() {
    auto state = std::make_shared<tactilink::StreamState>();
    return [state](const uint8_t* b, size_t n, SlotValues& raw, SlotValues& published) {
        return tactilink::DecodeRead(b, n, *state, raw, published);
    };
}

ReadDecoder PlainDecoder() {
    auto state = std::make_shared<plainreading::StreamState>();
    return [state](const uint8_t* b, size_t n, SlotValues& raw, SlotValues& published) {
        return plainreading::DecodeRead(b, n, *state, raw, published);
    };
}

// A minute of hostile line, read every 10 ms (115 bytes): random bytes after every frame,
// 30 % wrong check bytes, 40 % values of 1023 and more. With the simulator's stream
// (no ambiguous value) both readings deliver the same; with every value sent as it is,
// the decoder delivers more, and never publishes more values the glove did not send.
TEST(FrameReadings, HostileStreamsPublishNoMoreFalseValues) {
    glovesim::Scenario hostile;
    hostile.seed = 7;
    hostile.noiseShare = 1;
    hostile.badCheckShare = 0.3;
    hostile.highShare = 0.4;
    const BuiltStream simulator = SimulatorStream(hostile, 60);
    const BuiltStream everyValue = EveryValueStream(hostile, 60);

    const Score simNew = ScoreReads(simulator, 115, NewDecoder());
    const Score simPlain = ScoreReads(simulator, 115, PlainDecoder());
    EXPECT_GT(simNew.publishable, 10000u);
    EXPECT_EQ(simNew.delivered, simPlain.delivered);
    EXPECT_LE(simNew.falseValues, simPlain.falseValues);

    const Score allNew = ScoreReads(everyValue, 115, NewDecoder());
    const Score allPlain = ScoreReads(everyValue, 115, PlainDecoder());
    EXPECT_GT(allNew.delivered, allPlain.delivered);
    EXPECT_LE(allNew.falseValues, allPlain.falseValues);
    // Noise right after a frame whose check byte is ',' can hand the plain reading a
    // longer frame that matches; those few aside, every good frame arrives.
    EXPECT_GE(allNew.delivered * 1000, allNew.publishable * 998);
}

}  // namespace
