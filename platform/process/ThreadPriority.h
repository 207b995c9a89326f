// The scheduling priority of the calling thread.
#pragma once

namespace platform {

// Makes the calling thread yield to the process's other threads: its nice value goes up
// by steps (0..19, Linux nice values are per thread); the threads it creates afterwards
// start with the same value. False when the system refused.
bool LowerCallingThreadPriority(int steps);

// The nice value of the calling thread.
int CallingThreadNice();

}  // namespace platform
