// Cost of one acquisition tick of the main window: the drain of the glove link, the 24
// channel texts and the data exchange into the controls, with the window open on Qt's
// offscreen platform and the glove's frames fed through a pseudo-terminal.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "ChirolabDlg.h"
#include "GlovePort.h"
#include "Resources.h"
#include "SerialPort.h"
#include "Tactilink.h"

namespace {

CChirolabDlg* g_dlg = nullptr;
int g_master = -1;

// The wire channel of each display channel, in display order.
const uint8_t kWire[24] = {3,  4,  5,  6,  7,  8,  11, 12, 13, 14, 15, 19,
                           20, 21, 22, 23, 24, 27, 28, 29, 30, 31, 32, 16};

void AppendFrame(std::vector<uint8_t>& out, uint8_t channel, uint32_t value) {
    const uint8_t check = uint8_t((channel + value) % 255);
    out.insert(out.end(), {channel, ',', uint8_t(value >> 8), uint8_t(value & 0xFF), check, 0});
}

// Frames for `count` display channels with values that differ from the previous call, so that
// every one of them changes its text.
std::vector<uint8_t> NextFrames(int count) {
    static uint32_t base = 300;
    base = base == 300 ? 301 : 300;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) AppendFrame(bytes, kWire[i], base + uint32_t(i) * 2);
    return bytes;
}

void Feed(const std::vector<uint8_t>& bytes) {
    auto* port = static_cast<platform::SerialPort*>(g_port);
    const long before = platform::SerialQueuedBytes(port);
    if (write(g_master, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
    while (platform::SerialQueuedBytes(port) < before + long(bytes.size())) usleep(20);
}

// A tick after `frames` display channels brought a new value (0: nothing queued).
void BM_AcquisitionTick(benchmark::State& state) {
    const int frames = int(state.range(0));
    for (auto _ : state) {
        if (frames > 0) {
            state.PauseTiming();
            Feed(NextFrames(frames));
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
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::ConfigureToolkit();

    g_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (g_master < 0 || grantpt(g_master) != 0 || unlockpt(g_master) != 0) return 1;
    termios t{};
    tcgetattr(g_master, &t);
    cfmakeraw(&t);
    tcsetattr(g_master, TCSANOW, &t);
    g_port = OpenTactilink(ptsname(g_master));
    if (!g_port) return 1;

    CChirolabDlg dlg;
    g_dlg = &dlg;
    QTimer::singleShot(0, [&] {
        benchmark::RunSpecifiedBenchmarks();
        dlg.EndDialog(ui::IDOK);
    });
    dlg.DoModal();
    ClosePort(g_port);
    g_port = nullptr;
    benchmark::Shutdown();
    return 0;
}
