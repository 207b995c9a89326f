// libTactilink.so on real pseudo-terminals: opening, line settings, exclusivity,
// name resolution, failures, and reads through the port.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FrameBytes.h"
#include "SerialPort.h"
#include "Tactilink.h"
#include "support/LinkRun.h"
#include "support/TestPty.h"

using namespace linktest;

namespace {

struct PortCloser {
    void operator()(void* p) const {
        platform::CloseSerialPort(static_cast<platform::SerialPort*>(p));
    }
};
using Port = std::unique_ptr<void, PortCloser>;

Port Open(const std::string& name) {
    return Port(OpenTactilink(name.c_str()));
}

// Opens `name` while capturing standard error; returns what was written there.
std::string FailedOpenMessage(const std::string& name) {
    ::testing::internal::CaptureStderr();
    Port port = Open(name);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(port, nullptr) << name;
    return err;
}

TEST(LinkPort, OpenSetsARaw115200EightNoneOneLine) {
    TestPty pty;
    // Start from a cooked, slow, 7E2 line with flow control, as a port may be left.
    termios cooked{};
    ASSERT_EQ(tcgetattr(pty.Master(), &cooked), 0);
    cooked.c_iflag |= ICRNL | INLCR | IXON | ISTRIP | INPCK | PARMRK;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
    cooked.c_cflag = (cooked.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB | CSTOPB;
    cfsetispeed(&cooked, B9600);
    cfsetospeed(&cooked, B9600);
    ASSERT_EQ(tcsetattr(pty.Master(), TCSANOW, &cooked), 0);

    Port port = Open(pty.Path());
    ASSERT_NE(port, nullptr);
    termios t{};
    // On a pseudo-terminal the master side reports the line settings of the port.
    ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK | PARMRK | BRKINT), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);

    // Every byte value arrives as it was sent: no translation, no flow control,
    // no signal characters, no line editing.
    std::vector<uint8_t> all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
    ASSERT_EQ(pty.Send(all), all.size());
    auto* serial = static_cast<platform::SerialPort*>(port.get());
    EXPECT_EQ(platform::SerialQueuedBytes(serial), 256);
    std::vector<uint8_t> got(300);
    ASSERT_EQ(platform::ReadSerial(serial, got.data(), got.size()), 256);
    got.resize(256);
    EXPECT_EQ(got, all);
    // Nothing queued: the read returns at once with nothing.
    EXPECT_EQ(platform::ReadSerial(serial, got.data(), got.size()), 0);
}

TEST(LinkPort, SecondOpenOfTheSameDeviceFails) {
    TestPty pty;
    TempDir dir;
    const std::string link = dir.File("glove");
    ASSERT_EQ(symlink(pty.Path().c_str(), link.c_str()), 0);
    Port first = Open(pty.Path());
    ASSERT_NE(first, nullptr);

    for (const std::string& name : {pty.Path(), link}) {
        EXPECT_EQ(FailedOpenMessage(name), "Erreur: Impossible d'ouvrir " + name + "\n");
    }
    // From another process as well (root included: the lock holds for it).
    const pid_t child = fork();
    if (child == 0) _exit(platform::OpenSerialPort(pty.Path()) == nullptr ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could open it";

    // Once closed, the device opens again.
    first.reset();
    EXPECT_NE(Open(link), nullptr);
}

struct NameCase {
    const char* name;
    const char* com1;  // TACTILINK_COM1, null for unset
    const char* com2;
    const char* expected;
};

TEST(LinkPort, PortNamesResolveToDevices) {
    // An empty configuration folder: no user's file decides.
    TempDir config;
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    const NameCase cases[] = {
        {"COM1", nullptr, nullptr, "/dev/ttyS0"},
        {"COM2", nullptr, nullptr, "/dev/ttyS1"},
        {"COM1", "/dev/ttyUSB0", nullptr, "/dev/ttyUSB0"},
        {"COM2", "/dev/ttyUSB0", "/dev/ttyACM1", "/dev/ttyACM1"},
        {"COM1", "", nullptr, "/dev/ttyS0"},
        {"COM1", nullptr, "/dev/ttyUSB3", "/dev/ttyS0"},
        {"/dev/pts/7", "/dev/ttyUSB0", nullptr, "/dev/pts/7"},
        {"COM3", "/dev/ttyUSB0", "/dev/ttyUSB1", "COM3"},
        {"com1", "/dev/ttyUSB0", nullptr, "com1"},
        {"", nullptr, nullptr, ""},
    };
    for (const NameCase& c : cases) {
        c.com1 ? setenv("TACTILINK_COM1", c.com1, 1) : unsetenv("TACTILINK_COM1");
        c.com2 ? setenv("TACTILINK_COM2", c.com2, 1) : unsetenv("TACTILINK_COM2");
        EXPECT_EQ(platform::ResolvePortName(c.name), c.expected) << c.name;
    }
    unsetenv("TACTILINK_COM1");
    unsetenv("TACTILINK_COM2");
    unsetenv("XDG_CONFIG_HOME");
}

TEST(LinkPort, ComNamesOpenTheDeviceTheEnvironmentNames) {
    TestPty one, two;
    setenv("TACTILINK_COM1", one.Path().c_str(), 1);
    setenv("TACTILINK_COM2", two.Path().c_str(), 1);
    Port com1 = Open("COM1");
    Port com2 = Open("COM2");
    unsetenv("TACTILINK_COM1");
    unsetenv("TACTILINK_COM2");
    ASSERT_NE(com1, nullptr);
    ASSERT_NE(com2, nullptr);
    // Each is held: the device named by the environment is the one that was opened.
    EXPECT_EQ(platform::OpenSerialPort(one.Path()), nullptr);
    EXPECT_EQ(platform::OpenSerialPort(two.Path()), nullptr);
}

TEST(LinkPort, NamesThatAreNotOpenablePortsFailWithTheMessage) {
    TempDir dir;
    const std::string file = dir.File("not-a-port");
    std::ofstream(file) << "data";
    const std::vector<std::string> names = {dir.File("absent"), "COM3", "pts/0", file,
                                            dir.Path(),         ""};
    for (const std::string& name : names) {
        EXPECT_EQ(FailedOpenMessage(name), "Erreur: Impossible d'ouvrir " + name + "\n");
    }
}

TEST(LinkPort, NullHandleReadsNothingAndClearsEverySlot) {
    TestPty pty;
    Port port = Open(pty.Path());
    ASSERT_NE(port, nullptr);
    pty.Send(Concat({Frame(3, 600), Frame(9, 2000)}));
    ASSERT_EQ(ReadTactilink(port.get()), 12);
    ASSERT_EQ(AN_ext[2], 600u);
    ASSERT_EQ(AN[8], 2000u);
    // A published value of 2000 is never taken; give slot 8 one to lose as well.
    pty.Send(Frame(9, 5));
    ASSERT_EQ(ReadTactilink(port.get()), 6);
    ASSERT_EQ(AN_ext[8], 5u);

    EXPECT_EQ(ReadTactilink(nullptr), 0);
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(AN[k], 0u) << k;
        EXPECT_EQ(AN_ext[k], 0u) << k;
    }
}

TEST(LinkPort, HandleOfAVanishedDeviceReadsNothing) {
    auto pty = std::make_unique<TestPty>();
    Port port = Open(pty->Path());
    ASSERT_NE(port, nullptr);
    pty->Send(Frame(4, 321));
    ASSERT_EQ(ReadTactilink(port.get()), 6);
    ASSERT_EQ(AN_ext[3], 321u);
    pty->Send(Frame(4, 322));
    pty.reset();  // the device goes away with its last bytes
    EXPECT_EQ(ReadTactilink(port.get()), 0);
    for (int k = 0; k < 32; ++k) EXPECT_EQ(AN_ext[k], 0u) << k;
}

TEST(LinkPort, FrameCutBetweenReadsIsCompletedByTheNext) {
    TestPty pty;
    Port port = Open(pty.Path());
    ASSERT_NE(port, nullptr);
    const Bytes a = Frame(3, 600), b = Frame(3, 601), c = Frame(20, 77);
    pty.Send(Concat({a, Head(b, 3)}));
    EXPECT_EQ(ReadTactilink(port.get()), 9);
    EXPECT_EQ(AN_ext[2], 600u);  // the cut frame's partial value never shows
    pty.Send(Concat({Tail(b, 3), Head(c, 5)}));
    EXPECT_EQ(ReadTactilink(port.get()), 8);
    EXPECT_EQ(AN_ext[2], 601u);
    EXPECT_EQ(AN_ext[19], 0u);  // its terminator has not come yet
    pty.Send(Tail(c, 5));
    EXPECT_EQ(ReadTactilink(port.get()), 1);
    EXPECT_EQ(AN_ext[2], 0u);
    EXPECT_EQ(AN_ext[19], 77u);
}

TEST(LinkPort, OpeningStartsAFreshStream) {
    TestPty first, second;
    Port one = Open(first.Path());
    ASSERT_NE(one, nullptr);
    const Bytes frame = Frame(5, 400);
    first.Send(Head(frame, 4));
    ReadTactilink(one.get());
    // A failed open leaves the stream in progress alone...
    EXPECT_EQ(FailedOpenMessage(first.Path()),
              "Erreur: Impossible d'ouvrir " + first.Path() + "\n");
    first.Send(Tail(frame, 4));
    ReadTactilink(one.get());
    EXPECT_EQ(AN_ext[4], 400u);
    // ...a successful one forgets it: the rest of a frame begun on the old port
    // does not complete a frame on the new one.
    first.Send(Head(frame, 4));
    ReadTactilink(one.get());
    Port two = Open(second.Path());
    ASSERT_NE(two, nullptr);
    second.Send(Tail(frame, 4));
    EXPECT_EQ(ReadTactilink(two.get()), 2);
    EXPECT_EQ(AN_ext[4], 0u);
    EXPECT_EQ(AN[4], 0u);
}

TEST(LinkPort, ReadsStayWithinTheBufferAndLoseNothingQueued) {
    TestPty pty;
    Port port = Open(pty.Path());
    ASSERT_NE(port, nullptr);
    Bytes stream;
    uint32_t value = 1;
    while (stream.size() < 15000) {
        for (uint8_t ch = 3; ch <= 8; ++ch) stream = Concat({stream, Frame(ch, 100 + value % 900)});
        ++value;
    }
    const size_t sent = pty.Send(stream);
    ASSERT_GT(sent, 10000u);
    size_t total = 0;
    for (int i = 0; i < 100 && total < sent; ++i) {
        const int32_t got = ReadTactilink(port.get());
        ASSERT_GE(got, 0);
        ASSERT_LE(got, 10000);
        total += static_cast<size_t>(got);
        if (got == 0) usleep(5000);
    }
    EXPECT_EQ(total, sent);
    EXPECT_EQ(ReadTactilink(port.get()), 0);
}

}  // namespace
