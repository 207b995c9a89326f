// Paint time of the strip chart in a 280 x 300 OpenGL window, the way the chart draws
// (visible samples reduced per pixel column) against the old way (one strip vertex per
// recorded sample), for recordings of several lengths at the default scale and at a
// scale where all 100000 samples are visible. Each iteration is one whole paint, grid
// included, finished by glFinish; "swap" adds the buffer swap to the screen.
// Run under xvfb-run on the cores the program gets (taskset -c 0,1).
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ChartRenderer.h"

namespace {

constexpr int kWidth = 280;
constexpr int kHeight = 300;

void EnsureWindow() {
    static bool ready = false;
    if (ready) return;
    int argc = 1;
    char name[] = "bench-chart";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(kWidth, kHeight);
    glutCreateWindow("chart");
    ready = true;
}

// A glove-like record: a finger bending slowly with a little noise, or pure noise.
const std::vector<int32_t>& Samples(bool noise) {
    static std::vector<int32_t> glove, random;
    std::vector<int32_t>& v = noise ? random : glove;
    if (v.empty()) {
        std::mt19937 rng(7);
        v.resize(100000);
        for (size_t i = 0; i < v.size(); ++i) {
            const double bend = 500 + 380 * std::sin(static_cast<double>(i) * 0.004);
            v[i] = noise ? static_cast<int32_t>(1 + rng() % 1022)
                         : static_cast<int32_t>(bend) + static_cast<int32_t>(rng() % 5) - 2;
        }
    }
    return v;
}

enum Mode { kEvery = 0, kKeptSteady = 1, kKeptGrowing = 2, kKeptRescaled = 3 };

const char* ModeName(int mode) {
    switch (mode) {
        case kEvery:
            return "every sample (old)";
        case kKeptSteady:
            return "kept, nothing new";
        case kKeptGrowing:
            return "kept, one new sample per paint";
        default:
            return "kept, scale changed at each paint";
    }
}

// args: sample count, slider position, mode, noise, swap. In the growing mode the count
// rises by one per paint, ending at the given count.
void BM_ChartPaint(benchmark::State& state) {
    EnsureWindow();
    const auto count = static_cast<int32_t>(state.range(0));
    const auto position = static_cast<int32_t>(state.range(1));
    const int mode = static_cast<int>(state.range(2));
    const bool swap = state.range(4) == 1;
    ChartRenderer renderer(mode == kEvery ? TraceDrawing::kEverySample : TraceDrawing::kKept);
    ChartSource source;
    source.sliderPosition = position;
    source.amplitude = 1023;
    source.sampleCount =
        mode == kKeptGrowing ? count - static_cast<int32_t>(state.max_iterations) : count;
    source.samples = Samples(state.range(3) == 1).data();
    renderer.Paint(kWidth, kHeight, &source);  // the first paint draws the trace whole
    int vertices = 0;
    for (auto _ : state) {
        if (mode == kKeptGrowing) ++source.sampleCount;
        if (mode == kKeptRescaled) source.amplitude = source.amplitude == 1023 ? 1022 : 1023;
        renderer.Paint(kWidth, kHeight, &source);
        if (swap) glutSwapBuffers();
        glFinish();
        vertices = std::max(vertices, renderer.LastTraceVertexCount());
    }
    state.counters["vertices"] = vertices;
    state.SetLabel(std::string(ModeName(mode)) + (state.range(3) ? ", noise" : ", glove") +
                   (swap ? ", swap" : ""));
}

void Cases(benchmark::internal::Benchmark* b) {
    for (int mode : {kEvery, kKeptSteady, kKeptGrowing, kKeptRescaled}) {
        for (int count : {390, 10000, 100000}) b->Args({count, 25000, mode, 0, 0});
        b->Args({100000, 5000000, mode, 0, 0});
        b->Args({100000, 5000000, mode, 1, 0});
    }
    b->Args({390, 25000, kEvery, 0, 1});
    b->Args({390, 25000, kKeptGrowing, 0, 1});
    b->Args({100000, 5000000, kEvery, 0, 1});
    b->Args({100000, 5000000, kKeptGrowing, 0, 1});
}

BENCHMARK(BM_ChartPaint)->Apply(Cases)->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace

BENCHMARK_MAIN();
