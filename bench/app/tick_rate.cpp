// Measures how many acquisition ticks the main window really runs each second, and what
// each costs, while a glove (or glovesim) streams on COM1. Prints one line per second and a
// summary. Run it through measure_tick_rate.sh, which starts glovesim and pins both to two
// cores.
//
//   tick_rate [seconds]        (default 60; TACTILINK_COM1 names the device)
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "ChirolabDlg.h"
#include "GlovePort.h"
#include "Resources.h"
#include "Tactilink.h"

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

class MeasuredDlg : public CChirolabDlg {
public:
    explicit MeasuredDlg(int seconds) : seconds_(seconds) {}
    std::vector<int> ticksPerSecond;
    std::vector<double> tickMicros;     // wall clock
    std::vector<double> tickCpuMicros;  // CPU time of this thread
    bool connected = false;

protected:
    bool OnInitDialog() override {
        CChirolabDlg::OnInitDialog();
        // What "&Connect" does once COM1 is chosen.
        g_port = OpenTactilink("COM1");
        if (!g_port) {
            EndDialog(ui::IDCANCEL);
            return true;
        }
        connected = true;
        SetTimer(kAcquisitionTimer, kAcquisitionPeriodMs);
        SetTimer(kStatisticsTimer, kStatisticsPeriodMs);
        m_connected = 1;
        return true;
    }
    void OnTimer(unsigned id) override {
        if (id == kStatisticsTimer) {
            const int ticks = m_tickCount;
            CChirolabDlg::OnTimer(id);
            // The first second starts mid-way through the connection; it is not counted.
            if (++seconds_seen_ > 1) {
                ticksPerSecond.push_back(ticks);
                std::printf("s %3d  ticks %3d  %s  %s\n", seconds_seen_ - 1, ticks,
                            m_rateText.c_str(), m_refreshText.c_str());
                std::fflush(stdout);
            }
            if (seconds_seen_ > seconds_) EndDialog(ui::IDOK);
            return;
        }
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuMicros();
        CChirolabDlg::OnTimer(id);
        if (id == kAcquisitionTimer && seconds_seen_ >= 1) {
            tickCpuMicros.push_back(ThreadCpuMicros() - cpuStart);
            tickMicros.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }

private:
    int seconds_;
    int seconds_seen_ = 0;
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    QApplication app(argc, argv);
    ui::ConfigureToolkit();
    MeasuredDlg dlg(seconds);
    dlg.DoModal();
    ClosePort(g_port);
    g_port = nullptr;
    if (!dlg.connected || dlg.ticksPerSecond.empty()) {
        std::fprintf(stderr, "no measurement (COM1 could not be opened)\n");
        return 1;
    }
    const auto& t = dlg.ticksPerSecond;
    const int held = int(std::count_if(t.begin(), t.end(), [](int n) { return n >= 99; }));
    double mean = 0;
    for (int n : t) mean += n;
    mean /= double(t.size());
    const double p50 = Percentile(dlg.tickMicros, 0.5), p99 = Percentile(dlg.tickMicros, 0.99),
                 max = Percentile(dlg.tickMicros, 1.0);
    std::printf("\nseconds measured        %zu\n", t.size());
    std::printf("ticks per second        min %d  mean %.1f  max %d\n",
                *std::min_element(t.begin(), t.end()), mean, *std::max_element(t.begin(), t.end()));
    std::printf("seconds with >= 99 ticks %d of %zu\n", held, t.size());
    std::printf("tick cost (us)          median %.1f  p99 %.1f  max %.1f  (%zu ticks)\n", p50, p99,
                max, dlg.tickMicros.size());
    const double c50 = Percentile(dlg.tickCpuMicros, 0.5),
                 c99 = Percentile(dlg.tickCpuMicros, 0.99);
    std::printf("tick CPU time (us)      median %.1f  p99 %.1f\n", c50, c99);
    std::printf("median tick / 10 ms     %.3f %% (wall)  %.3f %% (CPU)\n", p50 / 100.0,
                c50 / 100.0);
    return 0;
}
