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

struct PortCloser {
    void operator()(void* p) const {
        platform::CloseSerialPort(static_cast<platform::SerialPort*>(p));
    }
};
using Port = std::unique_ptr<void, PortCloser>;

std::string ReadLinkTarget(const std::string& path) {
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n < 0 ? std::string() : std::string(target, static_cast<size_t>(n));
}

std::string FirstMismatches(const std::vector<std::string>& mismatches) {
    std::string text;
    for (size_t i = 0; i < mismatches.size() && i < 10; ++i) text += mismatches[i] + "\n";
    return text;
}

struct StreamedRun {
    std::vector<LogEntry> log;
    std::vector<ReadRecord> reads;
    Slots before{};
};

// Streams with `options`, reads for `seconds` and stops the simulator. A pause
// from `quietAt` on lets the reader take every byte that was sent.
StreamedRun Stream(std::vector<std::string> options, double seconds, double quietAt) {
    TempDir dir;
    const std::string log = dir.File("log");
    options.insert(options.end(), {"--log", log, "--pause", std::to_string(quietAt) + ":1000"});
    Glovesim sim(options);
    Port port(OpenTactilink(sim.Path().c_str()));
    EXPECT_NE(port, nullptr);
    StreamedRun run;
    run.before = PublishedNow();
    run.reads = ReadEvery(port.get(), seconds);
    EXPECT_EQ(sim.Stop(), 0);
    run.log = ReadLog(log);
    return run;
}

size_t BytesRead(const std::vector<ReadRecord>& reads) {
    size_t total = 0;
    for (const ReadRecord& r : reads) total += static_cast<size_t>(r.count);
    return total;
}

size_t Count(const std::vector<LogEntry>& log, bool (*match)(const LogEntry&)) {
    size_t n = 0;
    for (const LogEntry& e : log) n += match(e);
    return n;
}

TEST(GlovesimStream, EveryFrameSentArrives) {
    const StreamedRun run = Stream({"--seed", "11"}, 2.3, 2.0);
    const Delivery d = CheckReads(run.log, run.reads, run.before);
    EXPECT_TRUE(d.mismatches.empty()) << FirstMismatches(d.mismatches);
    const size_t frames = Count(run.log, [](const LogEntry& e) { return e.kind == "frame"; });
    EXPECT_GT(frames, 2000u);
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
    EXPECT_GT(d.published, 500u);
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
    // Frames keep coming through between the bursts: at most one read per channel
    // cycle publishes each slot, so compare with the reads rather than the frames.
    EXPECT_GT(published, frames * 9 / 10 / 2);
}

TEST(GlovesimStream, APauseIsSilenceAndTheStreamResumes) {
    const StreamedRun run = Stream({"--pause", "0.6:0.5", "--seed", "2"}, 1.8, 1.5);
    const Delivery d = CheckReads(run.log, run.reads, run.before);
    EXPECT_TRUE(d.mismatches.empty()) << FirstMismatches(d.mismatches);
    int64_t pauseAt = -1, resumeAt = -1;
    for (const LogEntry& e : run.log) {
        if (e.kind == "pause" && pauseAt < 0) pauseAt = e.tUs;
        if (e.kind == "resume" && resumeAt < 0) resumeAt = e.tUs;
    }
    ASSERT_GT(pauseAt, 0);
    ASSERT_GT(resumeAt, pauseAt);
    EXPECT_GE(resumeAt - pauseAt, 490000);
    size_t framesInPause = 0, framesAfter = 0;
    for (const LogEntry& e : run.log) {
        if (e.kind != "frame") continue;
        framesInPause += e.tUs > pauseAt && e.tUs < resumeAt;
        framesAfter += e.tUs > resumeAt;
    }
    EXPECT_EQ(framesInPause, 0u);
    EXPECT_GT(framesAfter, 500u);
    size_t silentReads = 0;
    for (const ReadRecord& r : run.reads) {
        if (r.tUs < pauseAt + 20000 || r.tUs > resumeAt) continue;
        EXPECT_EQ(r.count, 0);
        for (int k = 0; k < 32; ++k) EXPECT_EQ(r.anExt[k], 0u);
        ++silentReads;
    }
    EXPECT_GT(silentReads, 10u);
}

TEST(GlovesimStream, UnplugThenReplugOnANewTerminal) {
    TempDir dir;
    const std::string link = dir.File("glove"), log = dir.File("log");
    Glovesim sim({"--link", link, "--log", log, "--unplug", "0.8", "--replug", "1.2"});
    const std::string firstPath = sim.Path();
    Port first(OpenTactilink(link.c_str()));
    ASSERT_NE(first, nullptr);
    const Slots before = PublishedNow();
    const auto firstReads = ReadEvery(first.get(), 1.2);

    // Gone: the link and the device, and nothing can be opened through the link.
    EXPECT_EQ(ReadLinkTarget(link), "");
    struct stat st {};
    EXPECT_NE(stat(firstPath.c_str(), &st), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(OpenTactilink(link.c_str()), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Erreur: Impossible d'ouvrir " + link + "\n");

    // Back on another terminal, through the same link.
    std::string target;
    for (int i = 0; i < 500 && (target = ReadLinkTarget(link)).empty(); ++i) usleep(10000);
    ASSERT_FALSE(target.empty()) << "no replug";
    Port second(OpenTactilink(link.c_str()));
    ASSERT_NE(second, nullptr);
    const Slots beforeSecond = PublishedNow();
    const auto secondReads = ReadEvery(second.get(), 0.5);
    EXPECT_EQ(sim.Stop(), 0);

    const auto terminals = SplitByTerminal(ReadLog(log));
    ASSERT_EQ(terminals.size(), 2u);
    EXPECT_EQ(terminals[1].front().argument, target);
    const Delivery d1 = CheckReads(terminals[0], firstReads, before);
    EXPECT_TRUE(d1.mismatches.empty()) << FirstMismatches(d1.mismatches);
    // The old handle reads nothing once the device is gone.
    size_t deadReads = 0;
    int64_t unplugAt = 0;
    for (const LogEntry& e : terminals[0])
        if (e.kind == "unplug") unplugAt = e.tUs;
    ASSERT_GT(unplugAt, 0);
    for (const ReadRecord& r : firstReads) {
        if (r.tUs <= unplugAt + 5000) continue;
        ++deadReads;
        EXPECT_EQ(r.count, 0);
        for (int k = 0; k < 32; ++k) EXPECT_EQ(r.anExt[k], 0u);
    }
    EXPECT_GT(deadReads, 10u);
    const Delivery d2 = CheckReads(terminals[1], secondReads, beforeSecond);
    EXPECT_TRUE(d2.mismatches.empty()) << FirstMismatches(d2.mismatches);
    EXPECT_GT(d2.published, 200u);
}

TEST(GlovesimStream, UnplugWithoutReplugEndsTheSimulator) {
    TempDir dir;
    const std::string link = dir.File("glove");
    Glovesim sim({"--link", link, "--unplug", "0.3"});
    Port port(OpenTactilink(link.c_str()));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(sim.WaitExit(10), 0);
    EXPECT_EQ(ReadLinkTarget(link), "");
    EXPECT_EQ(ReadTactilink(port.get()), 0);
}

}  // namespace
