#include "Wakeup.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

Wakeup::Wakeup() : eventFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Wakeup::~Wakeup() {
    if (eventFd_ >= 0) close(eventFd_);
}

void Wakeup::Wake() {
    const uint64_t one = 1;
    // A full counter (never in practice) still leaves the sleeper woken.
    while (write(eventFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void Wakeup::Wait(int fd, int timeoutMs) {
    pollfd watched[2] = {{eventFd_, POLLIN, 0}, {fd, POLLIN, 0}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    if (eventFd_ < 0) {
        // No event counter could be had: wake up often enough to find new work.
        watched[0].fd = -1;
        if (timeoutMs < 0 || timeoutMs > 5) timeoutMs = 5;
    }
    while (poll(watched, count, timeoutMs) < 0 && errno == EINTR) {
    }
    if (eventFd_ >= 0) {
        uint64_t wakes = 0;
        while (read(eventFd_, &wakes, sizeof wakes) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace platform
