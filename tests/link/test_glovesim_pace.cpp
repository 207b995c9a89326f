// The simulated glove's line: its pace, its seed, and a port nobody reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Tactilink.h"
#include "support/LinkRun.h"

using namespace linktest;

namespace {

std::vector<LogEntry> Frames(const std::vector<LogEntry>& log) {
    std::vector<LogEntry> frames;
    for (const LogEntry& e : log)
        if (e.kind == "frame") frames.push_back(e);
    return frames;
}

TEST(Glovesim, KeepsItsPace) {
    struct Case {
        const char* rate;
        double bytesPerSecond;
    };
    for (const Case c : {Case{nullptr, 11520}, Case{"3000", 3000}}) {
        TempDir dir;
        const std::string log = dir.File("log");
        std::vector<std::string> options{"--log", log};
        if (c.rate) options.insert(options.end(), {"--rate", c.rate});
        Glovesim sim(options);
        Port port(OpenTactilink(sim.Path().c_str()));
        ASSERT_NE(port, nullptr);
        const auto reads = ReadEvery(port.get(), 1.2);
        sim.Stop();
        const std::vector<LogEntry> frames = Frames(ReadLog(log));
        ASSERT_GT(frames.size(), 50u);
        // Bytes between the first and last frame over the time between them, and the
        // largest step between consecutive frames (bytes come in small bursts).
        const double seconds = (frames.back().tUs - frames.front().tUs) / 1e6;
        const double rate = (frames.back().offset - frames.front().offset) / seconds;
        std::printf("rate %.0f bytes/s for %.0f wanted\n", rate, c.bytesPerSecond);
        EXPECT_NEAR(rate, c.bytesPerSecond, c.bytesPerSecond * 0.1);
        size_t bytesRead = 0;
        for (const ReadRecord& r : reads) bytesRead += static_cast<size_t>(r.count);
        EXPECT_NEAR(bytesRead / 1.2, c.bytesPerSecond, c.bytesPerSecond * 0.15);
    }
}

TEST(Glovesim, TheSeedFixesTheStream) {
    // The items at the same rank of the stream are the same for one seed and
    // differ for another, whenever the reader came.
    auto run = [](const char* seed, useconds_t readerDelay) {
        TempDir dir;
        const std::string log = dir.File("log");
        Glovesim sim({"--seed", seed, "--log", log, "--noise", "0.2", "--bad-check", "0.1",
                      "--high", "0.1"});
        usleep(readerDelay);
        Port port(OpenTactilink(sim.Path().c_str()));
        ReadEvery(port.get(), 0.6);
        sim.Stop();
        std::map<uint64_t, std::vector<uint8_t>> bySeq;
        for (const LogEntry& e : ReadLog(log))
            if (e.kind == "frame" || e.kind == "noise") bySeq[e.seq] = e.bytes;
        return bySeq;
    };
    const auto a = run("5", 0), b = run("5", 150000), c = run("6", 0);
    size_t common = 0, same = 0, commonOther = 0, sameOther = 0;
    for (const auto& [seq, bytes] : a) {
        if (b.count(seq)) {
            ++common;
            same += b.at(seq) == bytes;
        }
        if (c.count(seq)) {
            ++commonOther;
            sameOther += c.at(seq) == bytes;
        }
    }
    EXPECT_GT(common, 500u);
    EXPECT_EQ(same, common);
    EXPECT_GT(commonOther, 500u);
    EXPECT_LT(sameOther, commonOther / 2);
}

// A reader that opens the port and does not read: the terminal fills up, the
// simulator drops the rest and goes on, and what was queued is all delivered once
// the reader reads again, within the receive buffer each time.
TEST(Glovesim, AnUnreadPortDropsWhatCannotBeQueued) {
    TempDir dir;
    const std::string log = dir.File("log");
    // A fast line fills the terminal's queue (about 20 KB) within the second.
    Glovesim sim({"--log", log, "--rate", "40000", "--pause", "2.2:100"});
    Port port(OpenTactilink(sim.Path().c_str()));
    ASSERT_NE(port, nullptr);
    const Slots before = PublishedNow();
    usleep(1000000);
    ASSERT_TRUE(sim.Running());
    const auto reads = ReadEvery(port.get(), 1.5);
    sim.Stop();
    const std::vector<LogEntry> entries = ReadLog(log);
    const auto terminals = SplitByTerminal(entries);
    EXPECT_TRUE(ReplayMismatches(StreamBytes(terminals[0]), reads, before).empty());
    size_t total = 0;
    for (const ReadRecord& r : reads) {
        EXPECT_LE(r.count, 10000);
        total += static_cast<size_t>(r.count);
    }
    EXPECT_EQ(total, StreamBytes(terminals[0]).size());
    // Dropped items leave gaps in the ranks of the stream.
    bool first = true;
    uint64_t expectedSeq = 0;
    size_t gaps = 0;
    for (const LogEntry& e : entries) {
        if (e.kind != "frame" && e.kind != "noise" && e.kind != "part") continue;
        if (!first && e.seq != expectedSeq) ++gaps;
        first = false;
        expectedSeq = e.seq + 1;
    }
    EXPECT_GE(gaps, 1u);
}

}  // namespace
