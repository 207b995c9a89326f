// Figures of the 3D viewer with the generated hand, under an X server (xvfb-run): the
// process CPU and wall time of a frame of each window (a whole redraw, two fingers moving,
// every finger moving, each with and without the still layer; the frame that draws the
// layer again; the panel with new text, and drawn whole), frames per second, CPU per frame and
// SetAxe latency while the angles change every 10 ms, and the CPU used while nothing changes.
//
//   taskset -c 0,1 xvfb-run -a build/bench/viewer_bench [seconds per phase] [idle|NICE]
//
// The viewer thread (and so the rasteriser threads that Mesa starts from it) yields its
// cores as in the program ("idle", the default), or runs at that nice value (0: as any).
#include <GL/freeglut.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "AnglePanel.h"
#include "HandDrawing.h"
#include "ThreadPriority.h"
#include "ViewerState.h"
#include "ViewerTasks.h"
#include "ViewerWindows.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// User plus system CPU time of the whole process (every thread), in seconds.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Stats {
    double mean, median, p95, p99, max;
};

Stats Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    return {sum / static_cast<double>(v.size()), v[v.size() / 2], v[v.size() * 95 / 100],
            v[v.size() * 99 / 100], v.back()};
}

// Angles for frame k of a kind of change: two fingers (index and middle) switching between
// two bends, or every joint moving.
enum class Change { kNone, kWhole, kTwoFingers, kEveryFinger };

void AnglesFor(Change change, int k, float (&angles)[15]) {
    for (float& a : angles) a = 0;
    if (change == Change::kTwoFingers) {
        for (int i = 6; i < 12; ++i) angles[i] = k % 2 ? -70.0f : -20.0f;
    } else if (change == Change::kEveryFinger) {
        for (int i = 0; i < 14; ++i)
            angles[i] = static_cast<float>(-45 + 45 * std::sin(k * 0.3 + i));
        angles[14] = static_cast<float>(5 * std::sin(k * 0.2));
    }
}

// Frames drawn and shown on the viewer thread, each after its change, in the 3D window, in
// the panel's, or in both one after the other as a new pose makes the viewer do: wall time
// of each and the process CPU of all of them (the renderer's threads included). The 3D
// window's frames start from the still layer, the picture of the palm kept aside, unless
// told otherwise.
enum class Window { kHand, kPanel, kBoth };

void FrameTimes(const char* what, Window window, Change change, int frames, bool layer = true) {
    std::vector<double> times;
    double cpu = 0;
    viewer_tasks::RunOnViewerThread(
        [&] {
            float angles[15];
            UseStillLayer(layer);
            const double cpu0 = ProcessCpuSeconds();
            for (int i = 0; i < frames; ++i) {
                AnglesFor(change, i, angles);
                manovis::SetAxe(angles);
                const auto t0 = Clock::now();
                if (window != Window::kPanel) {
                    glutSetWindow(Viewer().mainWindow);
                    if (change == Change::kWhole) RedrawWholeNextFrame();
                    DisplayHand();
                }
                if (window != Window::kHand) {
                    glutSetWindow(Viewer().panelWindow);
                    if (change == Change::kWhole) RedrawWholePanelNextFrame();
                    DisplayPanel();
                }
                glFinish();
                times.push_back(Ms(Clock::now() - t0));
            }
            cpu = 1000 * (ProcessCpuSeconds() - cpu0) / frames;
            UseStillLayer(true);
            glutSetWindow(Viewer().mainWindow);
            Viewer().dirty.store(false);
        },
        std::chrono::minutes(5));
    const Stats s = Summarise(times);
    std::printf("%-52s CPU %5.2f ms  wall median %5.2f ms  p95 %5.2f ms  max %5.2f ms\n", what, cpu,
                s.median, s.p95, s.max);
}

// The frame after the camera turned, which draws the still layer again, then the whole
// picture from it: one frame turns the camera (not timed), the next, with the camera still,
// is timed.
void LayerRedrawTimes(int frames) {
    std::vector<double> times;
    double cpu = 0;
    viewer_tasks::RunOnViewerThread(
        [&] {
            glutSetWindow(Viewer().mainWindow);
            for (int i = 0; i < frames; ++i) {
                manovis::OnViewKey(i % 2 ? '4' : '6', 0, 0);
                DisplayHand();
                glFinish();
                const long layerFrames = Viewer().layerFrames.load();
                const double cpu0 = ProcessCpuSeconds();
                const auto t0 = Clock::now();
                RedrawWholeNextFrame();
                DisplayHand();
                glFinish();
                times.push_back(Ms(Clock::now() - t0));
                cpu += ProcessCpuSeconds() - cpu0;
                if (Viewer().layerFrames.load() == layerFrames) {
                    std::fprintf(stderr, "viewer_bench: the still layer was not used\n");
                }
            }
            manovis::OnViewKey('5', 0, 0);
            DisplayHand();
            Viewer().dirty.store(false);
        },
        std::chrono::minutes(5));
    const Stats s = Summarise(times);
    std::printf("%-52s CPU %5.2f ms  wall median %5.2f ms  p95 %5.2f ms  max %5.2f ms\n",
                "3D window, still layer drawn again after the camera:", 1000 * cpu / frames,
                s.median, s.p95, s.max);
}

struct FeedResult {
    double framesPerSecond;
    double cpuPercent;
    Stats setAxeUs;
    Stats lateMs;  // how late each 10 ms tick of the feeding thread woke up
};

// Hands over moving angles every 10 ms for the given time, as the acquisition tick does.
FeedResult Feed(double seconds) {
    float angles[15] = {};
    std::vector<double> calls, late;
    const long frames0 = Viewer().mainFrames.load();
    const double cpu0 = ProcessCpuSeconds();
    const auto start = Clock::now();
    auto next = start;
    for (long tick = 0; Clock::now() - start < std::chrono::duration<double>(seconds); ++tick) {
        for (int i = 0; i < 14; ++i)
            angles[i] = static_cast<float>(-45 + 45 * std::sin(tick * 0.03 + i));
        const auto t0 = Clock::now();
        manovis::SetAxe(angles);
        calls.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
        late.push_back(Ms(Clock::now() - next));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return {static_cast<double>(Viewer().mainFrames.load() - frames0) / wall,
            100 * (ProcessCpuSeconds() - cpu0) / wall, Summarise(calls), Summarise(late)};
}

struct IdleResult {
    double framesPerSecond;
    double cpuPercent;
};

IdleResult Idle(double seconds) {
    const long frames0 = Viewer().mainFrames.load();
    const double cpu0 = ProcessCpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return {static_cast<double>(Viewer().mainFrames.load() - frames0) / wall,
            100 * (ProcessCpuSeconds() - cpu0) / wall};
}

void Report(const char* mode, const IdleResult& idle, const FeedResult& feed) {
    std::printf("partial 3D frames so far: %ld of %ld, %ld from the still layer\n",
                Viewer().partialFrames.load(), Viewer().mainFrames.load(),
                Viewer().layerFrames.load());
    std::printf("%s\n", mode);
    std::printf("  nothing changes:          %7.1f frames/s  CPU %5.1f %% of one core\n",
                idle.framesPerSecond, idle.cpuPercent);
    std::printf(
        "  SetAxe every 10 ms:       %7.1f frames/s  CPU %5.1f %% of one core"
        "  (%.2f ms per frame)\n",
        feed.framesPerSecond, feed.cpuPercent,
        feed.framesPerSecond > 0 ? 10 * feed.cpuPercent / feed.framesPerSecond : 0.0);
    std::printf("  SetAxe call:              median %.1f us  p99 %.1f us  max %.1f us\n",
                feed.setAxeUs.median, feed.setAxeUs.p99, feed.setAxeUs.max);
    std::printf("  10 ms tick woke late by:  median %.2f ms  p99 %.2f ms  max %.2f ms\n",
                feed.lateMs.median, feed.lateMs.p99, feed.lateMs.max);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    if (chdir(CHIROLAB_DATA_DIR) != 0) {
        std::fprintf(stderr, "viewer_bench: no %s (build the project first)\n", CHIROLAB_DATA_DIR);
        return 1;
    }
    const std::string priority = argc > 2 ? argv[2] : "idle";
    std::thread([priority] {
        if (priority == "idle") {
            platform::YieldCoresToOtherThreads();
        } else {
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::atoi(priority.c_str()));
        }
        manovis::Hand();
    }).detach();
    std::printf("viewer thread: %s\n", priority == "idle" ? "yields its cores, as in the program"
                                                          : ("nice " + priority).c_str());
    if (!viewer_tasks::WaitForViewer()) {
        std::fprintf(stderr, "viewer_bench: the viewer did not start (no X server?)\n");
        return 1;
    }
    {
        ViewerState& viewer = Viewer();
        std::lock_guard<std::mutex> guard(viewer.lock);
        long vertices = 0, faces = 0;
        for (const ModelObject& o : viewer.model.objects) {
            vertices += o.vertexCount;
            faces += o.faceCount;
        }
        cpu_set_t cores;
        sched_getaffinity(0, sizeof cores, &cores);
        std::printf("generated hand: %d objects, %ld vertices, %ld faces; running on %d cores\n",
                    viewer.model.objectCount, vertices, faces, CPU_COUNT(&cores));
    }
    FrameTimes("3D window (800x600), whole redraw:", Window::kHand, Change::kWhole, 200);
    FrameTimes("  the same without the still layer:", Window::kHand, Change::kWhole, 200, false);
    FrameTimes("3D window, index and middle fingers switch:", Window::kHand, Change::kTwoFingers,
               200);
    FrameTimes("  the same without the still layer:", Window::kHand, Change::kTwoFingers, 200,
               false);
    FrameTimes("3D window, every finger moves:", Window::kHand, Change::kEveryFinger, 200);
    FrameTimes("  the same without the still layer:", Window::kHand, Change::kEveryFinger, 200,
               false);
    LayerRedrawTimes(100);
    FrameTimes("angle panel, every value changes:", Window::kPanel, Change::kEveryFinger, 200);
    FrameTimes("angle panel, index and middle finger lines change:", Window::kPanel,
               Change::kTwoFingers, 200);
    FrameTimes("angle panel, drawn whole:", Window::kPanel, Change::kWhole, 200);
    FrameTimes("both windows, every finger moves:", Window::kBoth, Change::kEveryFinger, 200);

    const IdleResult idle = Idle(seconds);
    const FeedResult feed = Feed(seconds);
    Report("every finger moving, a new pose every 10 ms:", idle, feed);
    std::fflush(nullptr);
    _exit(0);
}
