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

TEST(GlovesimStream, EveryFrameSentArrives) {
    const StreamedRun run = Stream({"--seed", "11"}, 1.5, 1.2);
    EXPECT_EQ(run.exitStatus, 0);
    const Delivery d = CheckReads(run.log, run.reads, run.before);
    EXPECT_TRUE(d.mismatches.empty()) << FirstMismatches(d.mismatches);
    const size_t frames = Count(run.log, [](const LogEntry& e) { return e.kind == "frame"; });
    EXPECT_GT(frames, 1500u);
    EXPECT_EQ(d.framesRead, frames);
    EXPECT_EQ(d.publishable, frames);
    EXPECT_EQ(d.published + d.superseded, d.publishable);
    EXPECT_EQ(BytesRead(run.reads), StreamBytes(run.log).size());
    std::printf("%zu frames sent, %zu published, %zu replaced by a later one in the same read\n",
                frames, d.published, d.superseded);
    // Every channel of the glove moved.
    std::set<int> channels;
    for (const LogEntry& e : run.log)
        if (e.kind == "frame") channels.insert(e.channel);
    EXPECT_EQ(channels, (std::set<int>{3,  4,  5,  6,  7,  8,  11, 12, 13, 14, 15, 16,
                                       19, 20, 21, 22, 23, 24, 27, 28, 29, 30, 31, 32}));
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
