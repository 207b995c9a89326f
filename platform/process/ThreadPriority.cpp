#include "ThreadPriority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kLowestNice = 19;

id_t CallingThread() {
    return static_cast<id_t>(syscall(SYS_gettid));
}

}  // namespace

bool YieldCoresToOtherThreads() {
    // On Linux, pid 0 names the calling thread, not the whole process.
    sched_param parameters{};
    parameters.sched_priority = 0;
    if (sched_setscheduler(0, SCHED_IDLE, &parameters) == 0) return true;
    return setpriority(PRIO_PROCESS, CallingThread(), kLowestNice) == 0;
}

bool CallingThreadYieldsCores() {
    return sched_getscheduler(0) == SCHED_IDLE ||
           getpriority(PRIO_PROCESS, CallingThread()) == kLowestNice;
}

}  // namespace platform
