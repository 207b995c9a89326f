#include "SoftwareRendering.h"

#include <sched.h>

#include <cstdlib>

namespace platform {
namespace {

constexpr int kFewCores = 2;

// The cores this process may run on (its affinity, as taskset sets it); 0 when unknown.
int ProcessCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) return CPU_COUNT(&cores);
    return 0;
}

}  // namespace

std::string RasteriserThreadsFor(int cores, const char* current) {
    if (current != nullptr) return "";
    return cores > 0 && cores <= kFewCores ? "0" : "";
}

void ChooseRasteriserThreads() {
    const std::string value = RasteriserThreadsFor(ProcessCores(), std::getenv("LP_NUM_THREADS"));
    if (!value.empty()) setenv("LP_NUM_THREADS", value.c_str(), 0);
}

}  // namespace platform
