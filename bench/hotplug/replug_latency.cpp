// Time from a glove's reappearance to its values: the simulated glove is unplugged and
// plugged back under the same link, the port layer reads it every 10 ms as the tick does,
// and each cycle gives the time from the new terminal's appearance (glovesim's replug) to
// its reopening (glovesim sees the reader) and to the first read that published a value.
// The replug falls at a different moment of the 500 ms retry period in each cycle.
// Also checks every read of the new terminal against the simulator's log.
//   replug_latency [cycles=10]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GlovePort.h"
#include "Tactilink.h"
#include "support/LinkRun.h"

using namespace linktest;

namespace {

struct Cycle {
    double openMs = -1, valueMs = -1;
    size_t mismatches = 0, publishable = 0;
};

Cycle RunCycle(int index) {
    TempDir dir;
    const std::string link = dir.File("usb-glove"), log = dir.File("log");
    // Away for 0.8 s plus a step that walks through the retry period.
    const double away = 0.8 + 0.5 * ((index * 7) % 10) / 10.0;
    Glovesim sim({"--link", link, "--log", log, "--unplug", "0.5", "--replug", std::to_string(away),
                  "--seed", std::to_string(index + 1)});
    void* port = OpenTactilink(link.c_str());
    if (port == nullptr) return {};
    CGlovePort keeper;
    std::vector<ReadRecord> back;
    bool wasGone = false;
    int64_t openUs = 0, valueUs = 0;
    const int64_t deadline = MonotonicMicros() + 20000000;
    while (MonotonicMicros() < deadline && BytesRead(back) < 2000) {
        ReadRecord r;
        r.startUs = MonotonicMicros();
        const bool open = port != nullptr;
        r.count = keeper.Read(port, CGlovePort::Clock::now());
        r.tUs = MonotonicMicros();
        for (int k = 0; k < 32; ++k) r.an[k] = AN[k], r.anExt[k] = AN_ext[k];
        wasGone = wasGone || port == nullptr;
        // The read that opens the device again reads it too.
        if (wasGone && (open || port != nullptr)) {
            back.push_back(r);
            if (valueUs == 0 &&
                std::any_of(r.anExt.begin(), r.anExt.end(), [](uint32_t v) { return v != 0; }))
                valueUs = r.tUs;
        }
        usleep(10000);
    }
    ClosePort(port);
    sim.Stop();

    Cycle c;
    const auto terminals = SplitByTerminal(ReadLog(log));
    if (terminals.size() != 2) return c;
    int64_t replugUs = 0;
    for (const LogEntry& e : terminals[1]) {
        if (e.kind == "replug") replugUs = e.tUs;
        if (e.kind == "reader" && openUs == 0) openUs = e.tUs;
    }
    const Delivery d = CheckReads(terminals[1], back, Slots{});
    c.mismatches = d.mismatches.size();
    c.publishable = d.publishable;
    if (replugUs > 0 && openUs > 0) c.openMs = (openUs - replugUs) / 1000.0;
    if (replugUs > 0 && valueUs > 0) c.valueMs = (valueUs - replugUs) / 1000.0;
    return c;
}

void Print(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
        std::printf("%s: none\n", what);
        return;
    }
    std::printf("%s ms: min %.0f, median %.0f, max %.0f\n", what, ms.front(), ms[ms.size() / 2],
                ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 10;
    if (cycles <= 0) {
        std::fprintf(stderr, "usage: replug_latency [cycles]\n");
        return 2;
    }
    std::vector<double> open, value;
    size_t mismatches = 0, failed = 0;
    for (int i = 0; i < cycles; ++i) {
        const Cycle c = RunCycle(i);
        std::printf(
            "cycle %d: opened %.0f ms, first value %.0f ms after the replug, %zu frames "
            "publishable, %zu reads disagreeing with the log\n",
            i + 1, c.openMs, c.valueMs, c.publishable, c.mismatches);
        std::fflush(stdout);
        if (c.openMs < 0 || c.valueMs < 0) ++failed;
        if (c.openMs >= 0) open.push_back(c.openMs);
        if (c.valueMs >= 0) value.push_back(c.valueMs);
        mismatches += c.mismatches;
    }
    Print("replug to reopen", open);
    Print("replug to first value", value);
    std::printf("cycles without a reopen: %zu, reads disagreeing with the log: %zu\n", failed,
                mismatches);
    return failed == 0 && mismatches == 0 ? 0 : 1;
}
