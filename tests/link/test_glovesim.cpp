// The simulated glove as a program: its options, its pace, its link, and when it
// stops.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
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

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Runs glovesim to its end with the given options; its exit status and the two outputs.
struct Finished {
    int status;
    std::string out, err;
};
Finished RunToEnd(const std::string& options, const TempDir& dir) {
    const std::string out = dir.File("out"), err = dir.File("err");
    const std::string command =
        "'" + GlovesimPath() + "' " + options + " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

std::vector<LogEntry> Frames(const std::vector<LogEntry>& log) {
    std::vector<LogEntry> frames;
    for (const LogEntry& e : log)
        if (e.kind == "frame") frames.push_back(e);
    return frames;
}

TEST(Glovesim, HelpListsEveryOption) {
    TempDir dir;
    const Finished f = RunToEnd("--help", dir);
    EXPECT_EQ(f.status, 0);
    for (const char* option :
         {"--link", "--log", "--seed", "--duration", "--rate", "--noise", "--bad-check", "--high",
          "--pause", "--unplug", "--replug", "--linger", "--help"})
        EXPECT_NE(f.out.find(option), std::string::npos) << option;
}

TEST(Glovesim, BadOptionsAreRefusedWithTheUsage) {
    TempDir dir;
    for (const char* options : {"--bogus", "--noise 1.5", "--rate 0", "--pause 3", "--pause a:1",
                                "--seed x", "--replug 1", "--duration -1", "stray"}) {
        SCOPED_TRACE(options);
        const Finished f = RunToEnd(options, dir);
        EXPECT_EQ(f.status, 2);
        EXPECT_TRUE(f.out.empty());
        EXPECT_NE(f.err.find("Usage"), std::string::npos);
    }
}

TEST(Glovesim, PrintsThePathFirstAndNothingMore) {
    TempDir dir;
    const std::string link = dir.File("glove");
    Glovesim sim({"--link", link, "--log", dir.File("log")});
    EXPECT_EQ(sim.Path().rfind("/dev/pts/", 0), 0u) << sim.Path();
    EXPECT_EQ(ReadLinkTarget(link), sim.Path());
    {
        Port port(OpenTactilink(link.c_str()));
        ASSERT_NE(port, nullptr);
        ReadEvery(port.get(), 0.3);
    }
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_EQ(sim.LaterOutput(), "");
    EXPECT_FALSE(Exists(link));
}

TEST(Glovesim, NeverReplacesAFileWithItsLink) {
    TempDir dir;
    const std::string file = dir.File("precious");
    std::ofstream(file) << "keep";
    const Finished f = RunToEnd("--link '" + file + "' --duration 1", dir);
    EXPECT_NE(f.status, 0);
    EXPECT_TRUE(f.out.empty());
    std::ifstream in(file);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "keep");
}

TEST(Glovesim, StopsCleanlyOnSignals) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        const std::string link = dir.File("glove"), log = dir.File("log");
        Glovesim sim({"--link", link, "--log", log});
        Port port(OpenTactilink(link.c_str()));
        ASSERT_NE(port, nullptr);
        ReadEvery(port.get(), 0.2);
        sim.Signal(signal);
        EXPECT_EQ(sim.WaitExit(10), 0);
        EXPECT_FALSE(Exists(link));
        const std::vector<LogEntry> entries = ReadLog(log);
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.back().kind, "stop");
        EXPECT_GT(Frames(entries).size(), 100u);
    }
}

TEST(Glovesim, StopsAfterItsDuration) {
    TempDir dir;
    Glovesim sim({"--duration", "0.4", "--link", dir.File("glove")});
    EXPECT_EQ(sim.WaitExit(10), 0);
    EXPECT_FALSE(Exists(dir.File("glove")));
}

TEST(Glovesim, WaitsForAFirstReaderThenStopsWhenItIsGoneForGood) {
    TempDir dir;
    const std::string log = dir.File("log");
    Glovesim sim({"--linger", "0.3", "--log", log});
    usleep(1000000);
    ASSERT_TRUE(sim.Running()) << "stopped before any reader came";
    {
        Port port(OpenTactilink(sim.Path().c_str()));
        ASSERT_NE(port, nullptr);
        const auto reads = ReadEvery(port.get(), 0.3);
        EXPECT_GT(reads.back().count, 0);
    }
    EXPECT_EQ(sim.WaitExit(10), 0);
    std::vector<std::string> events;
    for (const LogEntry& e : ReadLog(log))
        if (e.kind != "frame" && e.kind != "part") events.push_back(e.kind);
    EXPECT_EQ(events, (std::vector<std::string>{"reader", "noreader", "stop"}));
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
    Glovesim sim({"--log", log, "--pause", "3.5:100"});
    Port port(OpenTactilink(sim.Path().c_str()));
    ASSERT_NE(port, nullptr);
    const Slots before = PublishedNow();
    usleep(2500000);
    ASSERT_TRUE(sim.Running());
    const auto reads = ReadEvery(port.get(), 2.0);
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
