// The 3D feed of the main window, tick by tick, on Qt's offscreen platform. The test
// program defines ReadTactilink, Hand and SetAxe itself: the window's references bind to
// these before the libraries' own, so each tick reads a scripted AN_ext and every call
// into the viewer is recorded. The real viewer and glove run end to end.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ChannelMap.h"
#include "ChirolabDlg.h"
#include "JointAngles.h"
#include "Resources.h"
#include "Tactilink.h"
#include "UiTestSupport.h"

using uitest::RunModal;

namespace {

// What the next ReadTactilink leaves in AN_ext.
uint32_t g_nextRead[kSlotCount] = {};

struct AxeCall {
    const float* address;
    float angles[kJointCount];
};
std::vector<AxeCall> g_axeCalls;

// Hand: recorded from whatever thread calls it. The first call keeps its thread, as the
// viewer's loop does; later ones return at once.
struct HandCalls {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::thread::id> threads;
};
HandCalls& Calls() {
    static HandCalls* const calls = new HandCalls;  // the held thread outlives the test
    return *calls;
}

}  // namespace

extern "C" int32_t ReadTactilink(void*) {
    std::memcpy(AN_ext, g_nextRead, sizeof g_nextRead);
    return 0;
}

extern "C" void SetAxe(float* angles) {
    AxeCall call{angles, {}};
    std::memcpy(call.angles, angles, sizeof call.angles);
    g_axeCalls.push_back(call);
}

extern "C" void Hand(void) {
    HandCalls& calls = Calls();
    std::unique_lock<std::mutex> guard(calls.lock);
    calls.threads.push_back(std::this_thread::get_id());
    calls.changed.notify_all();
    if (calls.threads.size() > 1) return;
    for (;;) calls.changed.wait(guard);
}

namespace {

float Angle(int32_t angleMax, uint32_t min, int32_t dynamic, uint32_t sample) {
    const float a = static_cast<float>(angleMax);
    const float d = static_cast<float>(dynamic);
    return static_cast<float>(
        (double(sample) * (double(a) / double(d)) - (double(min) * double(a)) / double(d)) -
        double(a));
}

class Main3DFeed : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(g_nextRead, 0, sizeof g_nextRead);
        g_axeCalls.clear();
        dlg = std::make_unique<CChirolabDlg>();
    }

    // Joint i on display channel channel, angleMax 90, min 200, dynamic 600.
    void Calibrate(int i, int8_t channel) {
        dlg->m_calibration[i].an = channel;
        dlg->m_calibration[i].angleMax = i == kPivotIndex ? 10 : 90;
        dlg->m_calibration[i].min = 200;
        dlg->m_calibration[i].dynamic = 600;
    }

    void Tick(std::initializer_list<std::pair<int, uint32_t>> channelValues) {
        std::memset(g_nextRead, 0, sizeof g_nextRead);
        for (const auto& [channel, value] : channelValues)
            g_nextRead[ChannelToSlot(uint32_t(channel - 1))] = value;
        dlg->AcquisitionTick();
    }

    std::unique_ptr<CChirolabDlg> dlg;
};

TEST_F(Main3DFeed, NothingReachesTheViewerBeforeMain3D) {
    RunModal(*dlg, [&] {
        Calibrate(0, 1);
        for (int k = 0; k < 5; ++k) Tick({{1, 500}});
        EXPECT_TRUE(g_axeCalls.empty());
        for (float angle : dlg->m_angles) EXPECT_EQ(angle, 0.0f);
    });
}

TEST_F(Main3DFeed, EveryTickHandsTheWindowsAnglesToSetAxe) {
    RunModal(*dlg, [&] {
        Calibrate(0, 1);             // little finger, segment 1
        Calibrate(9, 7);             // index, segment 1, on slot 10
        Calibrate(kPivotIndex, 24);  // the pivot on slot 15
        dlg->m_pivotEnabled = 1;
        dlg->m_hand3D = 1;

        struct Step {
            std::vector<std::pair<int, uint32_t>> read;
            float joint0, joint9, pivot;
        } steps[] = {
            {{{1, 500}, {7, 800}, {24, 200}}, -45.0f, 0.0f, 10.0f},
            // No fresh sample: the finger keeps its angle, the pivot drops to 0.
            {{{7, 950}}, -45.0f, 22.5f, 0.0f},
            // Nothing read at all: SetAxe still runs, with the same angles.
            {{}, -45.0f, 22.5f, 0.0f},
            {{{1, 200}, {24, 800}}, -90.0f, 22.5f, 0.0f},
        };
        for (const Step& step : steps) {
            std::memset(g_nextRead, 0, sizeof g_nextRead);
            for (const auto& [channel, value] : step.read)
                g_nextRead[ChannelToSlot(uint32_t(channel - 1))] = value;
            const size_t before = g_axeCalls.size();
            dlg->AcquisitionTick();
            ASSERT_EQ(g_axeCalls.size(), before + 1) << "one SetAxe per tick";
            const AxeCall& call = g_axeCalls.back();
            EXPECT_EQ(call.address, dlg->m_angles) << "the window's own array";
            EXPECT_FLOAT_EQ(call.angles[0], step.joint0);
            EXPECT_FLOAT_EQ(call.angles[9], step.joint9);
            EXPECT_FLOAT_EQ(call.angles[kPivotIndex], step.pivot);
            for (int i : {1, 2, 3, 13}) EXPECT_EQ(call.angles[i], 0.0f) << i;
        }
        // Bit for bit the formula of the calibration table.
        Tick({{1, 333}});
        const float expected = Angle(90, 200, 600, 333);
        EXPECT_EQ(std::memcmp(&g_axeCalls.back().angles[0], &expected, sizeof expected), 0);
    });
}

TEST_F(Main3DFeed, TheAnglesFollowTheChannelBoxesOfTheSameTick) {
    RunModal(*dlg, [&] {
        Calibrate(3, 2);
        dlg->m_hand3D = 1;
        Tick({{2, 650}});
        EXPECT_EQ(dlg->m_channelText[1], "650");
        EXPECT_FLOAT_EQ(g_axeCalls.back().angles[3], -22.5f);
        EXPECT_EQ(dlg->m_tickCount, 1);
    });
}

TEST_F(Main3DFeed, Main3DStartsTheViewerOffTheWindowsThreadAndAgainOnlyCallsHand) {
    RunModal(*dlg, [&] {
        const std::thread::id gui = std::this_thread::get_id();
        EXPECT_FALSE(ViewerStarted());
        dlg->SendCommand(ID_GLOVE_HAND3D);
        // The command returned although the first Hand never does.
        EXPECT_EQ(dlg->m_hand3D, 1);
        EXPECT_TRUE(ViewerStarted());
        HandCalls& calls = Calls();
        {
            std::unique_lock<std::mutex> guard(calls.lock);
            ASSERT_TRUE(calls.changed.wait_for(guard, std::chrono::seconds(5),
                                               [&] { return calls.threads.size() == 1; }));
            EXPECT_NE(calls.threads[0], gui) << "the viewer's loop must not take the GUI thread";
        }
        dlg->SendCommand(ID_GLOVE_HAND3D);
        {
            std::unique_lock<std::mutex> guard(calls.lock);
            ASSERT_TRUE(calls.changed.wait_for(guard, std::chrono::seconds(5),
                                               [&] { return calls.threads.size() == 2; }));
            EXPECT_NE(calls.threads[1], gui);
        }
        // The ticks go on with the viewer up.
        Calibrate(0, 1);
        Tick({{1, 800}});
        ASSERT_FALSE(g_axeCalls.empty());
        EXPECT_FLOAT_EQ(g_axeCalls.back().angles[0], 0.0f);
    });
}

// The way out while the viewer runs: status 0, buffered output written, nothing else run
// (an exit handler or a static destructor would print).
TEST(Main3DExit, EndsAtOnceWithStatusZeroAndItsOutputWritten) {
    // Forked: the child writes through the path chosen here and only ends.
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string path = uitest::TempDir() + "/out.txt";
    EXPECT_EXIT(
        {
            std::atexit([] { std::fputs("exit handler ran\n", stderr); });
            std::FILE* file = std::fopen(path.c_str(), "w");
            static char buffer[4096];
            std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
            std::fputs("written before the end\n", file);
            EndProcessWithViewer();
        },
        ::testing::ExitedWithCode(0), "^$");
    std::FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
    std::fclose(file);
    EXPECT_STREQ(line, "written before the end\n");
}

}  // namespace
