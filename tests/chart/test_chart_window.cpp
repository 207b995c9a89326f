// The chart inside the real main window, drawn by its own OpenGL child window: the
// display modes and the scrolling option of the display options leave the drawing as it
// is, the stored values themselves, with the pixels of a strip through every sample.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "ChirolabDlg.h"
#include "UiTestSupport.h"

namespace {

std::vector<uint8_t> Grab(CChirolabDlg& dlg) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_TRUE(dlg.m_chart.Window().GrabFrame(rgba, w, h));
    EXPECT_EQ(w, 280);
    EXPECT_EQ(h, 300);
    return rgba;
}

int DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return -1;
    int differ = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4)
        differ += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return differ;
}

TEST(ChartWindow, DisplayModesAndScrollingDrawTheSamePixelsAsEverySample) {
    auto dlg = std::make_unique<CChirolabDlg>();
    uitest::RunModal(*dlg, [&] {
        ASSERT_TRUE(dlg->m_chart.Window().HasContext()) << "no GL context: run under xvfb-run";
        std::mt19937 rng(17);
        for (int32_t i = 0; i < kSampleCapacity; ++i)
            dlg->m_samples[i] = int32_t(500 + 380 * std::sin(i * 0.004)) + int32_t(rng() % 5) - 2;
        dlg->m_sampleCount = kSampleCapacity;
        struct Scale {
            int32_t rangeTo, position, amplitude;
        } scales[] = {{50000, 25000, 1023}, {5000000, 5000000, 1023}, {5000000, 1400000, 600}};
        for (const Scale& s : scales) {
            dlg->m_slider.SetRange(10000, s.rangeTo, true);
            dlg->m_slider.SetPos(s.position);
            dlg->m_amplitude = s.amplitude;
            dlg->m_chart.SetTraceDrawing(TraceDrawing::kEverySample);
            const std::vector<uint8_t> expected = Grab(*dlg);
            dlg->m_chart.SetTraceDrawing(TraceDrawing::kKept);
            int blue = 0;
            for (size_t i = 0; i + 3 < expected.size(); i += 4)
                blue += expected[i] == 0 && expected[i + 1] == 0 && expected[i + 2] == 255;
            EXPECT_GT(blue, 280) << "a trace is drawn";
            for (int mode = 0; mode < 3; ++mode) {
                for (uint8_t scroll : {0, 1}) {
                    dlg->m_modeRaw = mode == 0;
                    dlg->m_modeSpread = mode == 1;
                    dlg->m_modeCalibrated = mode == 2;
                    dlg->m_scroll = scroll;
                    // Drawn after the change, then kept from one paint to the next.
                    for (int paint = 0; paint < 3; ++paint)
                        EXPECT_EQ(DifferingPixels(Grab(*dlg), expected), 0)
                            << "mode " << mode << " scroll " << int(scroll) << " position "
                            << s.position << " amplitude " << s.amplitude << " paint " << paint;
                }
            }
        }
    });
}

}  // namespace
