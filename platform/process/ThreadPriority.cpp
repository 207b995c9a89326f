#include "ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

id_t CallingThread() {
    return static_cast<id_t>(syscall(SYS_gettid));
}

}  // namespace

int CallingThreadNice() {
    errno = 0;
    return getpriority(PRIO_PROCESS, CallingThread());
}

bool LowerCallingThreadPriority(int steps) {
    if (steps <= 0) return true;
    const int now = CallingThreadNice();
    const int wanted = now + steps > 19 ? 19 : now + steps;
    return setpriority(PRIO_PROCESS, CallingThread(), wanted) == 0;
}

}  // namespace platform
