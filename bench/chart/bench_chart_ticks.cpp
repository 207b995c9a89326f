// Acquisition ticks per second of the real main window connected to the simulated glove
// while the chart repaints at every tick: without a chart, with the chart's own drawing
// and with the old one (every sample sent at every paint), at the default scale during
// a recording, at a scale where 100000 samples are visible while recording goes on, and
// while the slider is dragged at that scale (a new scale at nearly every paint).
// Prints the figures; run under xvfb-run on the cores the program gets (taskset -c 0,1).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ChirolabDlg.h"
#include "GlovePort.h"
#include "NumberText.h"
#include "Resources.h"
#include "Tactilink.h"
#include "Ui.h"

extern char** environ;

namespace {

enum class Chart { kNone, kKept, kEverySample };

struct Scenario {
    const char* name;
    Chart chart;
    bool dense;         // 100000 visible, 99000 recorded before, recording on
    bool drag = false;  // the slider dragged near the top of its range, as by the mouse
};

// Runs the window connected to the glove for seconds and returns the ticks of each
// whole second measured.
std::vector<int> Measure(const Scenario& s, int seconds) {
    auto dlg = std::make_unique<CChirolabDlg>();
    std::vector<int> rates;
    QTimer* drag = nullptr;
    QTimer::singleShot(0, [&] {
        g_port = OpenTactilink("COM1");
        if (!g_port) {
            std::fprintf(stderr, "no glove on COM1\n");
            dlg->EndDialog(ui::IDCANCEL);
            return;
        }
        if (s.chart == Chart::kNone) dlg->m_chart.Window().Destroy();
        if (s.chart == Chart::kEverySample)
            dlg->m_chart.SetTraceDrawing(TraceDrawing::kEverySample);
        if (s.dense) {
            dlg->m_slider.SetRange(10000, 5000000, true);
            dlg->m_slider.SetPos(5000000);
            for (int i = 0; i < 99000; ++i)
                dlg->m_samples[i] = 500 + static_cast<int32_t>(380 * std::sin(i * 0.004));
            dlg->m_sampleCount = 99000;
            dlg->m_recording = 1;
        } else {
            dlg->SendCommand(IDC_GO);
        }
        if (s.drag) {
            // A mouse drag moves the slider some 60 times a second, by a pixel of its
            // track (about 17800 positions over a range of 5000000) at a time, back and
            // forth; each move is handled as the slider's own.
            drag = new QTimer;
            auto step = std::make_shared<int>(0);
            QObject::connect(drag, &QTimer::timeout, [&, step] {
                const int k = (*step)++ % 112;
                const int offset = k < 56 ? k : 112 - k;
                dlg->m_slider.SetPos(5000000 - 17800 * offset);
                dlg->OnHScroll(IDC_SLIDER);
            });
            drag->start(16);
        }
        dlg->SetTimer(kAcquisitionTimer, kAcquisitionPeriodMs);
        dlg->SetTimer(kStatisticsTimer, kStatisticsPeriodMs);
        auto* poll = new QTimer;
        // Each statistics tick puts the count of the last second in "Fps" and restarts
        // the count: a count lower than at the last look means a new figure, even one
        // equal to the one before.
        auto lastCount = std::make_shared<int32_t>(0);
        auto figures = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [&, poll, lastCount, figures] {
            const int32_t count = dlg->m_tickCount;
            const bool restarted = count < *lastCount;
            *lastCount = count;
            if (!restarted) return;
            // The first figure covers a partial second.
            if ((*figures)++ > 0) rates.push_back(ParseDecimal(dlg->m_fpsText));
            if (static_cast<int>(rates.size()) == seconds) {
                poll->stop();
                poll->deleteLater();
                if (drag) drag->stop();
                dlg->KillTimer(kAcquisitionTimer);
                dlg->KillTimer(kStatisticsTimer);
                ClosePort(g_port);
                g_port = nullptr;
                dlg->EndDialog(ui::IDOK);
            }
        });
        poll->start(20);
    });
    dlg->DoModal();
    delete drag;
    return rates;
}

}  // namespace

int main(int argc, char** argv) {
    // mkdtemp replaces the six trailing letters.
    std::string dirPattern = "/tmp/chirolab-ticks-" + std::string(6, 'X');
    char* dir = mkdtemp(dirPattern.data());
    if (!dir) return 1;
    const std::string link = std::string(dir) + "/glove";
    const std::string glovesim = std::string(CHIROLAB_BINARY_DIR) + "/bin/glovesim";
    std::vector<std::string> args = {glovesim, "--link", link, "--linger", "600"};
    std::vector<char*> argvSim;
    for (std::string& a : args) argvSim.push_back(a.data());
    argvSim.push_back(nullptr);
    pid_t sim = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&sim, glovesim.c_str(), &actions, nullptr, argvSim.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", glovesim.c_str());
        return 1;
    }
    for (int i = 0; i < 100 && access(link.c_str(), F_OK) != 0; ++i) usleep(20000);
    setenv("TACTILINK_COM1", link.c_str(), 1);

    QApplication app(argc, argv);
    ui::ConfigureToolkit();
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 4;
    const Scenario scenarios[] = {
        {"no chart", Chart::kNone, false},
        {"chart, recording at the default scale", Chart::kKept, false},
        {"old chart, recording at the default scale", Chart::kEverySample, false},
        {"chart, recording with 100000 visible", Chart::kKept, true},
        {"old chart, recording with 100000 visible", Chart::kEverySample, true},
        {"chart, slider dragged with 100000 visible", Chart::kKept, true, true},
        {"old chart, slider dragged with 100000 visible", Chart::kEverySample, true, true},
    };
    std::printf("ticks per second of the 10 ms acquisition timer (%d s each)\n", seconds);
    for (const Scenario& s : scenarios) {
        const std::vector<int> rates = Measure(s, seconds);
        double sum = 0;
        int low = 1 << 30;
        for (int r : rates) sum += r, low = std::min(low, r);
        std::printf("%-48s mean %6.1f  lowest %4d  (", s.name,
                    rates.empty() ? 0.0 : sum / rates.size(), rates.empty() ? 0 : low);
        for (int r : rates) std::printf(" %d", r);
        std::printf(" )\n");
        std::fflush(stdout);
    }
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
    rmdir(dir);
    return 0;
}
