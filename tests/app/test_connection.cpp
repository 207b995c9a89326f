// "&Connect": the port dialog as an operator uses it, the open, the timers, and the cases of
// connecting again while connected.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTest>
#include <cstdlib>

#include "GlovePty.h"
#include "MainWindowFixture.h"
#include "Message.h"
#include "Resources.h"
#include "SerialPort.h"

using uitest::Frames;

namespace {

// Just the text is kept; unlike in the calibration tests, the caption is dropped.
std::vector<std::string> g_messages;
void RecordMessage(const std::string& text, const std::string&) {
    g_messages.push_back(text);
}

class ConnectTest : public uitest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its two devices.
        ASSERT_TRUE(first.IsOpen() && second.IsOpen());
        // These variables decide which device COM1 and COM2 stand for. They outlive a test, but
        // are overwritten here each time, so a test that points one elsewhere doesn't affect the
        // next.
        setenv("TACTILINK_COM1", first.DevicePath().c_str(), 1);
        setenv("TACTILINK_COM2", second.DevicePath().c_str(), 1);
        g_messages.clear();
        platform::SetMessageBoxHandler(&RecordMessage);
    }
    void TearDown() override {
        platform::SetMessageBoxHandler(nullptr);
        MainWindowTest::TearDown();
    }
    // Runs "&Connect" choosing a port (0, 1) or cancelling (-1) the way an operator does.
    int portShown = -2;
    // The answer is registered before the command because SendCommand blocks while the dialog is
    // open. Port 0 clicks no radio button and relies on the dialog's preselection. portShown
    // records that preselection: -1 if neither is checked, and still -2 if the dialog didn't
    // appear.
    void Connect(int port) {
        uitest::WhenModal("Choix du port", [this, port](QWidget* w) {
            auto* com1 = w->findChild<QRadioButton*>("ctl_1002");
            auto* com2 = w->findChild<QRadioButton*>("ctl_1003");
            portShown = com1->isChecked() ? 0 : com2->isChecked() ? 1 : -1;
            // A radio button reacts on its indicator and label, not across its full width, so the
            // click goes near the left edge instead of the default centre.
            if (port == 1) QTest::mouseClick(com2, Qt::LeftButton, {}, QPoint(4, 4));
            uitest::ClickButton(w, port < 0 ? "Annuler" : "Connect");
        });
        dlg.SendCommand(ID_GLOVE_CONNECT);
    }
    bool Timers() { return dlg.HasTimer(kAcquisitionTimer) && dlg.HasTimer(kStatisticsTimer); }
    // Channels count from 1: channel 1 is the first control, channel 24 the one 23 further on.
    std::string Box(int channel) { return Text(IDC_CHANNEL_FIRST + channel - 1); }
    uitest::GlovePty first, second;
};

TEST_F(ConnectTest, TheDialogOpensOnCom1AndCancelChangesNothing) {
    Run([&] {
        Connect(-1);
        EXPECT_EQ(portShown, 0);
        EXPECT_EQ(g_port, nullptr);
        EXPECT_FALSE(dlg.HasTimer(kAcquisitionTimer));
        EXPECT_FALSE(dlg.HasTimer(kStatisticsTimer));
        EXPECT_EQ(dlg.m_connected, 0);
        EXPECT_TRUE(g_messages.empty());
    });
}

TEST_F(ConnectTest, ASuccessfulOpenStartsBothTimersAndTheValuesFlow) {
    Run([&] {
        Connect(0);
        ASSERT_NE(g_port, nullptr);
        EXPECT_TRUE(Timers());
        EXPECT_EQ(dlg.m_connected, 1);
        // The number in a frame is not the box number: 3 shows up in box 1 here, and 16 in box 24
        // in a later test.
        ASSERT_TRUE(first.Send(Frames({{3, 600}})));
        EXPECT_TRUE(uitest::WaitFor([&] { return Box(1) == "600"; }));
        EXPECT_TRUE(uitest::WaitFor([&] { return Text(IDC_RATE) != "Not Connected"; }, 2500));
        EXPECT_NE(Text(IDC_FPS), "");
    });
}

TEST_F(ConnectTest, AFailedFirstOpenShowsItsMessageAndStartsNothing) {
    // Must come after SetUp, which sets the working path, and before Connect, which opens the
    // port.
    setenv("TACTILINK_COM2", "/nonexistent/ttyGlove", 1);
    Run([&] {
        Connect(1);
        EXPECT_EQ(g_messages, std::vector<std::string>{"Impossible d'ouvrir COM2"});
        EXPECT_EQ(g_port, nullptr);
        EXPECT_FALSE(dlg.HasTimer(kAcquisitionTimer));
        EXPECT_EQ(dlg.m_connected, 0);
        EXPECT_EQ(Text(IDC_RATE), "Not Connected");
    });
}

TEST_F(ConnectTest, ChoosingThePortAlreadyOpenKeepsTheWorkingConnection) {
    Run([&] {
        Connect(0);
        // Kept as an address to compare, to show that the failed second open left the very same
        // port in place.
        void* working = g_port;
        ASSERT_NE(working, nullptr);
        Connect(0);  // held exclusively: the open fails
        EXPECT_EQ(g_messages, std::vector<std::string>{"Impossible d'ouvrir COM1"});
        EXPECT_EQ(g_port, working);
        EXPECT_TRUE(Timers());
        EXPECT_EQ(dlg.m_connected, 1);
        // An unchanged pointer and running timers don't prove that data still arrives, so a new
        // value is sent through.
        ASSERT_TRUE(first.Send(Frames({{3, 650}})));
        EXPECT_TRUE(uitest::WaitFor([&] { return Box(1) == "650"; }));
    });
}

TEST_F(ConnectTest, ChoosingTheOtherPortReadsItAndFreesTheFirst) {
    Run([&] {
        Connect(0);
        void* old = g_port;
        ASSERT_NE(old, nullptr);
        Connect(1);
        EXPECT_TRUE(g_messages.empty());
        ASSERT_NE(g_port, nullptr);
        EXPECT_NE(g_port, old);
        EXPECT_TRUE(Timers());
        ASSERT_TRUE(second.Send(Frames({{16, 700}})));
        EXPECT_TRUE(uitest::WaitFor([&] { return Box(24) == "700"; }));
        // The first device is free again for anyone.
        platform::SerialPort* again = platform::OpenSerialPort(first.DevicePath());
        // An open port is held exclusively, so opening it here succeeds only if the dialog has
        // released it.
        EXPECT_NE(again, nullptr);
        platform::CloseSerialPort(again);
    });
}

TEST_F(ConnectTest, CancellingWhileConnectedLeavesTheConnection) {
    Run([&] {
        Connect(0);
        void* working = g_port;
        Connect(-1);
        EXPECT_EQ(g_port, working);
        EXPECT_TRUE(Timers());
        ASSERT_TRUE(first.Send(Frames({{3, 660}})));
        EXPECT_TRUE(uitest::WaitFor([&] { return Box(1) == "660"; }));
    });
}

TEST_F(ConnectTest, QuitStopsTheTimersAndClosesThePort) {
    const int result = Run([&] {
        Connect(0);
        ASSERT_NE(g_port, nullptr);
        dlg.SendCommand(ID_QUIT);
        // Checked right after the command, while the window object still exists, so the clean-up
        // is the quit command's own work and not that of the window's destruction.
        EXPECT_FALSE(dlg.HasTimer(kAcquisitionTimer));
        EXPECT_FALSE(dlg.HasTimer(kStatisticsTimer));
        EXPECT_EQ(g_port, nullptr);
    });
    EXPECT_EQ(result, ui::IDOK);
    // A null g_port shows just that the pointer was cleared; reopening the device shows that it
    // was really closed.
    platform::SerialPort* again = platform::OpenSerialPort(first.DevicePath());
    EXPECT_NE(again, nullptr);
    platform::CloseSerialPort(again);
}

}  // namespace
