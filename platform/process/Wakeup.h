// Lets one thread sleep until a file descriptor has input or another thread wakes it:
// the viewer's loop waits so for its X connection and for new work (a pose, a task).
#pragma once

namespace platform {

class Wakeup {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    // From any thread: the current or next Wait returns at once. Wakes that come before
    // the sleeper looks merge into one.
    void Wake();

    // Sleeps until fd (ignored when negative) has input, Wake was called since the last
    // Wait returned, or timeoutMs milliseconds have passed (never when negative).
    void Wait(int fd, int timeoutMs);

private:
    int eventFd_ = -1;
};

}  // namespace platform
