// The frame decoder over byte buffers: one table of streams, each cut into reads,
// with what every read must leave in the raw and published arrays.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "FrameBytes.h"
#include "FrameDecoder.h"

using namespace linktest;
using tactilink::DecodeRead;
using tactilink::kSlotCount;
using tactilink::SlotValues;
using tactilink::StreamState;

namespace {

constexpr uint32_t Bit(int slot) {
    return 1u << slot;
}

struct ReadExpect {
    Bytes bytes;
    std::map<int, uint32_t> raw;        // slots not listed: 0
    std::map<int, uint32_t> published;  // slots not listed: the raw value
    uint32_t ended;
};

struct Case {
    std::string name;
    std::map<int, uint32_t> publishedBefore;
    std::vector<ReadExpect> reads;
};

const Bytes k600 = {0x03, 0x2C, 0x02, 0x58, 0x5D, 0x00};

std::vector<Case> Cases() {
    const Bytes later601 = Frame(3, 601);
    return {
        {"ChannelThreeCarries600", {}, {{k600, {{2, 600}}, {}, Bit(2)}}},
        {"WrongCheckByteDropsTheValue",
         {{2, 77}},
         {{{0x03, 0x2C, 0x02, 0x58, 0x5E, 0x00}, {}, {}, Bit(2)}}},
        {"NoValueBytesCarriesZero", {{4, 9}}, {{{0x05, 0x2C, 0x05, 0x00}, {}, {}, Bit(4)}}},
        {"ValueOf1023KeepsThePreviousPublishedValue",
         {{2, 500}},
         {{Frame(3, 1023), {{2, 1023}}, {{2, 500}}, Bit(2)}}},
        {"ValueOf1022IsPublished", {{2, 500}}, {{Frame(3, 1022), {{2, 1022}}, {}, Bit(2)}}},
        {"ThreeByteValueKeptRawOnly",
         {{2, 321}},
         {{Frame(3, 70000, 3), {{2, 70000}}, {{2, 321}}, Bit(2)}}},
        // (3 + 252) mod 255 = 0: the last value byte is read as the check byte. With one
        // value byte the frame is not of the glove's two-byte shape, so nothing else is
        // tried and the value stays lost.
        {"CheckByteZeroLosesTheValue", {}, {{FrameWithCheck(3, {0xFC}, 0x00), {}, {}, Bit(2)}}},
        // 512 = 0x02 0x00: the plain reading takes 0x02 for the check byte of an empty
        // value and fails; the six bytes read by their check byte carry 512.
        {"LastValueByteZeroIsDelivered", {}, {{Frame(3, 512), {{2, 512}}, {}, Bit(2)}}},
        // The same frame cut after its first 0x00: the plain reading's failed frame ends
        // in the first read, the value comes with the read of the real terminator.
        {"LastValueByteZeroCutAfterTheFirstZero",
         {{2, 90}},
         {{Head(Frame(3, 512), 4), {}, {}, Bit(2)},
          {Tail(Frame(3, 512), 4), {{2, 512}}, {}, Bit(2)}}},
        // (1 + 254) mod 255 = 0 with two value bytes: 0x01 0x2C 0x00 0xFE 0x00 0x00.
        {"CheckByteZeroIsDelivered", {}, {{Frame(1, 254), {{0, 254}}, {}, Bit(0)}}},
        // 44 = 0x00 0x2C: the plain reading passes over the ',' and fails the check.
        {"LowValueByteCommaIsDelivered", {}, {{Frame(3, 44), {{2, 44}}, {}, Bit(2)}}},
        // 0x2C05 = 11269: delivered raw, kept out of the published array.
        {"HighValueByteCommaIsDeliveredRawOnly",
         {{2, 77}},
         {{Frame(3, 0x2C05), {{2, 0x2C05}}, {{2, 77}}, Bit(2)}}},
        // A wrong check byte stays a wrong check byte, whatever the reading.
        {"AmbiguousFrameWithAWrongCheckByteStaysLost",
         {{2, 77}},
         {{FrameWithCheck(3, {0x02, 0x00}, 0x06), {}, {}, Bit(2)}}},
        // 0x010400 on channel 3: 0x04 is taken as the check byte of the value 1,
        // and (3 + 1) mod 255 = 4 happens to match.
        {"LastValueByteZeroCanPassWithATruncatedValue",
         {},
         {{Frame(3, 0x010400, 3), {{2, 1}}, {}, Bit(2)}}},
        // A value byte 0x2C after a byte above 32 is passed over, not added.
        {"ValueByteCommaIsNotAdded",
         {},
         {{FrameWithCheck(3, {0x40, 0x2C}, CheckByte(3, 0x40)), {{2, 0x40}}, {}, Bit(2)}}},
        // A value byte 0x2C after 0x01 opens a frame of channel 1 in the plain reading;
        // the six bytes read by their check byte carry 300 for channel 3, and channel 1's
        // frame, made of those bytes, is not reported (slot 0 keeps what it had).
        {"ValueByteCommaAfterChannelNumberIsDelivered",
         {},
         {{Frame(3, 0x012C), {{2, 300}}, {}, Bit(2)}}},
        {"ValueByteCommaLeavesTheOtherChannelsEarlierFrame",
         {},
         {{Concat({Frame(1, 700), Frame(3, 0x012C)}), {{0, 700}, {2, 300}}, {}, Bit(0) | Bit(2)}}},
        // Check byte 0x2C with one value byte: not the glove's two-byte shape, the frame
        // never ends; the next frame opens normally.
        {"CheckByteCommaNeverEnds",
         {},
         {{Concat({FrameWithCheck(3, {41}, 0x2C), Frame(4, 600)}), {{3, 600}}, {}, Bit(3)}}},
        // (13 + 796) mod 255 = 0x2C with two value bytes: the plain reading keeps the frame
        // open over its terminator, so the value waits until that frame is abandoned by
        // the next channel and ',', decided when the byte after the ',' comes.
        {"CheckByteCommaIsDeliveredOnceTheNextFrameOpens",
         {},
         {{Concat({Frame(13, 796), Head(Frame(4, 600), 2)}), {}, {}, 0},
          {Tail(Frame(4, 600), 2), {{12, 796}, {3, 600}}, {}, Bit(12) | Bit(3)}}},
        {"CheckByteCommaInOneRead",
         {},
         {{Concat({Frame(13, 796), Frame(4, 600)}), {{12, 796}, {3, 600}}, {}, Bit(12) | Bit(3)}}},
        // The plain reading of the same bytes also matches, as a longer frame that runs
        // over the first one's terminator: the plain reading wins. 41 = 0x00 0x29 with
        // check 0x2C on channel 3, then 0x05 0x31 0x00 ends the plain frame 0x290005.
        {"BothReadingsMatchThePlainOneWins",
         {},
         {{Concat({Frame(3, 41), Bytes{0x05, 0x31, 0x00}}), {{2, 0x290005}}, {{2, 0}}, Bit(2)}}},
        // Channel 20 carries 279 = 0x01 0x17 with check 0x2C; channel 23 (0x17), ',',
        // 0x00, 0x15, ',' , 0x00 also matches, across the terminator and the next channel
        // byte: of two overlapping readings the one that ends first wins. The next frame's
        // check is wrong, so only that rule keeps channel 23 out.
        {"OverlappingReadingsTheFirstToEndWins",
         {},
         {{Concat({Frame(20, 279), FrameWithCheck(21, {0x00, 0x0A}, 0x20)}),
           {{19, 279}},
           {},
           Bit(19) | Bit(20)}}},
        {"CommaFirstInAFreshStreamOpensNothing", {}, {{Tail(k600, 1), {}, {}, 0}}},
        {"CommaFirstInAReadTakesThePreviousReadsLastByte",
         {},
         {{Head(k600, 1), {}, {}, 0}, {Tail(k600, 1), {{2, 600}}, {}, Bit(2)}}},
        {"ChannelZeroOpensNothing", {}, {{FrameWithCheck(0, {0x02, 0x58}, 0x58), {}, {}, 0}}},
        {"Channel33OpensNothing", {}, {{Frame(33, 600), {}, {}, 0}}},
        {"Channel255OpensNothing", {}, {{Frame(255, 600), {}, {}, 0}}},
        // A ',' after a byte above 32 leaves the open frame open.
        {"CommaAfterNonChannelKeepsTheFrameOpen",
         {},
         {{FrameWithCheck(5, {0x01, 0x40, 0x2C, 0x02}, CheckByte(5, 0x014002)),
           {{4, 0x014002}},
           {{4, 0}},
           Bit(4)}}},
        {"TwoFramesOfOneSlotTheLaterWins",
         {},
         {{Concat({k600, later601}), {{2, 601}}, {}, Bit(2)}}},
        {"LaterBadFrameOfTheSlotWins",
         {},
         {{Concat({k600, FrameWithCheck(3, {0x02, 0x59}, 0x01)}), {}, {}, Bit(2)}}},
        // The cut later frame publishes nothing until it ends in the next read.
        {"CutLaterFrameNeverPublishesAPartialValue",
         {},
         {{Concat({k600, Head(later601, 4)}), {{2, 600}}, {}, Bit(2)},
          {Tail(later601, 4), {{2, 601}}, {}, Bit(2)}}},
        {"AbandonedFrameNeverPublishesAPartialValue",
         {},
         {{Concat({Frame(3, 500), Bytes{0x03, 0x2C, 0x02}, Frame(5, 600)}),
           {{2, 500}, {4, 600}},
           {},
           Bit(2) | Bit(4)}}},
        {"FrameEndsInTheReadThatDeliversItsTerminator",
         {},
         {{Head(k600, 5), {}, {}, 0}, {Tail(k600, 5), {{2, 600}}, {}, Bit(2)}}},
        {"FrameCutInThreeReads",
         {},
         {{Head(k600, 2), {}, {}, 0},
          {Bytes{0x02, 0x58}, {}, {}, 0},
          {Bytes{0x5D, 0x00}, {{2, 600}}, {}, Bit(2)}}},
        {"EmptyReadClearsEverySlot", {{2, 600}, {9, 1}}, {{{}, {}, {}, 0}}},
        {"SlotWithoutAFrameReadsZero",
         {{2, 600}, {5, 44}},
         {{Frame(6, 10), {{5, 10}}, {}, Bit(5)}}},
        // Bytes outside any frame (the terminator, noise) are skipped.
        {"BytesOutsideFramesAreSkipped",
         {},
         {{Concat({Bytes{0x00, 0x7F, 0x00, 0x58, 0x5D}, k600, Bytes{0x00, 0x00}}),
           {{2, 600}},
           {},
           Bit(2)}}},
        // The value wraps on 32 bits, and so does channel + value in the check.
        {"ValueWrapsOn32Bits",
         {},
         {{FrameWithCheck(3, {0x07, 0x01, 0x01, 0x01, 0x05}, CheckByte(3, 0x01010105)),
           {{2, 0x01010105}},
           {{2, 0}},
           Bit(2)}}},
        {"CheckSumWrapsOn32Bits",
         {},
         {{FrameWithCheck(3, {0xFF, 0xFF, 0xFF, 0xFF}, 0x02),
           {{2, 0xFFFFFFFF}},
           {{2, 0}},
           Bit(2)}}},
        {"CheckSumComputedWithoutWrapFails",
         {},
         {{FrameWithCheck(3, {0xFF, 0xFF, 0xFF, 0xFF}, 0x03), {}, {}, Bit(2)}}},
    };
}

class DecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(DecoderTable, EachReadLeavesTheExpectedArrays) {
    const Case& c = GetParam();
    StreamState state;
    SlotValues raw = {};
    SlotValues published = {};
    for (const auto& [slot, value] : c.publishedBefore) published[slot] = value;
    // Stale raw values must never survive a read.
    for (uint32_t& r : raw) r = 0xDEAD;

    for (size_t r = 0; r < c.reads.size(); ++r) {
        const ReadExpect& read = c.reads[r];
        const uint32_t ended =
            DecodeRead(read.bytes.data(), read.bytes.size(), state, raw, published);
        SCOPED_TRACE("read " + std::to_string(r));
        EXPECT_EQ(ended, read.ended);
        for (int k = 0; k < kSlotCount; ++k) {
            const uint32_t wantRaw = read.raw.count(k) ? read.raw.at(k) : 0u;
            const uint32_t wantPublished = read.published.count(k) ? read.published.at(k) : wantRaw;
            EXPECT_EQ(raw[k], wantRaw) << "raw slot " << k;
            EXPECT_EQ(published[k], wantPublished) << "published slot " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, DecoderTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Decoder, EveryWireChannelFeedsItsOwnSlot) {
    Bytes stream;
    for (uint8_t c = 1; c <= 32; ++c) stream = Concat({stream, Frame(c, 100u + c)});
    StreamState state;
    SlotValues raw = {}, published = {};
    EXPECT_EQ(DecodeRead(stream.data(), stream.size(), state, raw, published), 0xFFFFFFFFu);
    for (int k = 0; k < kSlotCount; ++k) {
        EXPECT_EQ(raw[k], 101u + k);
        EXPECT_EQ(published[k], 101u + k);
    }
}

TEST(Decoder, FrameCutAtAnyPointEndsInTheReadOfItsTerminator) {
    const Bytes stream = Concat({Frame(7, 333), Frame(12, 901), Frame(7, 334)});
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        StreamState state;
        SlotValues raw = {}, published = {};
        DecodeRead(stream.data(), cut, state, raw, published);
        const uint32_t first6 = raw[6], first11 = raw[11];
        DecodeRead(stream.data() + cut, stream.size() - cut, state, raw, published);
        // Six bytes each: the terminators are at 5, 11 and 17.
        EXPECT_EQ(first6, cut >= 18 ? 334u : cut >= 6 ? 333u : 0u);
        EXPECT_EQ(first11, cut >= 12 ? 901u : 0u);
        EXPECT_EQ(raw[6], cut >= 18 ? 0u : 334u);
        EXPECT_EQ(raw[11], cut >= 12 ? 0u : 901u);
    }
}

// Over any stream, cutting it into reads changes only which read a frame ends in:
// byte-by-byte reads give the sequence of frames, and every cutting shows, per read
// and slot, the last frame of that sequence that ended in the read.
TEST(Decoder, ReadBoundariesOnlyGroupTheSameFrames) {
    std::mt19937 rng(20261220);
    for (int round = 0; round < 200; ++round) {
        Bytes stream;
        while (stream.size() < 400) {
            const int kind = static_cast<int>(rng() % 10);
            if (kind < 7) {
                stream = Concat({stream, Frame(static_cast<uint8_t>(1 + rng() % 32), rng() % 1200,
                                               static_cast<int>(rng() % 3))});
            } else {
                for (int n = static_cast<int>(rng() % 6); n >= 0; --n) {
                    const uint8_t pick[] = {0x00, 0x2C, static_cast<uint8_t>(rng() % 33),
                                            static_cast<uint8_t>(rng())};
                    stream.push_back(pick[rng() % 4]);
                }
            }
        }
        // Sequence of frame ends, by the position of the byte that ended each one.
        struct End {
            size_t position;
            int slot;
            uint32_t raw;
        };
        std::vector<End> ends;
        {
            StreamState state;
            SlotValues raw = {}, published = {};
            for (size_t i = 0; i < stream.size(); ++i) {
                const uint32_t ended = DecodeRead(&stream[i], 1, state, raw, published);
                for (int k = 0; k < kSlotCount; ++k)
                    if (ended & Bit(k)) ends.push_back({i, k, raw[k]});
                // A byte ends at most one frame of the plain reading and decides at
                // most one frame read by its check byte.
                ASSERT_LE(__builtin_popcount(ended), 2);
            }
        }
        StreamState state;
        SlotValues raw = {}, published = {};
        SlotValues expectPublished = {};
        size_t start = 0;
        while (start < stream.size()) {
            const size_t size = std::min(stream.size() - start, static_cast<size_t>(rng() % 130));
            const uint32_t ended = DecodeRead(stream.data() + start, size, state, raw, published);
            SlotValues expectRaw = {};
            uint32_t expectEnded = 0;
            for (const End& e : ends) {
                if (e.position >= start && e.position < start + size) {
                    expectRaw[e.slot] = e.raw;
                    expectEnded |= Bit(e.slot);
                }
            }
            ASSERT_EQ(ended, expectEnded) << "round " << round << " read at " << start;
            for (int k = 0; k < kSlotCount; ++k) {
                if (expectRaw[k] < tactilink::kPublishLimit) expectPublished[k] = expectRaw[k];
                ASSERT_EQ(raw[k], expectRaw[k]) << "round " << round << " slot " << k;
                ASSERT_EQ(published[k], expectPublished[k]) << "round " << round << " slot " << k;
            }
            start += size;
        }
    }
}

TEST(Decoder, FreshStateForgetsAFrameInProgress) {
    const Bytes frame = Frame(3, 600);
    StreamState state;
    SlotValues raw = {}, published = {};
    DecodeRead(frame.data(), 4, state, raw, published);
    state = StreamState{};
    EXPECT_EQ(DecodeRead(frame.data() + 4, frame.size() - 4, state, raw, published), 0u);
    EXPECT_EQ(raw[2], 0u);
}

}  // namespace
