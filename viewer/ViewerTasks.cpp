/*
 * Lets one thread have work done on another through a locked queue of shared entries.
 * RunOnViewerThread queues an entry, wakes the loop and sleeps until RunPendingTasks has run it
 * and marked it done. An entry's place in the queue tells its state: while still there it can be
 * withdrawn, once popped it will be run.
 */
#include "ViewerTasks.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "ViewerState.h"

namespace viewer_tasks {
namespace {

struct Task {
    std::function<void()> work;
    bool done = false;
};

struct TaskQueue {
    std::mutex lock;
    std::condition_variable doneSignal;
    std::deque<std::shared_ptr<Task>> pending;
};

TaskQueue& Queue() {
    static TaskQueue* const queue = new TaskQueue;
    return *queue;
}

}  // namespace

bool RunOnViewerThread(std::function<void()> task, std::chrono::milliseconds timeout) {
    TaskQueue& queue = Queue();
    auto entry = std::make_shared<Task>();
    entry->work = std::move(task);
    std::unique_lock<std::mutex> guard(queue.lock);
    queue.pending.push_back(entry);
    Viewer().wakeup.Wake();
    // Waiting releases the queue's lock; the predicate is needed because notify_all also wakes
    // callers whose own task is not done.
    if (queue.doneSignal.wait_for(guard, timeout, [&entry] { return entry->done; })) return true;
    // Not run in time: withdraw it so that it never runs after its caller has gone.
    for (auto it = queue.pending.begin(); it != queue.pending.end(); ++it) {
        if (*it == entry) {
            queue.pending.erase(it);
            return false;
        }
    }
    // No longer queued, so it is being run: wait without limit, as the work may use the caller's
    // variables. True can therefore come later than timeout.
    queue.doneSignal.wait(guard, [&entry] { return entry->done; });
    return true;
}

bool WaitForViewer(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Viewer().mainFrames.load() == 0 || Viewer().panelFrames.load() == 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool HasPendingTasks() {
    TaskQueue& queue = Queue();
    std::lock_guard<std::mutex> guard(queue.lock);
    return !queue.pending.empty();
}

void RunPendingTasks() {
    TaskQueue& queue = Queue();
    std::unique_lock<std::mutex> guard(queue.lock);
    while (!queue.pending.empty()) {
        std::shared_ptr<Task> entry = queue.pending.front();
        queue.pending.pop_front();
        // Unlocked while the work runs, so that other threads can queue or withdraw tasks
        // meanwhile.
        guard.unlock();
        entry->work();
        guard.lock();
        entry->done = true;
        queue.doneSignal.notify_all();
    }
}

}  // namespace viewer_tasks
