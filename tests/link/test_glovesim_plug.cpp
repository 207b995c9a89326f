// The glove link end to end across pauses of the line and a glove unplugged and
// plugged in again, checked against the simulator's log.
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

TEST(GlovesimLine, APauseIsSilenceAndTheStreamResumes) {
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
    size_t framesInPause = 0, framesAfter = 0;
    int64_t lastBefore = 0, firstAfter = 0;
    for (const LogEntry& e : run.log) {
        if (e.kind != "frame") continue;
        framesInPause += e.tUs > pauseAt && e.tUs < resumeAt;
        framesAfter += e.tUs > resumeAt;
        if (e.tUs < pauseAt) lastBefore = e.tUs;
        if (e.tUs > resumeAt && firstAfter == 0) firstAfter = e.tUs;
    }
    EXPECT_EQ(framesInPause, 0u);
    // The line is silent for the pause's 0.5 s, even when a busy machine lets the
    // simulator notice its start late.
    EXPECT_GE(firstAfter - lastBefore, 400000);
    EXPECT_GT(framesAfter, 300u);
    // Once the reader has every byte sent before the pause, the reads until the
    // line resumes bring nothing and publish nothing.
    uint64_t pauseOffset = 0;
    for (const LogEntry& e : run.log) {
        if (e.kind != "pause") continue;
        pauseOffset = e.offset;
        break;
    }
    size_t silentReads = 0;
    uint64_t readSoFar = 0;
    for (const ReadRecord& r : run.reads) {
        const bool caughtUp = readSoFar == pauseOffset;
        readSoFar += static_cast<uint64_t>(r.count);
        if (!caughtUp || r.tUs > resumeAt) continue;
        EXPECT_EQ(r.count, 0);
        for (int k = 0; k < 32; ++k) EXPECT_EQ(r.anExt[k], 0u);
        ++silentReads;
    }
    EXPECT_GT(silentReads, 10u);
}

TEST(GlovesimLine, UnplugThenReplugOnANewTerminal) {
    TempDir dir;
    const std::string link = dir.File("glove"), log = dir.File("log");
    Glovesim sim({"--link", link, "--log", log, "--unplug", "0.8", "--replug", "2"});
    const std::string firstPath = sim.Path();
    Port first(OpenTactilink(link.c_str()));
    ASSERT_NE(first, nullptr);
    const Slots before = PublishedNow();
    // Reads until the link has been gone for 20 reads.
    size_t goneAt = 0;
    const auto firstReads = ReadUntil(first.get(), [&](const std::vector<ReadRecord>& reads) {
        if (goneAt == 0 && ReadLinkTarget(link).empty()) goneAt = reads.size();
        return goneAt != 0 && reads.size() >= goneAt + 20;
    });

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
    EXPECT_TRUE(WaitUntil([&] { return !(target = ReadLinkTarget(link)).empty(); }));
    ASSERT_FALSE(target.empty()) << "no replug";
    Port second(OpenTactilink(link.c_str()));
    ASSERT_NE(second, nullptr);
    const Slots beforeSecond = PublishedNow();
    const auto secondReads = ReadUntil(second.get(), [](const std::vector<ReadRecord>& reads) {
        return BytesRead(reads) >= 2400;
    });
    EXPECT_EQ(sim.Stop(), 0);

    const auto terminals = SplitByTerminal(ReadLog(log));
    ASSERT_EQ(terminals.size(), 2u);
    // Each terminal's log starts at the instant its device appeared.
    EXPECT_EQ(terminals[0].front().kind, "plug");
    EXPECT_EQ(terminals[0].front().argument, firstPath);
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
        if (r.startUs <= unplugAt) continue;
        ++deadReads;
        EXPECT_EQ(r.count, 0);
        for (int k = 0; k < 32; ++k) EXPECT_EQ(r.anExt[k], 0u);
    }
    EXPECT_GT(deadReads, 10u);
    const Delivery d2 = CheckReads(terminals[1], secondReads, beforeSecond);
    EXPECT_TRUE(d2.mismatches.empty()) << FirstMismatches(d2.mismatches);
    EXPECT_GT(d2.publishable, 300u);
}

TEST(GlovesimLine, UnplugWithoutReplugEndsTheSimulator) {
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
