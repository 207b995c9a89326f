// A redraw of the strip chart after a change of scale, in a 280 x 300 OpenGL window, with
// 100000 samples recorded: every iteration moves the slider by one step of the horizontal
// scale (20 positions, as a drag does), or changes the amplitude by one, and paints the
// whole frame, grid included, swaps it to the screen and waits for it (glFinish). Time is
// the wall clock; CPU is the process's, drawing threads of the software OpenGL included.
// The slider positions go from the default scale (500 samples across the width) to 5000000
// (all 100000 visible) and past it. Run under xvfb-run on the cores the program gets
// (taskset -c 0,1), as the program draws there: Mesa's software rasteriser.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ChartRenderer.h"
#include "ChartTrace.h"
#include "SampleSummary.h"

namespace {

constexpr int kWidth = 280;
constexpr int kHeight = 300;
constexpr int32_t kCount = 100000;

void EnsureWindow() {
    static bool ready = false;
    if (ready) return;
    int argc = 1;
    char name[] = "bench-chart-rescale";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(kWidth, kHeight);
    glutCreateWindow("chart");
    ready = true;
}

enum Data { kGlove = 0, kSimulated = 1, kNoise = 2, kSlow = 3, kFlat = 4 };

const char* DataName(int data) {
    switch (data) {
        case kGlove:
            return "bending with noise";
        case kSimulated:
            return "simulated glove";
        case kNoise:
            return "uniform noise";
        case kSlow:
            return "slow bend";
        default:
            return "constant";
    }
}

// Records of 100000 samples: a finger bending with a little noise (as a real sensor), the
// simulated glove's smooth grip cycles of a few seconds at 100 samples a second (long
// runs of equal values at each turn), pure noise, a bend so slow that a pixel column holds
// runs of one value, and a constant input.
const std::vector<int32_t>& Samples(int data) {
    static std::vector<int32_t> sets[5];
    std::vector<int32_t>& v = sets[data];
    if (!v.empty()) return v;
    std::mt19937 rng(7);
    v.resize(kCount);
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i);
        switch (data) {
            case kGlove:
                v[i] = static_cast<int32_t>(500 + 380 * std::sin(t * 0.004)) +
                       static_cast<int32_t>(rng() % 5) - 2;
                break;
            case kSimulated:
                v[i] = static_cast<int32_t>(
                    std::lround(180 + 720 * (0.5 - 0.5 * std::cos(t * 2 * M_PI / 420 + 0.3))));
                break;
            case kNoise:
                v[i] = static_cast<int32_t>(1 + rng() % 1022);
                break;
            case kSlow:
                v[i] = static_cast<int32_t>(std::lround(511 + 400 * std::sin(t * 0.0002)));
                break;
            default:
                v[i] = 613;
                break;
        }
    }
    return v;
}

// args: slider position, data, what changes (0: the slider, 1: the amplitude), drawing
// (0: the chart's, 1: every sample).
void BM_ChartRescale(benchmark::State& state) {
    EnsureWindow();
    const auto position = static_cast<int32_t>(state.range(0));
    const int data = static_cast<int>(state.range(1));
    const bool amplitude = state.range(2) == 1;
    const bool every = state.range(3) == 1;
    ChartRenderer renderer(every ? TraceDrawing::kEverySample : TraceDrawing::kKept);
    ChartSource source;
    source.sliderPosition = position;
    source.amplitude = 1023;
    source.sampleCount = kCount;
    source.samples = Samples(data).data();
    renderer.Paint(kWidth, kHeight, &source);
    glutSwapBuffers();
    glFinish();
    int step = 0, vertices = 0;
    for (auto _ : state) {
        // Back and forth over a few steps, each a scale of its own.
        const int offset = (step++ % 8) + 1;
        if (amplitude)
            source.amplitude = 1023 + offset;
        else
            source.sliderPosition = position + 20 * offset;
        renderer.Paint(kWidth, kHeight, &source);
        glutSwapBuffers();
        glFinish();
        vertices = std::max(vertices, renderer.LastTraceVertexCount());
    }
    state.counters["vertices"] = vertices;
    state.SetLabel(std::string(DataName(data)) + (amplitude ? ", amplitude" : ", slider") +
                   (every ? ", every sample" : ""));
}

void Cases(benchmark::internal::Benchmark* b) {
    for (int data : {kGlove, kSimulated, kNoise, kSlow, kFlat})
        for (int position : {25000, 50000, 250000, 1000000, 2500000, 5000000, 40000000})
            b->Args({position, data, 0, 0});
    for (int data : {kGlove, kSimulated, kNoise}) b->Args({5000000, data, 1, 0});
    for (int data : {kGlove, kSimulated}) b->Args({5000000, data, 0, 1});
}

// The summary of a record, made once.
const SampleSummary& SummaryOf(int data) {
    static SampleSummary summaries[5];
    SampleSummary& summary = summaries[data];
    if (summary.Count() == 0) summary.Sync(Samples(data).data(), kCount);
    return summary;
}

// The scale of the next step of a drag back and forth over a few slider steps from
// position, each a scale of its own.
TraceScale NextStepScale(int32_t position, int& step) {
    const int offset = (step++ % 8) + 1;
    return TraceScaleOf(position + 20 * offset, 1023);
}

// The reduction alone, on memory: what the processor spends before OpenGL draws.
void BM_Reduce(benchmark::State& state) {
    const auto position = static_cast<int32_t>(state.range(0));
    const SampleSummary& summary = SummaryOf(static_cast<int>(state.range(1)));
    TraceReducer reducer;
    int step = 0;
    size_t pairs = 0;
    for (auto _ : state) {
        const TraceScale scale = NextStepScale(position, step);
        pairs = std::max(pairs, reducer.Reduce(summary, kCount, scale, kWidth, kHeight).size());
    }
    state.counters["vertices"] = static_cast<double>(pairs);
    state.counters["pieces"] = static_cast<double>(reducer.LastPieceCount());
    state.counters["at_risk"] = static_cast<double>(reducer.LastRowsAtRisk());
    state.SetLabel(DataName(static_cast<int>(state.range(1))));
}

// The reduction the chart makes after a change of scale: the segments to draw, in their
// batches, and the rectangles of the pixels proven lit.
void BM_ReduceToRectangles(benchmark::State& state) {
    const auto position = static_cast<int32_t>(state.range(0));
    const SampleSummary& summary = SummaryOf(static_cast<int>(state.range(1)));
    TraceReducer reducer;
    int step = 0;
    for (auto _ : state)
        reducer.ReduceToRectangles(summary, kCount, NextStepScale(position, step), kWidth, kHeight);
    size_t clipped = 0;
    for (const SegmentBatch& batch : reducer.Batches()) clipped += batch.clipped;
    state.counters["segments"] = static_cast<double>(reducer.Segments().size() / 2);
    state.counters["boxes"] = static_cast<double>(clipped);
    state.counters["quads"] = static_cast<double>(reducer.Rectangles().size() / 4);
    state.SetLabel(DataName(static_cast<int>(state.range(1))));
}

void ReduceCases(benchmark::internal::Benchmark* b) {
    for (int data : {kGlove, kSimulated, kNoise, kSlow, kFlat})
        for (int position : {25000, 250000, 1000000, 5000000, 40000000}) b->Args({position, data});
}

BENCHMARK(BM_Reduce)->Apply(ReduceCases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReduceToRectangles)->Apply(ReduceCases)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_ChartRescale)
    ->Apply(Cases)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
