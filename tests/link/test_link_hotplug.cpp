// A device that goes away under an open port: the port tells it from a silent one, and
// the link ends the stream it was decoding, so that the first bytes of the device that
// comes back never complete a frame of the one that went.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "FrameBytes.h"
#include "SerialPort.h"
#include "Tactilink.h"
#include "support/LinkRun.h"
#include "support/TestPty.h"

using namespace linktest;

namespace {

platform::SerialPort* Serial(const Port& port) {
    return static_cast<platform::SerialPort*>(port.get());
}

TEST(LinkHotplug, ASilentDeviceIsNotGoneAndOneWhoseOtherSideClosedIs) {
    auto pty = std::make_unique<TestPty>();
    Port port(OpenTactilink(pty->Path().c_str()));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(platform::SerialPortPath(Serial(port)), pty->Path());
    // Silent, then speaking, then silent again: never gone.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(platform::SerialDeviceGone(Serial(port)));
        EXPECT_EQ(ReadTactilink(port.get()), 0);
    }
    pty->Send(Frame(3, 600));
    EXPECT_FALSE(platform::SerialDeviceGone(Serial(port)));
    EXPECT_EQ(ReadTactilink(port.get()), 6);
    EXPECT_EQ(AN_ext[2], 600u);
    EXPECT_FALSE(platform::SerialDeviceGone(Serial(port)));

    pty->Send(Frame(3, 601));
    pty.reset();  // the device goes away, its last bytes with it
    EXPECT_TRUE(platform::SerialDeviceGone(Serial(port)));
    // Gone for good: reads read nothing and every slot shows no value.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ReadTactilink(port.get()), 0);
        for (int k = 0; k < 32; ++k) EXPECT_EQ(AN_ext[k], 0u) << k;
        EXPECT_TRUE(platform::SerialDeviceGone(Serial(port)));
    }
    EXPECT_EQ(platform::SerialQueuedBytes(Serial(port)), -1);
    EXPECT_FALSE(platform::SerialDeviceGone(nullptr));
    EXPECT_EQ(platform::SerialPortPath(nullptr), "");
}

TEST(LinkHotplug, ThePathKeptIsTheNameOpenedNotTheDeviceItLeadsTo) {
    TestPty pty;
    TempDir dir;
    const std::string link = dir.File("glove");
    ASSERT_EQ(symlink(pty.Path().c_str(), link.c_str()), 0);
    {
        Port port(OpenTactilink(link.c_str()));
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(platform::SerialPortPath(Serial(port)), link);
    }
    setenv("TACTILINK_COM1", link.c_str(), 1);
    Port com1(OpenTactilink("COM1"));
    unsetenv("TACTILINK_COM1");
    ASSERT_NE(com1, nullptr);
    EXPECT_EQ(platform::SerialPortPath(Serial(com1)), link);
}

TEST(LinkHotplug, AGoneDeviceEndsTheStreamSoTheNextDeviceNeverCompletesItsFrame) {
    TempDir dir;
    const std::string link = dir.File("glove");
    auto first = std::make_unique<TestPty>();
    ASSERT_EQ(symlink(first->Path().c_str(), link.c_str()), 0);
    Port port(OpenTactilink(link.c_str()));
    ASSERT_NE(port, nullptr);

    // The device goes in the middle of a frame: channel, ',' and its two value bytes came.
    const Bytes cut = Frame(5, 400);
    first->Send(Head(cut, 4));
    EXPECT_EQ(ReadTactilink(port.get()), 4);
    first.reset();
    EXPECT_EQ(ReadTactilink(port.get()), 0);
    port.reset();

    // The device comes back at the same name and is opened again as the program's port
    // layer does, without OpenTactilink. Its first bytes happen to be the end of a frame
    // with the right check byte for the old frame's start: they must not end it.
    TestPty second;
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink(second.Path().c_str(), link.c_str()), 0);
    Port again(platform::OpenSerialPort(link));
    ASSERT_NE(again, nullptr);
    second.Send(Concat({Tail(cut, 4), Frame(6, 500)}));
    EXPECT_EQ(ReadTactilink(again.get()), 8);
    EXPECT_EQ(AN_ext[5], 500u);
    EXPECT_EQ(AN[4], 0u);
    EXPECT_EQ(AN_ext[4], 0u);  // never 400
    // The new device's own frames of that slot come through whole.
    second.Send(Frame(5, 401));
    EXPECT_EQ(ReadTactilink(again.get()), 6);
    EXPECT_EQ(AN_ext[4], 401u);
}

}  // namespace
