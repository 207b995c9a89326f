// The acquisition and statistics ticks of the main window against a pseudo-terminal fed
// with known frames.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "GlovePty.h"
#include "MainWindowFixture.h"
#include "Resources.h"
#include "SerialPort.h"
#include "Tactilink.h"

using uitest::Frames;

namespace {

class CycleTest : public uitest::FedMainWindowTest {
protected:
    // Display channels count from 1 and their control ids are consecutive, so channel 1 is
    // IDC_CHANNEL_FIRST itself.
    std::string Box(int channel) { return Text(IDC_CHANNEL_FIRST + channel - 1); }
};

TEST_F(CycleTest, ATickShowsEachFreshValueInItsChannelBox) {
    Run([&] {
        // Wire channel: 3 -> display 1, 16 -> 24, 11 -> 7, 27 -> 18, 32 -> 23; 17 is not shown.
        const auto bytes =
            Frames({{3, 600}, {16, 321}, {17, 999}, {11, 555}, {27, 700}, {32, 1000}});
        // Feed returns once the bytes are queued at the program's end, so the single tick below
        // can read all six frames.
        ASSERT_TRUE(Feed(bytes));
        dlg.SendTimer(kAcquisitionTimer);
        const std::map<int, std::string> shown = {
            {1, "600"}, {24, "321"}, {7, "555"}, {18, "700"}, {23, "1000"}};
        for (int channel = 1; channel <= 24; ++channel) {
            const auto it = shown.find(channel);
            const std::string expected = it == shown.end() ? "" : it->second;
            EXPECT_EQ(dlg.m_channelText[channel - 1], expected) << channel;
            EXPECT_EQ(Box(channel), expected) << channel;  // copied into the boxes at the end
        }
        // The frame of wire channel 17 is shown nowhere, yet its bytes count.
        EXPECT_EQ(dlg.m_byteCount, uint32_t(bytes.size()));
        EXPECT_EQ(dlg.m_tickCount, 1);
        // Six frames read in one tick make one refresh.
        EXPECT_EQ(dlg.m_refreshCount, 1u);
    });
}

TEST_F(CycleTest, ASlotOfZeroLeavesItsTextAndTheRefreshCountsTicksNotFrames) {
    Run([&] {
        ASSERT_TRUE(Feed(Frames({{3, 600}, {4, 601}})));
        dlg.SendTimer(kAcquisitionTimer);
        // Nothing arrives: every slot reads 0 and every box keeps its value.
        dlg.SendTimer(kAcquisitionTimer);
        EXPECT_EQ(Box(1), "600");
        EXPECT_EQ(Box(2), "601");
        // The second tick read nothing, so it raised the tick count to 2 but left the refresh
        // count at 1.
        EXPECT_EQ(dlg.m_refreshCount, 1u);
        EXPECT_EQ(dlg.m_tickCount, 2);
        // Two frames of channel 1 in one read count once; the later value wins.
        ASSERT_TRUE(Feed(Frames({{3, 610}, {3, 620}})));
        dlg.SendTimer(kAcquisitionTimer);
        EXPECT_EQ(Box(1), "620");
        EXPECT_EQ(Box(2), "601");
        EXPECT_EQ(dlg.m_refreshCount, 2u);
        EXPECT_EQ(dlg.m_tickCount, 3);
        // A value typed into a box is overwritten by the next tick.
        qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_CHANNEL_FIRST + 2).widget())->setText("abc");
        qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_CHANNEL_FIRST).widget())->setText("abc");
        dlg.SendTimer(kAcquisitionTimer);
        // The boxes are rewritten from the stored texts even though no frame came: channel 3 never
        // had a value and goes blank, channel 1 returns to 620.
        EXPECT_EQ(Box(3), "");
        EXPECT_EQ(Box(1), "620");
    });
}

TEST_F(CycleTest, DisplayChannel24ShowsSlot15NotSlot16) {
    Run([&] {
        ASSERT_TRUE(Feed(Frames({{17, 777}})));  // slot 16
        dlg.SendTimer(kAcquisitionTimer);
        // Slots are numbered from 0 and wire channels from 1, so wire channel 17 fills slot 16,
        // which reaches no box.
        EXPECT_EQ(Box(24), "");
        ASSERT_TRUE(Feed(Frames({{16, 778}})));  // slot 15
        dlg.SendTimer(kAcquisitionTimer);
        EXPECT_EQ(Box(24), "778");
        for (int channel = 1; channel < 24; ++channel) EXPECT_EQ(Box(channel), "") << channel;
    });
}

TEST_F(CycleTest, TheStatisticsTickShowsTheLastSecondAndStartsAgain) {
    Run([&] {
        const auto bytes = Frames({{3, 600}, {5, 900}});
        ASSERT_TRUE(Feed(bytes));
        dlg.SendTimer(kAcquisitionTimer);
        dlg.SendTimer(kAcquisitionTimer);
        ASSERT_TRUE(Feed(Frames({{3, 605}})));
        dlg.SendTimer(kAcquisitionTimer);
        EXPECT_EQ(Text(IDC_RATE), "Not Connected");  // until the first statistics tick
        dlg.SendTimer(kStatisticsTimer);
        // Three acquisition ticks ran since the start, and two of them, the first and the third,
        // brought data: hence 3 here and 2 Hz below.
        EXPECT_EQ(Text(IDC_FPS), "3");
        // The 6 is the length of the single frame fed last. With two frames of 6 bytes before it,
        // the rate is (12 + 6) * 8 = 144 bps.
        EXPECT_EQ(Text(IDC_RATE), std::to_string((bytes.size() + 6) * 8) + " bps");
        EXPECT_EQ(Text(IDC_REFRESH), "Freq de rafraîchissement : 2 Hz");
        // The counters restart at 0 with each statistics tick, so the next one reports only what
        // happened in between.
        EXPECT_EQ(dlg.m_tickCount, 0);
        EXPECT_EQ(dlg.m_byteCount, 0u);
        EXPECT_EQ(dlg.m_refreshCount, 0u);
        // A second with nothing read.
        dlg.SendTimer(kAcquisitionTimer);
        dlg.SendTimer(kStatisticsTimer);
        EXPECT_EQ(Text(IDC_FPS), "1");
        EXPECT_EQ(Text(IDC_RATE), "0 bps");
        EXPECT_EQ(Text(IDC_REFRESH), "Freq de rafraîchissement : 0 Hz");
        // Statistics do not touch the channel texts: the value from before both statistics ticks
        // is still shown.
        EXPECT_EQ(Box(1), "605");
    });
}

TEST_F(CycleTest, AnotherTimerIdOnlyCopiesTheMembersIntoTheControls) {
    Run([&] {
        ASSERT_TRUE(Feed(Frames({{3, 600}})));
        // Index 5 is display channel 6. The texts are set directly in the members, so they can
        // reach the controls only through the copy that ends the timer handler.
        dlg.m_channelText[5] = "42";
        dlg.m_fpsText = "7";
        dlg.SendTimer(9);
        EXPECT_EQ(Box(6), "42");
        EXPECT_EQ(Text(IDC_FPS), "7");
        EXPECT_EQ(Box(1), "");  // the port was not read
        EXPECT_EQ(dlg.m_tickCount, 0);
        EXPECT_EQ(dlg.m_byteCount, 0u);
    });
}

TEST_F(CycleTest, TheTimersDriveTheTicksWhileTheWindowRuns) {
    Run([&] {
        ASSERT_TRUE(dlg.SetTimer(kAcquisitionTimer, kAcquisitionPeriodMs));
        ASSERT_TRUE(Feed(Frames({{3, 640}, {16, 641}})));
        // No tick is sent by hand here: WaitFor processes events, which lets the real timer fire.
        // How many ticks that takes depends on timing, so the count is only checked to be above 0.
        EXPECT_TRUE(uitest::WaitFor([&] { return Box(1) == "640" && Box(24) == "641"; }));
        EXPECT_GT(dlg.m_tickCount, 0);
    });
}

}  // namespace
