// Frames delivered out of frames sent: runs the simulated glove, reads the link
// with ReadTactilink every 10 ms as the program's tick does, and prints what came
// through, compared with the simulator's log, with the latency from the write of a
// frame's last byte to the read that published it.
//   link_delivery [seconds=10] [glovesim options...]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SerialPort.h"
#include "Tactilink.h"
#include "support/LinkRun.h"

using namespace linktest;

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: link_delivery [seconds] [glovesim options...]\n");
        return 2;
    }
    TempDir dir;
    const std::string log = dir.File("log");
    // The line goes quiet once the reading is over, so every byte sent is read.
    std::vector<std::string> options{"--log", log, "--pause", std::to_string(seconds) + ":1000"};
    for (int i = 2; i < argc; ++i) options.push_back(argv[i]);
    Glovesim sim(options);
    void* port = OpenTactilink(sim.Path().c_str());
    if (port == nullptr) return 1;
    const Slots before = PublishedNow();
    const std::vector<ReadRecord> reads = ReadEvery(port, seconds + 0.3);
    platform::CloseSerialPort(static_cast<platform::SerialPort*>(port));
    sim.Stop();

    const std::vector<LogEntry> entries = ReadLog(log);
    const Delivery d = CheckReads(entries, reads, before);
    size_t bytes = 0, sent = 0;
    for (const ReadRecord& r : reads) bytes += static_cast<size_t>(r.count);
    for (const LogEntry& e : entries) sent += e.kind == "frame";
    std::vector<int64_t> latency = d.latencyUs;
    std::sort(latency.begin(), latency.end());
    auto at = [&](double q) {
        return latency.empty() ? 0.0
                               : latency[static_cast<size_t>(q * (latency.size() - 1))] / 1000.0;
    };
    std::printf("reads: %zu, bytes read: %zu (%.0f bytes/s over the %.1f s the line sent)\n",
                reads.size(), bytes, bytes / seconds, seconds);
    std::printf("frames sent: %zu, read: %zu, publishable: %zu\n", sent, d.framesRead,
                d.publishable);
    std::printf(
        "frames delivered: %zu / %zu (%.3f %%), replaced by a later frame of the slot in "
        "the same read: %zu\n",
        d.published, sent, sent ? 100.0 * d.published / sent : 0.0, d.superseded);
    std::printf("latency ms: median %.2f, p99 %.2f, max %.2f\n", at(0.5), at(0.99), at(1.0));
    std::printf("reads disagreeing with the log: %zu\n", d.mismatches.size());
    for (size_t i = 0; i < d.mismatches.size() && i < 5; ++i)
        std::printf("  %s\n", d.mismatches[i].c_str());
    return d.mismatches.empty() ? 0 : 1;
}
