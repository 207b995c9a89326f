// Paint time of the strip chart in a 280 x 300 OpenGL window, the way the chart draws
// (visible samples reduced per pixel column) against the old way (one strip vertex per
// recorded sample), for recordings of several lengths at the default scale and at a
// scale where all 100000 samples are visible. Each iteration is one whole paint, grid
// included, finished by glFinish; "swap" adds the buffer swap to the screen. The "over"
// mode paints as the chart window does during a recording: only the new segments over the
// frame the back buffer holds, shown by copying the pixels they touch
// (GLX_MESA_copy_sub_buffer), where "swap" is asked.
// Run under xvfb-run on the cores the program gets (taskset -c 0,1).
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glx.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

enum Mode { kEvery = 0, kKeptSteady = 1, kKeptGrowing = 2, kKeptRescaled = 3, kOver = 4 };

using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

CopySubBuffer FindCopySubBuffer() {
    Display* const display = glXGetCurrentDisplay();
    const char* extensions =
        display ? glXQueryExtensionsString(display, DefaultScreen(display)) : nullptr;
    if (!extensions || !std::strstr(extensions, "GLX_MESA_copy_sub_buffer")) return nullptr;
    return reinterpret_cast<CopySubBuffer>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

const char* ModeName(int mode) {
    switch (mode) {
        case kEvery:
            return "every sample (old)";
        case kKeptSteady:
            return "kept, nothing new";
        case kKeptGrowing:
            return "kept, one new sample per paint";
        case kOver:
            return "over the last frame, one new sample per paint";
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
    const bool growing = mode == kKeptGrowing || mode == kOver;
    source.sampleCount = growing ? count - static_cast<int32_t>(state.max_iterations) : count;
    source.samples = Samples(state.range(3) == 1).data();
    renderer.Paint(kWidth, kHeight, &source);  // the first paint draws the trace whole
    const CopySubBuffer copy = mode == kOver && swap ? FindCopySubBuffer() : nullptr;
    if (mode == kOver && swap && copy == nullptr) {
        state.SkipWithError("no GLX_MESA_copy_sub_buffer");
        return;
    }
    int vertices = 0, over = 0;
    for (auto _ : state) {
        if (growing) ++source.sampleCount;
        if (mode == kKeptRescaled) source.amplitude = source.amplitude == 1023 ? 1022 : 1023;
        PixelBox changed{0, 0, kWidth, kHeight};
        const bool drawnOver =
            mode == kOver && renderer.PaintOver(kWidth, kHeight, &source, changed);
        if (!drawnOver) renderer.Paint(kWidth, kHeight, &source);
        over += drawnOver;
        if (copy != nullptr) {
            if (!changed.empty())
                copy(glXGetCurrentDisplay(), glXGetCurrentDrawable(), changed.x, changed.y,
                     changed.width, changed.height);
        } else if (swap) {
            glutSwapBuffers();
        }
        glFinish();
        vertices = std::max(vertices, renderer.LastTraceVertexCount());
    }
    state.counters["vertices"] = vertices;
    if (mode == kOver) state.counters["over"] = over;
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
    for (int swap : {0, 1}) {
        b->Args({390, 25000, kOver, 0, swap});
        b->Args({100000, 5000000, kOver, 0, swap});
    }
}

BENCHMARK(BM_ChartPaint)->Apply(Cases)->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace

BENCHMARK_MAIN();
