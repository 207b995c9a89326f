// Work handed to the viewer thread from another thread: run by the viewer's loop, with
// the 3D window current. Tests and tools read pictures back this way.
#pragma once

#include <chrono>
#include <functional>

namespace viewer_tasks {

// Runs task on the viewer thread and waits until it has run. False when the viewer has
// not run it within timeout (not started, or stuck).
bool RunOnViewerThread(std::function<void()> task,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Waits until both windows have drawn their first frame.
bool WaitForViewer(std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Called by the viewer's loop.
bool HasPendingTasks();
void RunPendingTasks();

}  // namespace viewer_tasks
