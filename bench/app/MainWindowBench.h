// The main window for the benchmarks of a whole tick: open on Qt's offscreen platform,
// connected to a pseudo-terminal that stands for the glove, the registered benchmarks run
// from its loop. Shared by the tick's cost benchmark and the OSC output's.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ChirolabDlg.h"
#include "GlovePort.h"
#include "Resources.h"
#include "SerialPort.h"
#include "Tactilink.h"

namespace mainbench {

inline CChirolabDlg* g_dlg = nullptr;
inline int g_master = -1;

// The wire channel of each display channel, in display order.
inline constexpr uint8_t kWire[24] = {3,  4,  5,  6,  7,  8,  11, 12, 13, 14, 15, 19,
                                      20, 21, 22, 23, 24, 27, 28, 29, 30, 31, 32, 16};

inline void AppendFrame(std::vector<uint8_t>& out, uint8_t channel, uint32_t value) {
    const uint8_t check = uint8_t((channel + value) % 255);
    out.insert(out.end(), {channel, ',', uint8_t(value >> 8), uint8_t(value & 0xFF), check, 0});
}

// Frames for `count` display channels with values that differ from the previous call, so that
// every one of them changes its text.
inline std::vector<uint8_t> NextFrames(int count) {
    static uint32_t base = 300;
    base = base == 300 ? 301 : 300;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) AppendFrame(bytes, kWire[i], base + uint32_t(i) * 2);
    return bytes;
}

// Writes bytes as the glove and waits until the window's port has them queued.
inline void Feed(const std::vector<uint8_t>& bytes) {
    auto* port = static_cast<platform::SerialPort*>(g_port);
    const long before = platform::SerialQueuedBytes(port);
    if (write(g_master, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
    while (platform::SerialQueuedBytes(port) < before + long(bytes.size())) usleep(20);
}

// The benchmarks' main: the window open and connected, every registered benchmark run
// from its loop, then the window ended and the port closed.
inline int RunInMainWindow(int argc, char** argv) {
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

}  // namespace mainbench
