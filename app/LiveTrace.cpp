#include "LiveTrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace live_trace {
namespace {

// Opened once; written only by the GUI thread. The large buffer keeps the tick free of
// system calls; the program's end flushes every stdio stream before it leaves.
std::FILE* OpenFromEnvironment() {
    const char* path = std::getenv("CHIROLAB_TRACE");
    if (path == nullptr || path[0] == '\0') return nullptr;
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) {
        std::fprintf(stderr, "Chirolab : trace impossible à créer : %s\n", path);
        return nullptr;
    }
    static char buffer[1 << 20];
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    std::fputs("# setaxe <us in SetAxe>; axe <us CLOCK_MONOTONIC> <wire channel>:<value>...\n",
               file);
    return file;
}

std::FILE* TraceFile() {
    static std::FILE* const file = OpenFromEnvironment();
    return file;
}

long long MonotonicMicroseconds() {
    // steady_clock is CLOCK_MONOTONIC on Linux, the clock of glovesim's log.
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool Enabled() {
    return TraceFile() != nullptr;
}

long long CallStart() {
    return TraceFile() != nullptr ? MonotonicMicroseconds() : 0;
}

void AnglesHandedOver(long long callStart, const JointCalibration (&table)[kJointCount],
                      const uint32_t (&anExt)[kSlotCount]) {
    std::FILE* const file = TraceFile();
    if (file == nullptr) return;
    const long long now = MonotonicMicroseconds();
    std::fprintf(file, "setaxe %lld\naxe %lld", now - callStart, now);
    for (const JointCalibration& record : table) {
        const uint32_t sample = FreshSample(record, anExt);
        if (sample != 0) std::fprintf(file, " %d:%u", SlotOfChannelNumber(record.an) + 1, sample);
    }
    std::fputc('\n', file);
}

}  // namespace live_trace
