// The glove link end to end: the simulated glove streams each of its scenarios on
// a pseudo-terminal, ReadTactilink reads it every 10 ms, and every read is checked
// against the simulator's log of what it sent.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "SerialPort.h"
#include "Tactilink.h"
#include "support/LinkRun.h"

using namespace linktest;

namespace {

size_t Count(const std::vector<LogEntry>& log, bool (*match)(const LogEntry&)) {
    size_t n = 0;
    for (const LogEntry& e : log) n += match(e);
    return n;
}

// A frame that the plain reading of the format would not read as itself: a value byte
// or check byte 0x00 or ',' (a value byte 1..32 before a ',' is one of those).
bool Ambiguous(const LogEntry& e) {
    return e.kind == "frame" && e.bytes.size() == 6 &&
           (e.bytes[2] == 0x2C || e.bytes[3] == 0 || e.bytes[3] == 0x2C || e.bytes[4] == 0 ||
            e.bytes[4] == 0x2C);
}

TEST(GlovesimStream, EveryFrameSentArrives) {
    const StreamedRun run = Stream({"--seed", "11"}, 1.5, 1.2);
    EXPECT_EQ(run.exitStatus, 0);
    const Delivery d = CheckReads(run.log, run.reads, run.before);
    EXPECT_TRUE(d.mismatches.empty()) << FirstMismatches(d.mismatches);
    const size_t frames = Count(run.log, [](const LogEntry& e) { return e.kind == "frame"; });
    EXPECT_GT(frames, 1500u);
    // The hand's values go out as they are, those that read in more than one way too.
    const size_t ambiguous = Count(run.log, Ambiguous);
    EXPECT_GT(ambiguous, 5u);
    // Each one is read; only the last frame before the line went quiet may still wait
    // for the next frame to be decided.
    EXPECT_LE(d.waiting, 1u);
    EXPECT_EQ(d.framesRead + d.waiting, frames);
    EXPECT_EQ(d.publishable + d.waiting, frames);
    EXPECT_EQ(d.published + d.superseded, d.publishable);
    EXPECT_EQ(BytesRead(run.reads), StreamBytes(run.log).size());
    std::printf(
        "%zu frames sent (%zu that read in more than one way), %zu published, %zu replaced by a "
        "later one in the same read\n",
        frames, ambiguous, d.published, d.superseded);
    // Every channel of the glove moved.
    std::set<int> channels;
    for (const LogEntry& e : run.log)
        if (e.kind == "frame") channels.insert(e.channel);
    EXPECT_EQ(channels, (std::set<int>{3,  4,  5,  6,  7,  8,  11, 12, 13, 14, 15, 16,
                                       19, 20, 21, 22, 23, 24, 27, 28, 29, 30, 31, 32}));
}

// Channels held at values whose frames read in more than one way: each value is read,
// in the read that decides its frame. Wire channel 13 (the box "Canal 9") at 796 has the
// check byte ','; 1 at 43 the check byte ',' and at 256 the low byte 0; 9 at 512 the low
// byte 0, 4 at 44 the low byte ',', 20 at 300 the bytes 01 ',', 7 at 248 the check byte 0.
TEST(GlovesimStream, HeldAmbiguousValuesAreEachRead) {
    const std::map<int, std::set<uint32_t>> held = {{13, {796}}, {1, {43, 256}}, {9, {512}},
                                                    {4, {44}},   {20, {300}},    {7, {248}}};
    const StreamedRun run =
        Stream({"--seed", "12", "--hold", "13=796", "--hold", "1=43,256", "--hold", "9=512",
                "--hold", "4=44", "--hold", "20=300", "--hold", "7=248"},
               1.0, 0.8);
    EXPECT_EQ(run.exitStatus, 0);
    const Delivery d = CheckReads(run.log, run.reads, run.before);
    EXPECT_TRUE(d.mismatches.empty()) << FirstMismatches(d.mismatches);
    std::map<int, size_t> sent;
    for (const LogEntry& e : run.log) {
        if (e.kind != "frame" || held.count(e.channel) == 0) continue;
        ++sent[e.channel];
        EXPECT_TRUE(Ambiguous(e)) << e.channel << " " << e.value;
        EXPECT_TRUE(held.at(e.channel).count(e.value)) << e.channel << " " << e.value;
    }
    // Each held value shows in AN_ext on its slot in some read, and no other value does.
    std::map<int, std::set<uint32_t>> shown;
    for (const ReadRecord& r : run.reads)
        for (const auto& [channel, values] : held)
            if (r.anExt[channel - 1] != 0) shown[channel].insert(r.anExt[channel - 1]);
    for (const auto& [channel, values] : held) {
        SCOPED_TRACE(channel);
        EXPECT_GT(sent[channel], 40u);
        EXPECT_EQ(shown[channel], values);
    }
    const size_t frames = Count(run.log, [](const LogEntry& e) { return e.kind == "frame"; });
    EXPECT_LE(d.waiting, 1u);
    EXPECT_EQ(d.publishable + d.waiting, frames);
    EXPECT_EQ(d.published + d.superseded, d.publishable);
}

TEST(GlovesimStream, WrongCheckBytesPublishNothing) {
    const StreamedRun run = Stream({"--bad-check", "0.3", "--seed", "4"}, 1.3, 1.0);
    const Delivery d = CheckReads(run.log, run.reads, run.before);
    EXPECT_TRUE(d.mismatches.empty()) << FirstMismatches(d.mismatches);
    const size_t bad =
        Count(run.log, [](const LogEntry& e) { return e.kind == "frame" && !e.good; });
    EXPECT_GT(bad, 200u);
    // Plenty of good frames among them, each shown in the read it ended in (above).
    EXPECT_GT(d.publishable, 500u);
}

TEST(GlovesimStream, HighValuesKeepThePreviousPublishedValue) {
    const StreamedRun run = Stream({"--high", "0.3", "--seed", "8"}, 1.3, 1.0);
    const Delivery d = CheckReads(run.log, run.reads, run.before);
    EXPECT_TRUE(d.mismatches.empty()) << FirstMismatches(d.mismatches);
    size_t keptRaw = 0;
    for (const ReadRecord& r : run.reads)
        for (int k = 0; k < 32; ++k) keptRaw += r.an[k] >= 1023 && r.anExt[k] < 1023;
    EXPECT_GT(keptRaw, 100u);
}

TEST(GlovesimStream, NoiseNeverReachesThePublishedValues) {
    const StreamedRun run = Stream({"--noise", "0.3", "--seed", "3"}, 1.8, 1.5);
    // The bytes arrive as sent and the reads publish what the decoder makes of them.
    const std::vector<uint8_t> stream = StreamBytes(run.log);
    EXPECT_EQ(BytesRead(run.reads), stream.size());
    const auto replay = ReplayMismatches(stream, run.reads, run.before);
    EXPECT_TRUE(replay.empty()) << FirstMismatches(replay);

    std::map<int, std::set<uint32_t>> sent;
    size_t frames = 0, noise = 0;
    for (const LogEntry& e : run.log) {
        if (e.kind == "frame") {
            sent[e.channel - 1].insert(e.value);
            ++frames;
        }
        noise += e.kind == "noise";
    }
    EXPECT_GT(noise, 300u);
    size_t published = 0;
    for (const ReadRecord& r : run.reads) {
        for (int k = 0; k < 32; ++k) {
            if (r.anExt[k] == 0 || r.anExt[k] == run.before[k]) continue;
            ++published;
            EXPECT_TRUE(sent[k].count(r.anExt[k])) << "slot " << k << " published " << r.anExt[k];
        }
    }
    // Frames keep coming through between the bursts: of the frames read, those the noise
    // left whole show in the read they ended in, unless a later frame of their slot ended
    // in the same read.
    const Delivery d = CheckReads(run.log, run.reads, run.before);
    std::printf("%zu frames read, %zu shown, %zu replaced in the same read, %zu published\n",
                d.framesRead, d.published, d.superseded, published);
    EXPECT_GT(d.published + d.superseded, d.framesRead * 9 / 10);
}

}  // namespace
