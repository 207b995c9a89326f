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
        std::vector<std::string> options;
        if (c.rate) options = {"--rate", c.rate};
        const StreamedRun run = Stream(options, 1.2, 1.2);
        const std::vector<LogEntry> frames = Frames(run.log);
        ASSERT_GT(frames.size(), 50u);
        // The simulator owes bytes by its clock, so a late tick sends more at once and the
        // pace holds; but a busy machine may log a frame well after its bytes were due. The
        // frame logged soonest after its due time, in the first and in the last quarter of
        // the run, lies on the line's schedule: the pace is the slope between those two.
        const auto soonest = [&](size_t from, size_t to) {
            size_t best = from;
            const auto lag = [&](size_t i) {
                return frames[i].tUs - frames[i].offset * 1e6 / c.bytesPerSecond;
            };
            for (size_t i = from; i < to; ++i)
                if (lag(i) < lag(best)) best = i;
            return frames[best];
        };
        const LogEntry first = soonest(0, frames.size() / 4);
        const LogEntry last = soonest(frames.size() * 3 / 4, frames.size());
        const double seconds = (last.tUs - first.tUs) / 1e6;
        const double rate = (last.offset - first.offset) / seconds;
        std::printf("rate %.0f bytes/s for %.0f wanted\n", rate, c.bytesPerSecond);
        EXPECT_NEAR(rate, c.bytesPerSecond, c.bytesPerSecond * 0.1);
        // The reader got all of it.
        EXPECT_EQ(BytesRead(run.reads), StreamBytes(run.log).size());
    }
}

// The items of one seed's stream, by rank, that a reader coming readerDelay after the start
// took while it read until it had at least `atLeast` of them, up to rank `untilSeq` at least.
std::map<uint64_t, std::vector<uint8_t>> ItemsOfSeed(const char* seed, useconds_t readerDelay,
                                                     size_t atLeast, uint64_t untilSeq) {
    TempDir dir;
    const std::string log = dir.File("log");
    Glovesim sim(
        {"--seed", seed, "--log", log, "--noise", "0.2", "--bad-check", "0.1", "--high", "0.1"});
    usleep(readerDelay);
    Port port(OpenTactilink(sim.Path().c_str()));
    if (port == nullptr) return {};
    const auto items = [](const std::vector<LogEntry>& entries) {
        std::map<uint64_t, std::vector<uint8_t>> bySeq;
        for (const LogEntry& e : entries)
            if (e.kind == "frame" || e.kind == "noise") bySeq[e.seq] = e.bytes;
        return bySeq;
    };
    int64_t checkedAt = 0;
    ReadUntil(port.get(), [&](const std::vector<ReadRecord>&) {
        if (MonotonicMicros() - checkedAt < 50000) return false;
        checkedAt = MonotonicMicros();
        const auto so = items(ReadLogSoFar(log));
        return so.size() >= atLeast && !so.empty() && so.rbegin()->first >= untilSeq;
    });
    sim.Stop();
    return items(ReadLog(log));
}

TEST(Glovesim, TheSeedFixesTheStream) {
    // The items at the same rank of the stream are the same for one seed and
    // differ for another, whenever the reader came. The later reader's run sets the
    // ranks the others read up to, so that the runs overlap however slow the machine.
    const auto b = ItemsOfSeed("5", 150000, 800, 0);
    ASSERT_FALSE(b.empty());
    const uint64_t until = b.rbegin()->first;
    const auto a = ItemsOfSeed("5", 0, 0, until), c = ItemsOfSeed("6", 0, 0, until);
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
    // A fast line fills the terminal's queue (about 20 KB) within the second; the line goes
    // quiet at 3 s so that the reader can then take everything that was queued.
    Glovesim sim({"--log", log, "--rate", "40000", "--pause", "3:100"});
    Port port(OpenTactilink(sim.Path().c_str()));
    ASSERT_NE(port, nullptr);
    const Slots before = PublishedNow();
    const auto filled = [&] {
        for (const LogEntry& e : ReadLogSoFar(log))
            if (e.kind == "full") return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil(filled)) << "the terminal never filled";
    ASSERT_TRUE(sim.Running());
    int64_t checkedAt = 0;
    const auto reads = ReadUntil(port.get(), [&](const std::vector<ReadRecord>& so) {
        if (MonotonicMicros() - checkedAt < 50000) return false;
        checkedAt = MonotonicMicros();
        for (const LogEntry& e : ReadLogSoFar(log))
            if (e.kind == "pause") return BytesRead(so) >= e.offset;
        return false;
    });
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
    // What was dropped shows in the log: the item the full queue cut as a part, the items
    // dropped whole after it as gaps in the ranks of the stream.
    bool first = true;
    uint64_t expectedSeq = 0;
    size_t gaps = 0, cut = 0;
    for (const LogEntry& e : entries) {
        if (e.kind != "frame" && e.kind != "noise" && e.kind != "part") continue;
        if (!first && e.seq != expectedSeq) ++gaps;
        cut += e.kind == "part";
        first = false;
        expectedSeq = e.seq + 1;
    }
    EXPECT_GE(gaps + cut, 1u);
}

}  // namespace
