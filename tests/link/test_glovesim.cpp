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

// Runs glovesim to its end with the given options; its exit status and the two outputs.
struct Finished {
    // The program's own exit code, or -1 when the command did not exit normally; -1 equals none of
    // the codes the tests expect.
    int status;
    std::string out, err;
};
// The options go to the shell unquoted, so that it splits "--noise 1.5" into two arguments; a path
// inside them needs its own single quotes. The call blocks until the program ends, so options that
// start a real run need a --duration.
Finished RunToEnd(const std::string& options, const TempDir& dir) {
    const std::string out = dir.File("out"), err = dir.File("err");
    const std::string command =
        "'" + GlovesimPath() + "' " + options + " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    // A file that cannot be opened reads as an empty string.
    auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // std::system returns a wait status, not the exit code: on Linux an exit with 2 comes back as
    // 512, and WEXITSTATUS turns it into 2 again.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

// Keeps the log's order and leaves out noise, cut parts and events, so the size of the result
// counts whole frames only.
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
          "--pause", "--unplug", "--replug", "--linger", "--hold", "--values", "--help"})
        EXPECT_NE(f.out.find(option), std::string::npos) << option;
}

TEST(Glovesim, BadOptionsAreRefusedWithTheUsage) {
    TempDir dir;
    // Besides malformed text, the cases sit just past the limits: a noise share above 1, channels
    // 0 and 33 around 1..32, and 65536, one more than 16 bits hold. Others are well formed alone
    // but not together, such as a channel held twice or a replug without an unplug.
    for (const char* options :
         {"--bogus",     "--noise 1.5",   "--rate 0",      "--pause 3",     "--pause a:1",
          "--seed x",    "--replug 1",    "--duration -1", "stray",         "--hold 9",
          "--hold =5",   "--hold 0=5",    "--hold 33=5",   "--hold 9=",     "--hold 9=65536",
          "--hold 9=-1", "--hold 9=5,,6", "--hold 9=5,",   "--hold 9=0x10", "--hold 9=5 --hold 9=6",
          "--values",    "--values nudge"}) {
        SCOPED_TRACE(options);
        const Finished f = RunToEnd(options, dir);
        EXPECT_EQ(f.status, 2);
        // Standard output must stay empty on a refusal, because a starting script takes its first
        // line for the terminal's path.
        EXPECT_TRUE(f.out.empty());
        EXPECT_NE(f.err.find("Usage"), std::string::npos);
    }
}

TEST(Glovesim, PrintsThePathFirstAndNothingMore) {
    TempDir dir;
    const std::string link = dir.File("glove");
    Glovesim sim({"--link", link, "--log", dir.File("log")});
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(sim.Path().rfind("/dev/pts/", 0), 0u) << sim.Path();
    EXPECT_EQ(ReadLinkTarget(link), sim.Path());
    {
        Port port(OpenTactilink(link.c_str()));
        ASSERT_NE(port, nullptr);
        ReadEvery(port.get(), 0.3);
    }
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_EQ(sim.LaterOutput(), "");
    EXPECT_FALSE(PathExists(link));
}

TEST(Glovesim, NeverReplacesAFileWithItsLink) {
    TempDir dir;
    const std::string file = dir.File("precious");
    // The temporary stream is destroyed at the end of this statement, which puts "keep" on disk
    // before the simulator starts.
    std::ofstream(file) << "keep";
    // The duration bounds the run: should the link be accepted after all, the test fails instead
    // of blocking.
    const Finished f = RunToEnd("--link '" + file + "' --duration 1", dir);
    EXPECT_NE(f.status, 0);
    EXPECT_TRUE(f.out.empty());
    std::ifstream in(file);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "keep");
}

TEST(Glovesim, ReplacesALinkLeftByAnEarlierRun) {
    TempDir dir;
    const std::string link = dir.File("glove");
    // The target does not exist, so a check that follows the link finds nothing there, while
    // creating a new link under that name would still fail.
    ASSERT_EQ(symlink("/dev/pts/no-such-terminal", link.c_str()), 0);
    Glovesim sim({"--link", link});
    EXPECT_EQ(ReadLinkTarget(link), sim.Path());
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_FALSE(PathExists(link));
}

TEST(Glovesim, ALogThatCannotBeWrittenIsRefused) {
    TempDir dir;
    // The directory "absent" is never made, so the log file cannot be created.
    const Finished f = RunToEnd("--log '" + dir.File("absent/log") + "' --duration 1", dir);
    EXPECT_EQ(f.status, 1);
    EXPECT_TRUE(f.out.empty());
    EXPECT_NE(f.err.find("absent/log"), std::string::npos) << f.err;
}

TEST(Glovesim, StopsCleanlyOnSignals) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        const std::string link = dir.File("glove"), log = dir.File("log");
        Glovesim sim({"--link", link, "--log", log});
        Port port(OpenTactilink(link.c_str()));
        ASSERT_NE(port, nullptr);
        // Reading on until over 100 frames are logged makes the signal strike in the middle of a
        // stream, not during startup.
        ReadUntil(port.get(), [&](const std::vector<ReadRecord>&) {
            return Frames(ReadLogSoFar(log)).size() > 100;
        });
        sim.Signal(signal);
        EXPECT_EQ(sim.WaitExit(10), 0);
        EXPECT_FALSE(PathExists(link));
        // Read only after the exit, so that the last entry is final.
        const std::vector<LogEntry> entries = ReadLog(log);
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.back().kind, "stop");
        EXPECT_GT(Frames(entries).size(), 100u);
    }
}

TEST(Glovesim, StopsAfterItsDuration) {
    TempDir dir;
    // No reader opens the terminal here: the duration runs out without one.
    Glovesim sim({"--duration", "0.4", "--link", dir.File("glove")});
    EXPECT_EQ(sim.WaitExit(10), 0);
    EXPECT_FALSE(PathExists(dir.File("glove")));
}

TEST(Glovesim, WaitsForAFirstReaderThenStopsWhenItIsGoneForGood) {
    TempDir dir;
    const std::string log = dir.File("log");
    Glovesim sim({"--linger", "0.3", "--log", log});
    // Over three times the linger time: a simulator that counted it from its start, not from a
    // reader's leaving, would be gone by now.
    usleep(1000000);
    ASSERT_TRUE(sim.Running()) << "stopped before any reader came";
    {
        Port port(OpenTactilink(sim.Path().c_str()));
        ASSERT_NE(port, nullptr);
        // Bytes come only once the simulator has seen the reader.
        const auto reads = ReadUntil(
            port.get(), [](const std::vector<ReadRecord>& r) { return BytesRead(r) > 0; });
        EXPECT_GT(BytesRead(reads), 0u);
    }
    EXPECT_EQ(sim.WaitExit(10), 0);
    std::vector<std::string> events;
    // How many frames and parts are logged depends on timing; the remaining events have one fixed
    // order.
    for (const LogEntry& e : ReadLog(log))
        if (e.kind != "frame" && e.kind != "part") events.push_back(e.kind);
    EXPECT_EQ(events, (std::vector<std::string>{"plug", "reader", "noreader", "stop"}));
}

// The way scripts/run starts the simulator: in the background with its standard
// output in a file, waiting for that file to hold the first line, then pointing
// COM1 at the link; the operator connects later and the script's exit trap ends it.
TEST(Glovesim, StartedTheWayTheRunScriptDoes) {
    TempDir dir;
    const std::string link = dir.File("chirolab-glovesim"), pidFile = dir.File("pid");
    // The loop waits at most 50 times 0.1 s for the first line. Removing the output file
    // afterwards does not disturb the simulator, which still holds it open.
    const std::string script =
        "link='" + link + "'; out=$(mktemp -p '" + dir.Path() + "'); '" + GlovesimPath() +
        "' --link \"$link\" >\"$out\" & echo $! >'" + pidFile +
        "'; for _ in $(seq 50); do [ -s \"$out\" ] && break; sleep 0.1; done; "
        "pty=$(head -n 1 \"$out\"); rm -f \"$out\"; echo \"$pty\" >'" +
        dir.File("pty") + "'";
    std::string command = "bash -c '";
    // Inside single quotes a quote cannot be escaped, so each one closes the string, adds an
    // escaped quote and opens it again: a'b becomes a'\''b.
    for (char c : script) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    std::string pty;
    std::ifstream(dir.File("pty")) >> pty;
    // Must hold before the kill below, since kill with pid 0 would signal the test's own process
    // group.
    ASSERT_GT(pid, 0);
    EXPECT_EQ(pty.rfind("/dev/pts/", 0), 0u) << pty;
    EXPECT_EQ(ReadLinkTarget(link), pty);

    usleep(500000);  // the operator takes a moment before "&Connect"
    setenv("TACTILINK_COM1", link.c_str(), 1);
    Port port(OpenTactilink("COM1"));
    // Unset before the assertion, which may leave the test, so that the variable cannot leak into
    // later tests.
    unsetenv("TACTILINK_COM1");
    ASSERT_NE(port, nullptr);
    // Counts the slots that were nonzero in at least one read; a slot published in forty reads
    // still counts once.
    const auto slotsSeen = [](const std::vector<ReadRecord>& reads) {
        size_t seen = 0;
        for (int k = 0; k < 32; ++k) {
            bool published = false;
            for (const ReadRecord& r : reads) published = published || r.anExt[k] != 0;
            seen += published;
        }
        return seen;
    };
    const auto reads =
        ReadUntil(port.get(), [&](const std::vector<ReadRecord>& r) { return slotsSeen(r) >= 24; });
    // The wait ends at 24 or more, so equality also checks that none of the other 8 slots was
    // published.
    EXPECT_EQ(slotsSeen(reads), 24u);

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // Not our child: ended once gone or a zombie waiting for its new parent.
    const auto ended = [pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        // The line begins like "4242 (glovesim) S": the third word is the state, as long as the
        // program's name has no space. With the process gone the file cannot be read, which counts
        // as ended too.
        std::string ignored, state;
        return !(stat >> ignored >> ignored >> state) || state == "Z";
    };
    // Polls for up to 500 times 10 ms, about 5 s.
    for (int i = 0; i < 500 && !ended(); ++i) usleep(10000);
    EXPECT_TRUE(ended()) << "still running";
    EXPECT_FALSE(PathExists(link));
}

}  // namespace
