// The program's port layer through an unplug, on pseudo-terminals behind a link that
// stands for the glove's stable name: a device that is gone is released, its path opened
// again every 500 ms until it is back, with the port settings of "&Connect", no
// descriptor left behind, and no frame of the device that comes back lost.
#include <dirent.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "FrameBytes.h"
#include "GlovePort.h"
#include "SerialPort.h"
#include "Tactilink.h"
#include "support/LinkRun.h"
#include "support/TestPty.h"

using namespace linktest;
using namespace std::chrono_literals;
using Clock = CGlovePort::Clock;

namespace {

size_t OpenDescriptors() {
    size_t count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return 0;
    while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
    return count - 1;  // the folder's own descriptor
}

// A glove behind a link: plugged in on a new pseudo-terminal, unplugged by closing it.
class LinkedGlove {
public:
    explicit LinkedGlove(std::string link) : link_(std::move(link)) {}
    void Plug() {
        pty_ = std::make_unique<TestPty>();
        const std::string temporary = link_ + ".new";
        unlink(temporary.c_str());
        if (symlink(pty_->Path().c_str(), temporary.c_str()) != 0 ||
            rename(temporary.c_str(), link_.c_str()) != 0)
            ADD_FAILURE() << "cannot point " << link_;
    }
    // The terminal vanishes and its name with it, as udev removes a stable name: a link
    // left behind would name whatever terminal takes the number next (another test's).
    void Unplug() {
        pty_.reset();
        unlink(link_.c_str());
    }
    TestPty& Pty() { return *pty_; }

private:
    std::string link_;
    std::unique_ptr<TestPty> pty_;
};

class GlovePortTest : public ::testing::Test {
protected:
    void SetUp() override {
        glove.Plug();
        port = OpenTactilink(link.c_str());
        ASSERT_NE(port, nullptr);
        ASSERT_EQ(keeper.Read(port, t0), 0);
    }
    void TearDown() override {
        ClosePort(port);
        port = nullptr;
    }
    // Unplugs and lets the keeper notice at time `at`.
    void UnplugAt(Clock::time_point at) {
        glove.Unplug();
        EXPECT_EQ(keeper.Read(port, at), 0);
        EXPECT_EQ(port, nullptr);
        EXPECT_TRUE(keeper.Searching());
    }
    TempDir dir;
    const std::string link = dir.File("usb-glove");
    LinkedGlove glove{link};
    CGlovePort keeper;
    void* port = nullptr;
    const Clock::time_point t0 = Clock::now();
};

TEST_F(GlovePortTest, ASilentDeviceIsKeptAndAGoneOneIsReleasedAtOnce) {
    for (int tick = 1; tick <= 50; ++tick) {
        EXPECT_EQ(keeper.Read(port, t0 + tick * 10ms), 0);
        ASSERT_NE(port, nullptr) << "a silent glove is not a gone one";
    }
    EXPECT_FALSE(keeper.Searching());
    glove.Pty().Send(Frame(3, 600));
    EXPECT_EQ(keeper.Read(port, t0 + 510ms), 6);
    EXPECT_EQ(AN_ext[2], 600u);

    // Released at once: the port's descriptor goes with the terminal's.
    const size_t open = OpenDescriptors();
    UnplugAt(t0 + 520ms);
    EXPECT_EQ(OpenDescriptors(), open - 2);
    EXPECT_EQ(keeper.DevicePath(), link);
    for (int k = 0; k < 32; ++k) EXPECT_EQ(AN_ext[k], 0u) << k;
}

TEST_F(GlovePortTest, TheSamePathIsTriedAgainEvery500msUntilTheDeviceIsBack) {
    UnplugAt(t0);
    // Nothing at the path at the first try, 500 ms on: the next one is 500 ms later.
    EXPECT_EQ(keeper.Read(port, t0 + 490ms), 0);
    EXPECT_EQ(keeper.Read(port, t0 + 500ms), 0);
    EXPECT_EQ(port, nullptr);
    glove.Plug();
    // Back at 600 ms, but not looked for before 1000 ms.
    for (auto t = 600ms; t < 1000ms; t += 10ms) {
        keeper.Read(port, t0 + t);
        ASSERT_EQ(port, nullptr) << "tried at " << t.count() << " ms";
    }
    EXPECT_EQ(keeper.Read(port, t0 + 1000ms), 0);
    ASSERT_NE(port, nullptr);
    EXPECT_FALSE(keeper.Searching());

    // Opened as "&Connect" opens: held exclusively, raw, 115200 baud, 8N1.
    EXPECT_EQ(platform::OpenSerialPort(link), nullptr);
    termios t{};
    ASSERT_EQ(tcgetattr(glove.Pty().Master(), &t), 0);
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B115200));
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | ICRNL | ISTRIP), 0u);
    // And its values come with no other step.
    glove.Pty().Send(Concat({Frame(3, 610), Frame(16, 700)}));
    EXPECT_EQ(keeper.Read(port, t0 + 1010ms), 12);
    EXPECT_EQ(AN_ext[2], 610u);
    EXPECT_EQ(AN_ext[15], 700u);
}

TEST_F(GlovePortTest, APortPutInPlaceByConnectEndsTheSearch) {
    UnplugAt(t0);
    TestPty com2;
    port = OpenTactilink(com2.Path().c_str());
    ASSERT_NE(port, nullptr);
    keeper.Read(port, t0 + 10ms);
    EXPECT_FALSE(keeper.Searching());
    // The first glove comes back: nobody takes it any more.
    glove.Plug();
    for (auto t = 20ms; t <= 1500ms; t += 10ms) keeper.Read(port, t0 + t);
    platform::SerialPort* first = platform::OpenSerialPort(link);
    EXPECT_NE(first, nullptr);
    platform::CloseSerialPort(first);
    // The port read is the one put in place.
    com2.Send(Frame(4, 321));
    EXPECT_EQ(keeper.Read(port, t0 + 1510ms), 6);
    EXPECT_EQ(AN_ext[3], 321u);
}

TEST_F(GlovePortTest, NoDescriptorIsLeftOver100UnplugsAndReplugs) {
    // One cycle first, so that anything opened once for good (a library's own) is counted.
    UnplugAt(t0);
    glove.Plug();
    keeper.Read(port, t0 + 500ms);
    ASSERT_NE(port, nullptr);
    glove.Unplug();
    auto now = t0 + 510ms;
    keeper.Read(port, now);
    const size_t before = OpenDescriptors();
    ASSERT_GT(before, 0u);

    for (int cycle = 0; cycle < 100; ++cycle) {
        // A try that finds nothing, then the device back for the next one.
        now += 500ms;
        keeper.Read(port, now);
        ASSERT_EQ(port, nullptr) << cycle;
        glove.Plug();
        now += 500ms;
        keeper.Read(port, now);
        ASSERT_NE(port, nullptr) << cycle;
        const uint32_t value = 100 + static_cast<uint32_t>(cycle);
        glove.Pty().Send(Frame(3, value));
        now += 10ms;
        ASSERT_EQ(keeper.Read(port, now), 6) << cycle;
        ASSERT_EQ(AN_ext[2], value) << cycle;
        glove.Unplug();
        now += 10ms;
        keeper.Read(port, now);
        ASSERT_EQ(port, nullptr) << cycle;
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(GlovePortReplug, EveryFrameOfTheDeviceThatComesBackIsRead) {
    TempDir dir;
    const std::string link = dir.File("usb-glove"), log = dir.File("log");
    Glovesim sim({"--link", link, "--log", log, "--unplug", "0.6", "--replug", "0.8"});
    void* port = OpenTactilink(link.c_str());
    ASSERT_NE(port, nullptr);
    CGlovePort keeper;
    // The acquisition tick's reads, every 10 ms, until the device that came back has
    // delivered a few thousand bytes.
    std::vector<ReadRecord> back;
    bool wasGone = false;
    int64_t reopenedUs = 0;
    const int64_t deadline = MonotonicMicros() + 30000000;
    while (MonotonicMicros() < deadline && BytesRead(back) < 3000) {
        ReadRecord r;
        r.startUs = MonotonicMicros();
        const bool open = port != nullptr;
        r.count = keeper.Read(port, Clock::now());
        r.tUs = MonotonicMicros();
        for (int k = 0; k < 32; ++k) r.an[k] = AN[k], r.anExt[k] = AN_ext[k];
        wasGone = wasGone || port == nullptr;
        const bool reopened = wasGone && !open && port != nullptr;
        if (reopened) reopenedUs = r.tUs;
        // The read that opens the device again reads it too: its bytes are the start of
        // the new terminal's stream.
        if (wasGone && (open || reopened)) back.push_back(r);
        usleep(10000);
    }
    ClosePort(port);
    EXPECT_EQ(sim.Stop(), 0);
    ASSERT_GT(reopenedUs, 0) << "never opened again";

    const auto terminals = SplitByTerminal(ReadLog(log));
    ASSERT_EQ(terminals.size(), 2u);
    // Every read of the new terminal shows exactly what its frames carry: none lost,
    // no value made of the old device's bytes.
    const Delivery d = CheckReads(terminals[1], back, Slots{});
    EXPECT_TRUE(d.mismatches.empty()) << FirstMismatches(d.mismatches);
    EXPECT_GT(d.publishable, 300u);
    int64_t replugUs = 0;
    for (const LogEntry& e : terminals[1])
        if (e.kind == "replug") replugUs = e.tUs;
    ASSERT_GT(replugUs, 0);
    std::printf("opened again %.0f ms after the device appeared\n",
                (reopenedUs - replugUs) / 1000.0);
}

}  // namespace
