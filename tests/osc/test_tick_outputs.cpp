// The main window feeding its outputs, on Qt's offscreen platform. The test program
// defines ReadTactilink, Hand and SetAxe itself (they bind before the libraries' own):
// each tick reads a scripted AN_ext and every hand-over to the viewer is recorded, so the
// outputs can be checked against the boxes, the connection line and SetAxe.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ChannelMap.h"
#include "ChirolabDlg.h"
#include "JointAngles.h"
#include "OscDecode.h"
#include "OscOutput.h"
#include "Resources.h"
#include "Tactilink.h"
#include "UdpReceiver.h"
#include "UiTestSupport.h"

using uitest::RunModal;

namespace {

// What the next read will deliver, in the slot order of AN_ext and not in the order of the display
// channels. Tick fills it through ChannelToSlot.
uint32_t g_nextRead[kSlotCount] = {};
// The byte count the next read reports. It is set apart from the values, so the two need not
// agree.
int32_t g_nextBytes = 0;
// One entry per SetAxe call since the last SetUp; its size tells how many hand-overs have happened
// so far.
std::vector<std::vector<float>> g_axeCalls;

}  // namespace

// C linkage gives it the name the window's code links to. It overwrites the whole of AN_ext, so a
// slot the script left at 0 carries nothing over from the read before.
extern "C" int32_t ReadTactilink(void*) {
    std::memcpy(AN_ext, g_nextRead, sizeof g_nextRead);
    return g_nextBytes;
}

// Copies the angles, since the caller's array may hold other values by the time the test compares
// them.
extern "C" void SetAxe(float* angles) {
    g_axeCalls.emplace_back(angles, angles + kJointCount);
}

extern "C" void Hand(void) {}

namespace {

// Keeps what it gets, and what the window showed at that moment.
class RecordingOutput : public TickOutput {
public:
    explicit RecordingOutput(CChirolabDlg& dlg) : dlg_(dlg) {}
    // Reads the boxes during the call, not after it. That is what shows whether the window had
    // updated them before it called its outputs.
    void Tick(const TickRecord& tick) override {
        ticks.push_back(tick);
        std::vector<std::string> shown;
        for (int n = 0; n < kDisplayChannelCount; ++n)
            shown.push_back(dlg_.GetDlgItem(IDC_CHANNEL_FIRST + n).GetWindowText());
        boxesAtTick.push_back(shown);
        // Counts the hand-overs made before this call, which later proves the order of SetAxe and
        // the outputs.
        handOversAtTick.push_back(g_axeCalls.size());
    }
    void Second(const SecondRecord& second) override {
        seconds.push_back(second);
        linesAtSecond.push_back({dlg_.GetDlgItem(IDC_RATE).GetWindowText(),
                                 dlg_.GetDlgItem(IDC_FPS).GetWindowText(),
                                 dlg_.GetDlgItem(IDC_REFRESH).GetWindowText()});
    }
    // The three tick vectors grow together: index k is the same tick in each, and
    // boxesAtTick[k][n] is the box of channel n + 1.
    std::vector<TickRecord> ticks;
    std::vector<std::vector<std::string>> boxesAtTick;
    std::vector<size_t> handOversAtTick;
    std::vector<SecondRecord> seconds;
    // Three texts per second, in the order rate, ticks, refreshes.
    std::vector<std::vector<std::string>> linesAtSecond;

private:
    // Not owned: the window must still exist whenever Tick or Second is called.
    CChirolabDlg& dlg_;
};

// One scripted read. A channel may be listed twice, and the later value then wins.
struct Read {
    std::vector<std::pair<int, uint32_t>> channelValues;  // display channel 1..24, value
};

// Joints on channels 1, 7 and 24 (the pivot), angleMax 90 (10 for the pivot), min 200,
// dynamic 600; a script that leaves channels without fresh values in some ticks.
class TickOutputs : public ::testing::Test {
protected:
    // The globals outlive each fixture, so they are cleared here. One test also calls this by hand
    // to get a second fresh window.
    void SetUp() override {
        std::memset(g_nextRead, 0, sizeof g_nextRead);
        g_nextBytes = 0;
        g_axeCalls.clear();
        dlg = std::make_unique<CChirolabDlg>();
    }
    void Calibrate() {
        for (auto [joint, channel] : {std::pair{0, 1}, {9, 7}, {kPivotIndex, 24}}) {
            dlg->m_calibration[joint].an = int8_t(channel);
            dlg->m_calibration[joint].angleMax = joint == kPivotIndex ? 10 : 90;
            dlg->m_calibration[joint].min = 200;
            dlg->m_calibration[joint].dynamic = 600;
        }
        // Matches the 1 that a test below passes to ComputeAngles; the two must change together.
        dlg->m_pivotEnabled = 1;
    }
    void Tick(const Read& read) {
        // Channels the read does not list stay 0, which the window takes as no fresh value: their
        // boxes keep what they showed.
        std::memset(g_nextRead, 0, sizeof g_nextRead);
        for (const auto& [channel, value] : read.channelValues)
            g_nextRead[ChannelToSlot(uint32_t(channel - 1))] = value;
        // Six bytes for each listed pair, repeated channels included: the fourth read lists three
        // pairs and reports 18 bytes, though it fills only two slots.
        g_nextBytes = int32_t(read.channelValues.size() * 6);
        // The read happens inside this call, so the values and the byte count must be in place
        // before it.
        dlg->AcquisitionTick();
    }
    const std::vector<Read> script = {
        {{{1, 500}, {7, 800}, {24, 200}, {12, 33}}}, {{{7, 950}}},          {{}},
        {{{1, 200}, {24, 800}, {1, 201}}},           {{{2, 1}, {24, 500}}},
    };
    std::unique_ptr<CChirolabDlg> dlg;
};

TEST_F(TickOutputs, EachTickGivesTheOutputsWhatTheBoxesShowOnceTheyShowIt) {
    RunModal(*dlg, [&] {
        RecordingOutput output(*dlg);
        dlg->AddOutput(output);
        for (const Read& read : script) Tick(read);
        // Guards the indexing below, one record per read.
        ASSERT_EQ(output.ticks.size(), script.size());
        for (size_t k = 0; k < script.size(); ++k) {
            for (int n = 0; n < kDisplayChannelCount; ++n) {
                const std::string& box = output.boxesAtTick[k][n];
                // An empty box must go with a 0 in the record. It is tested first because stoul
                // throws on an empty string.
                EXPECT_EQ(output.ticks[k].channels[n], box.empty() ? 0u : std::stoul(box))
                    << "tick " << k << " channel " << n + 1;
            }
        }
        // The fourth read lists channel 1 twice, 200 then 201; the later one stays, and the fifth
        // read brings nothing for it.
        EXPECT_EQ(output.ticks.back().channels[0], 201u);
        EXPECT_EQ(output.ticks.back().channels[11], 33u);  // kept from the first tick
        EXPECT_EQ(output.ticks.back().channels[4], 0u);    // never filled
        for (size_t k = 1; k < output.ticks.size(); ++k)
            EXPECT_GE(output.ticks[k].time, output.ticks[k - 1].time);
    });
}

// m_hand3D is left alone here, so the viewer gets nothing. The outputs must receive angles all the
// same, while m_angles, the viewer's array, stays at zero.
TEST_F(TickOutputs, TheAnglesAreComputedOnEveryTickWithTheViewerClosedAndItsArrayUntouched) {
    RunModal(*dlg, [&] {
        Calibrate();
        RecordingOutput output(*dlg);
        dlg->AddOutput(output);
        JointCalibration table[kJointCount];
        for (int i = 0; i < kJointCount; ++i) table[i] = dlg->m_calibration[i];
        // Declared outside the loop on purpose: a joint without a fresh value keeps its last
        // angle, so the expected array must carry over as well.
        float expected[kJointCount] = {};
        for (const Read& read : script) {
            Tick(read);
            // AN_ext still holds the read that the tick has just used, so the reference is
            // computed from the same input.
            ComputeAngles(table, AN_ext, 1, expected);
            // Compared bit for bit, since both sides should come from the same computation.
            EXPECT_EQ(std::memcmp(output.ticks.back().angles, expected, sizeof expected), 0);
        }
        // The feed's values of the first ticks, by the formula.
        EXPECT_FLOAT_EQ(output.ticks[0].angles[0], -45.0f);
        // (950 - 200) / 600 * 90 - 90 = 22.5. The value lies beyond min + dynamic = 800 and is not
        // cut off there.
        EXPECT_FLOAT_EQ(output.ticks[1].angles[9], 22.5f);
        EXPECT_FLOAT_EQ(output.ticks[0].angles[kPivotIndex], 10.0f);
        // The second read has nothing for channel 24. The pivot then goes to 0 instead of keeping
        // its 10.
        EXPECT_FLOAT_EQ(output.ticks[1].angles[kPivotIndex], 0.0f);
        EXPECT_TRUE(g_axeCalls.empty());
        for (float angle : dlg->m_angles) EXPECT_EQ(angle, 0.0f);
    });
}

TEST_F(TickOutputs, SetAxeGetsExactlyWhatItGetsWithoutOutputs) {
    std::vector<std::vector<float>> alone, withOutput;
    RecordingOutput* recorded = nullptr;
    // Lives outside the loop so that its records can still be read once the second run has ended.
    std::unique_ptr<RecordingOutput> output;
    for (const bool attach : {false, true}) {
        // Both runs start from a new window and an empty call list; otherwise the second would
        // inherit the channels kept from the first.
        SetUp();
        RunModal(*dlg, [&] {
            Calibrate();
            dlg->m_hand3D = 1;
            if (attach) {
                output = std::make_unique<RecordingOutput>(*dlg);
                recorded = output.get();
                dlg->AddOutput(*output);
            }
            for (const Read& read : script) Tick(read);
            // The second pass starts with channels and angles already filled, which the first pass
            // cannot show.
            for (const Read& read : script) Tick(read);
        });
        (attach ? withOutput : alone) = g_axeCalls;
    }
    ASSERT_EQ(alone.size(), 2 * script.size());
    EXPECT_EQ(withOutput, alone);
    // With the feed on from the start, both sides follow the same rules: the outputs get
    // the angles of the tick's hand-over, which came before them.
    ASSERT_EQ(recorded->ticks.size(), alone.size());
    for (size_t k = 0; k < alone.size(); ++k) {
        // At tick k the viewer has already been served k + 1 times, so SetAxe came first.
        EXPECT_EQ(recorded->handOversAtTick[k], k + 1) << k;
        EXPECT_EQ(std::memcmp(recorded->ticks[k].angles, alone[k].data(), sizeof(float) * 15), 0)
            << k;
    }
}

TEST_F(TickOutputs, EachSecondGivesTheFiguresOfTheConnectionLineOnceItShowsThem) {
    RunModal(*dlg, [&] {
        RecordingOutput output(*dlg);
        dlg->AddOutput(output);
        for (const Read& read : script) Tick(read);
        // Ends the second by hand, so the figures do not depend on real time.
        dlg->SendTimer(kStatisticsTimer);
        Tick(script[0]);
        dlg->SendTimer(kStatisticsTimer);
        // No tick since the last one: the three figures must fall to 0, which shows that they
        // restart each second.
        dlg->SendTimer(kStatisticsTimer);
        ASSERT_EQ(output.seconds.size(), 3u);
        // Pairs listed in the five reads times 6 bytes: 10 * 6 = 60 bytes, shown as 480 bps.
        const uint32_t bytes = (4 + 1 + 0 + 3 + 2) * 6;
        const struct {
            uint32_t bps;
            int32_t ticks;
            uint32_t refreshes;
        } expected[] = {{bytes * 8, 5, 2}, {4 * 6 * 8, 1, 1}, {0, 0, 0}};
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(output.seconds[k].bitsPerSecond, expected[k].bps) << k;
            EXPECT_EQ(output.seconds[k].ticks, expected[k].ticks) << k;
            EXPECT_EQ(output.seconds[k].refreshes, expected[k].refreshes) << k;
            EXPECT_EQ(output.linesAtSecond[k][0], std::to_string(expected[k].bps) + " bps");
            EXPECT_EQ(output.linesAtSecond[k][1], std::to_string(expected[k].ticks));
            EXPECT_EQ(
                output.linesAtSecond[k][2],
                "Freq de rafraîchissement : " + std::to_string(expected[k].refreshes) + " Hz");
        }
        // Another timer id feeds nothing.
        dlg->SendTimer(9);
        EXPECT_EQ(output.seconds.size(), 3u);
        EXPECT_EQ(output.ticks.size(), script.size() + 1);
    });
}

TEST_F(TickOutputs, TheOscOutputSendsEveryTickAndSecondOfTheWindow) {
    // The receiver is opened first, since its port goes into the destination.
    osctest::UdpReceiver receiver = osctest::UdpReceiver::OnHost("::1");
    ASSERT_TRUE(receiver.Ok());
    OscSettings settings;
    std::string error;
    ASSERT_TRUE(osc::ParseDestination("[::1]:" + std::to_string(receiver.Port()),
                                      settings.destination, error));
    auto output = OscOutput::Open(settings, error);
    ASSERT_TRUE(output) << error;
    RunModal(*dlg, [&] {
        Calibrate();
        dlg->AddOutput(*output);
        for (const Read& read : script) Tick(read);
        dlg->SendTimer(kStatisticsTimer);
    });
    std::vector<osctest::Packet> packets;
    // Five ticks and one second make six datagrams, and the checks below rely on their arriving in
    // the order sent.
    for (size_t k = 0; k < script.size() + 1; ++k) {
        const auto datagram = receiver.Receive(5000);
        ASSERT_TRUE(datagram) << k;
        osctest::Packet packet;
        ASSERT_TRUE(osctest::Decode(datagram->bytes, packet, error)) << error;
        packets.push_back(packet);
    }
    const osctest::Packet& last = packets[script.size() - 1];
    ASSERT_TRUE(last.bundle);
    // The boxes after the last tick, gathered from several reads: 33 from the first, 950 from the
    // second, 201 from the fourth, 1 and 500 from the fifth.
    const uint32_t shownLast[24] = {201, 1, 0, 0, 0, 0, 950, 0, 0, 0, 0, 33,
                                    0,   0, 0, 0, 0, 0, 0,   0, 0, 0, 0, 500};
    for (int n = 0; n < 24; ++n)
        EXPECT_EQ(last.messages.at(0).arguments.at(n).i, int32_t(shownLast[n])) << n + 1;
    // (201 - 200) / 600 * 90 - 90 = -89.85, kept from the fourth read.
    EXPECT_FLOAT_EQ(last.messages.at(1).arguments.at(0).f, -89.85f);
    EXPECT_FLOAT_EQ(last.messages.at(1).arguments.at(9).f, 22.5f);
    // 10 - (500 - 200) / 600 * 10 = 5, from the fresh value of the last read.
    EXPECT_FLOAT_EQ(last.messages.at(1).arguments.at(kPivotIndex).f, 5.0f);
    const osctest::Packet& status = packets.back();
    ASSERT_FALSE(status.bundle);
    EXPECT_EQ(status.messages.at(0).address, "/chirolab/status");
    EXPECT_EQ(status.messages.at(0).arguments.at(1).i, int32_t(script.size()));
}

TEST(PostToEventLoop, RunsOnceTheLoopThatComesNextRuns) {
    CChirolabDlg dlg;
    int runs = 0;
    ui::PostToEventLoop([&] { ++runs; });
    EXPECT_EQ(runs, 0) << "not before a loop runs";
    RunModal(dlg, [&] { EXPECT_TRUE(uitest::WaitFor([&] { return runs == 1; })); });
    // Gives the loop more time after the first run, to show that the posted call is not repeated.
    uitest::Pump(50);
    EXPECT_EQ(runs, 1);
}

}  // namespace
