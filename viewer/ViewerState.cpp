/*
 * Passes the joint values and camera to the drawing thread as a snapshot guarded by a sequence
 * number. PublishPose makes the number odd, stores the values and makes it even again; TakePose
 * copies them and starts over unless it finds the same even number before and after. Writers must
 * exclude one another, since two at once could make the number even in mid-write.
 */
#include "ViewerState.h"

#include <algorithm>
#include <thread>

ViewerState& Viewer() {
    static ViewerState* const state = new ViewerState;
    return *state;
}

void PublishPose(ViewerState& viewer) {
    PublishedPose& out = viewer.published;
    const int count =
        std::min(viewer.model.objectCount, static_cast<int>(viewer.model.objects.size()));
    out.sequence.fetch_add(1, std::memory_order_acq_rel);  // odd: a write is in progress
    // Pairs with the acquire fence in TakePose: a reader that picks up a value stored below also
    // sees the odd number.
    std::atomic_thread_fence(std::memory_order_release);
    out.objectCount.store(count, std::memory_order_relaxed);
    for (int k = 0; k < kHandObjectCount; ++k) {
        for (int axis = 0; axis < 3; ++axis) {
            const float value =
                k < count ? viewer.model.objects[static_cast<std::size_t>(k)].rotation[axis] : 0.0f;
            out.rotation[k][axis].store(value, std::memory_order_relaxed);
        }
    }
    for (int i = 0; i < 3; ++i) out.eye[i].store(viewer.camera.eye[i], std::memory_order_relaxed);
    out.sceneTilt.store(viewer.camera.sceneTilt, std::memory_order_relaxed);
    out.sequence.fetch_add(1, std::memory_order_release);
}

HandPose TakePose() {
    const PublishedPose& in = Viewer().published;
    HandPose pose;
    for (;;) {
        const unsigned before = in.sequence.load(std::memory_order_acquire);
        if (before % 2 != 0) {
            std::this_thread::yield();  // a writer is inside: it never waits for us
            continue;
        }
        pose.objectCount = in.objectCount.load(std::memory_order_relaxed);
        for (int k = 0; k < kHandObjectCount; ++k) {
            for (int axis = 0; axis < 3; ++axis) {
                pose.rotation[k][axis] = in.rotation[k][axis].load(std::memory_order_relaxed);
            }
        }
        for (int i = 0; i < 3; ++i) pose.camera.eye[i] = in.eye[i].load(std::memory_order_relaxed);
        pose.camera.sceneTilt = in.sceneTilt.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // If before was 4 and a writer has since made it 5 or 6, the copy may mix two poses and is
        // taken again.
        if (in.sequence.load(std::memory_order_relaxed) == before) return pose;
    }
}

void StopHereWhenExiting() {
    ViewerState& viewer = Viewer();
    if (!viewer.exiting.load()) return;
    // Set before the endless sleep, because the exiting thread polls it to know that drawing has
    // ceased.
    viewer.stopped.store(true);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
