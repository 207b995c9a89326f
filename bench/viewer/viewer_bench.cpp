// Figures of the 3D viewer with the generated hand, under an X server (xvfb-run):
// frame time of each window, frames per second and SetAxe latency while the angles
// change every 10 ms, and the process's CPU use while nothing changes. For comparison,
// the same with the continuous idle redraw that the viewer no longer does.
//
//   taskset -c 0,1 xvfb-run -a build/bench/viewer_bench [seconds per phase] [viewer nice]
//
// A viewer nice value above 0 starts the viewer thread (and so the rasteriser threads
// that Mesa starts from it) at that lower priority, as a main program may do.
#include <GL/freeglut.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AnglePanel.h"
#include "HandDrawing.h"
#include "ViewerState.h"
#include "ViewerTasks.h"
#include "ViewerWindows.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// User plus system CPU time of the whole process, in seconds.
double ProcessCpuSeconds() {
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 3; i <= 13; ++i) fields >> skip;
    long utime = 0, stime = 0;
    fields >> utime >> stime;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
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

void FrameTimes(const char* what, bool panel, int frames) {
    std::vector<double> times;
    const double cpu0 = ProcessCpuSeconds();
    viewer_tasks::RunOnViewerThread(
        [&] {
            for (int i = 0; i < frames; ++i) {
                const auto t0 = Clock::now();
                if (panel) {
                    DisplayPanel();
                } else {
                    glutSetWindow(Viewer().mainWindow);
                    DisplayHand();
                }
                glFinish();
                times.push_back(Ms(Clock::now() - t0));
            }
            glutSetWindow(Viewer().mainWindow);
        },
        std::chrono::minutes(5));
    const double cpuMs = 1000 * (ProcessCpuSeconds() - cpu0) / frames;
    const Stats s = Summarise(times);
    std::printf("%-34s mean %6.2f ms  median %6.2f ms  p95 %6.2f ms  max %6.2f ms  CPU %6.2f ms\n",
                what, s.mean, s.median, s.p95, s.max, cpuMs);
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

// The redraw the viewer used to do: both windows on every turn of the event loop.
void ContinuousRedraw() {
    glutSetWindow(Viewer().mainWindow);
    glutPostRedisplay();
    glutSetWindow(Viewer().panelWindow);
    glutPostRedisplay();
}

void Report(const char* mode, const IdleResult& idle, const FeedResult& feed) {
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
    const int viewerNice = argc > 2 ? std::atoi(argv[2]) : 0;
    std::thread([viewerNice] {
        if (viewerNice != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), viewerNice);
        manovis::Hand();
    }).detach();
    std::printf("viewer thread nice %d\n", viewerNice);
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
    FrameTimes("frame of the 3D window (800x600):", false, 200);
    FrameTimes("frame of the angle panel:", true, 200);

    const IdleResult idle = Idle(seconds);
    const FeedResult feed = Feed(seconds);
    Report("redraw on change, at most every 16 ms (the viewer):", idle, feed);

    viewer_tasks::RunOnViewerThread([] { glutIdleFunc(ContinuousRedraw); });
    const IdleResult idleBefore = Idle(seconds);
    const FeedResult feedBefore = Feed(seconds);
    Report("continuous idle redraw (for comparison):", idleBefore, feedBefore);
    std::fflush(nullptr);
    _exit(0);
}
