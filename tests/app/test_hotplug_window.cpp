// The main window through an unplug of the glove named by a link (its stable name): the
// cycle goes on as for a silent glove, the values come back by themselves once the device
// is back, and "&Connect" works meanwhile as before. And the start-up report of a
// configuration file that cannot be used.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "GlovePort.h"
#include "GlovePty.h"
#include "MainWindowFixture.h"
#include "Message.h"
#include "Resources.h"

using uitest::Frames;

namespace {

std::vector<std::string> g_messages;
void RecordMessage(const std::string& text, const std::string&) {
    g_messages.push_back(text);
}

class HotplugWindowTest : public uitest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        link = uitest::TempDir() + "/usb-glove";
        Plug();
        setenv("TACTILINK_COM1", link.c_str(), 1);
        g_messages.clear();
        platform::SetMessageBoxHandler(&RecordMessage);
    }
    void TearDown() override {
        platform::SetMessageBoxHandler(nullptr);
        unsetenv("TACTILINK_COM1");
        MainWindowTest::TearDown();
    }
    // A new device at the link, as udev points the stable name at a replugged adapter.
    void Plug() {
        glove = std::make_unique<uitest::GlovePty>();
        ASSERT_TRUE(glove->IsOpen());
        std::filesystem::remove(link);
        std::filesystem::create_symlink(glove->DevicePath(), link);
    }
    // The device vanishes and its name with it, as udev removes a stable name: a link
    // left behind would name whatever terminal takes the number next (another test's).
    void Unplug() {
        glove.reset();
        std::filesystem::remove(link);
    }
    void Connect() {
        uitest::WhenModal("Choix du port", [](QWidget* w) { uitest::ClickButton(w, "Connect"); });
        dlg.SendCommand(ID_GLOVE_CONNECT);
    }
    std::string Box(int channel) { return Text(IDC_CHANNEL_FIRST + channel - 1); }
    // Waits for the next statistics tick and returns the rate it shows.
    std::string NextRate() {
        dlg.m_rateText.clear();
        uitest::WaitFor([&] { return !dlg.m_rateText.empty(); }, 2500);
        return dlg.m_rateText;
    }
    std::string link;
    std::unique_ptr<uitest::GlovePty> glove;
};

TEST_F(HotplugWindowTest, AnUnpluggedGloveIsSilentUntilItIsBackThenItsValuesShow) {
    Run([&] {
        Connect();
        ASSERT_NE(g_port, nullptr);
        ASSERT_TRUE(glove->Send(Frames({{3, 600}, {16, 700}})));
        ASSERT_TRUE(uitest::WaitFor([&] { return Box(1) == "600" && Box(24) == "700"; }));

        Unplug();
        ASSERT_TRUE(uitest::WaitFor([&] { return g_port == nullptr; }));
        NextRate();  // the second the glove went in may still count its last bytes
        EXPECT_EQ(NextRate(), "0 bps");
        EXPECT_GT(std::atoi(dlg.m_fpsText.c_str()), 10);  // the ticks went on
        EXPECT_TRUE(dlg.HasTimer(kAcquisitionTimer) && dlg.HasTimer(kStatisticsTimer));
        EXPECT_EQ(Box(1), "600");
        EXPECT_EQ(Box(24), "700");

        Plug();
        // Looked for every 500 ms: back well within a second, with no operator action.
        ASSERT_TRUE(uitest::WaitFor([&] { return g_port != nullptr; }, 1500));
        ASSERT_TRUE(glove->Send(Frames({{3, 650}, {16, 710}})));
        EXPECT_TRUE(uitest::WaitFor([&] { return Box(1) == "650" && Box(24) == "710"; }));
        EXPECT_NE(NextRate(), "0 bps");
        EXPECT_TRUE(g_messages.empty()) << g_messages.front();
    });
}

TEST_F(HotplugWindowTest, ConnectWhileTheGloveIsAwayAndOnceItIsBack) {
    Run([&] {
        Connect();
        ASSERT_NE(g_port, nullptr);
        Unplug();
        ASSERT_TRUE(uitest::WaitFor([&] { return g_port == nullptr; }));
        // Away: the open fails as it always did, and the search goes on.
        Connect();
        EXPECT_EQ(g_messages, std::vector<std::string>{"Impossible d'ouvrir COM1"});
        EXPECT_EQ(g_port, nullptr);
        EXPECT_TRUE(dlg.m_glovePort.Searching());
        Plug();
        ASSERT_TRUE(uitest::WaitFor([&] { return g_port != nullptr; }, 1500));
        // Back and held again: COM1 is taken, the connection stays as it is.
        void* held = g_port;
        g_messages.clear();
        Connect();
        EXPECT_EQ(g_messages, std::vector<std::string>{"Impossible d'ouvrir COM1"});
        EXPECT_EQ(g_port, held);
        ASSERT_TRUE(glove->Send(Frames({{3, 640}})));
        EXPECT_TRUE(uitest::WaitFor([&] { return Box(1) == "640"; }));
    });
}

TEST_F(HotplugWindowTest, ARecordingStoresNothingWhileTheGloveIsAway) {
    Run([&] {
        Connect();
        ASSERT_NE(g_port, nullptr);
        dlg.SendCommand(IDC_GO);
        ASSERT_TRUE(glove->Send(Frames({{3, 500}, {3, 501}})));
        ASSERT_TRUE(uitest::WaitFor([&] { return dlg.m_sampleCount >= 1; }));
        Unplug();
        ASSERT_TRUE(uitest::WaitFor([&] { return g_port == nullptr; }));
        const int32_t stored = dlg.m_sampleCount;
        uitest::Pump(300);
        EXPECT_EQ(dlg.m_sampleCount, stored);
        EXPECT_EQ(dlg.m_recording, 1);
        Plug();
        ASSERT_TRUE(uitest::WaitFor([&] { return g_port != nullptr; }, 1500));
        ASSERT_TRUE(glove->Send(Frames({{3, 520}})));
        ASSERT_TRUE(uitest::WaitFor([&] { return dlg.m_sampleCount == stored + 1; }));
        EXPECT_EQ(dlg.m_samples[stored], 520);
    });
}

class StartupReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = uitest::TempDir();
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        g_messages.clear();
        platform::SetMessageBoxHandler(&RecordMessage);
    }
    void TearDown() override {
        platform::SetMessageBoxHandler(nullptr);
        // Back to this run's own folder: unset, the next tests would read the user's.
        setenv("XDG_CONFIG_HOME", uitest::ConfigDir().c_str(), 1);
    }
    void Write(const std::string& text) {
        std::filesystem::create_directories(folder + "/chirolab");
        std::ofstream(folder + "/chirolab/chirolab.conf") << text;
    }
    std::string folder;
};

TEST_F(StartupReportTest, OnlyAFileThatCannotBeUsedIsReportedNamingItsLine) {
    ReportPortConfiguration();  // no folder
    Write("; glove\n[ports]\nCOM1=/dev/serial/by-id/usb-glove\n[osc]\nhost=x\n");
    ReportPortConfiguration();
    EXPECT_TRUE(g_messages.empty());

    Write("[ports]\nCOM1 /dev/ttyUSB0\n");
    ReportPortConfiguration();
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "Le fichier de configuration « " + folder +
                                 "/chirolab/chirolab.conf » est mal formé à la ligne 2 : ligne "
                                 "qui n'est ni vide, ni un commentaire, ni une [section], ni une "
                                 "clé=valeur. Les réglages par défaut sont utilisés.");
}

}  // namespace
