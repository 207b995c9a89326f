// Cost of one acquisition tick of the main window: the drain of the glove link, the 24
// channel texts and the data exchange into the controls, with the window open on Qt's
// offscreen platform and the glove's frames fed through a pseudo-terminal.
#include <benchmark/benchmark.h>

#include <string>

#include "MainWindowBench.h"

namespace {

using mainbench::g_dlg;

// A tick after `frames` display channels brought a new value (0: nothing queued).
void BM_AcquisitionTick(benchmark::State& state) {
    const int frames = int(state.range(0));
    for (auto _ : state) {
        if (frames > 0) {
            state.PauseTiming();
            mainbench::Feed(mainbench::NextFrames(frames));
            state.ResumeTiming();
        }
        g_dlg->SendTimer(kAcquisitionTimer);
    }
    state.SetLabel(std::to_string(frames * 6) + " bytes a tick");
}
BENCHMARK(BM_AcquisitionTick)->Arg(0)->Arg(19)->Arg(24)->Unit(benchmark::kMicrosecond);

void BM_StatisticsTick(benchmark::State& state) {
    for (auto _ : state) g_dlg->SendTimer(kStatisticsTimer);
}
BENCHMARK(BM_StatisticsTick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return mainbench::RunInMainWindow(argc, argv);
}
