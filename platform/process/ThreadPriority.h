// The scheduling priority of the calling thread.
#pragma once

namespace platform {

// From now on the calling thread, and every thread it starts afterwards, takes a core only
// when no thread of ordinary priority wants it (Linux's idle scheduling class): it never
// preempts them when it wakes up, and it still gets a small share of a busy core, so it is
// slowed, never stopped. Failing that, it gets the lowest ordinary priority (nice 19).
// False when neither could be had.
bool YieldCoresToOtherThreads();

// True when the calling thread yields its cores so.
bool CallingThreadYieldsCores();

}  // namespace platform
