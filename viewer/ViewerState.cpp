#include "ViewerState.h"

#include <algorithm>

ViewerState& Viewer() {
    static ViewerState* const state = new ViewerState;
    return *state;
}

HandPose TakePose() {
    ViewerState& viewer = Viewer();
    HandPose pose;
    std::lock_guard<std::mutex> guard(viewer.lock);
    pose.objectCount =
        std::min(viewer.model.objectCount, static_cast<int>(viewer.model.objects.size()));
    for (int k = 0; k < std::min(pose.objectCount, kHandObjectCount); ++k) {
        for (int axis = 0; axis < 3; ++axis) {
            pose.rotation[k][axis] =
                viewer.model.objects[static_cast<std::size_t>(k)].rotation[axis];
        }
    }
    pose.camera = viewer.camera;
    return pose;
}
