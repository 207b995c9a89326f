// The one viewer of the process: its model, camera, windows and the lock that keeps
// the main program's thread (SetAxe) and the viewer's thread (keys, drawing) apart.
#pragma once

#include <GL/gl.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "HandModel.h"
#include "RenderOptions.h"
#include "ViewCamera.h"
#include "Wakeup.h"

inline constexpr int kTextureTableSize = 100;
inline constexpr int kHandObjectCount = 20;

// The joint values and the camera as the last change left them, for the viewer thread to
// read without the lock: written under ViewerState::lock by whoever changed them (SetAxe,
// the keys, the load), read by every frame. A caller of SetAxe thus never waits for the
// viewer thread, whose priority is lower, to let go of a lock.
struct PublishedPose {
    std::atomic<unsigned> sequence{0};  // odd while a writer is inside
    std::atomic<int> objectCount{0};
    std::atomic<float> rotation[kHandObjectCount][3] = {};
    std::atomic<int> eye[3] = {ViewCamera::kRestEye[0], ViewCamera::kRestEye[1],
                               ViewCamera::kRestEye[2]};
    std::atomic<int> sceneTilt{ViewCamera().sceneTilt};
};

struct ViewerState {
    // Guards model rotations, objectCount and camera among their writers (SetAxe, the keys,
    // the load) and the threads that read the model itself.
    std::mutex lock;
    HandModel model;
    ViewCamera camera;
    PublishedPose published;
    RenderOptions options;  // viewer thread only
    GLuint textureTable[kTextureTableSize] = {};
    int mainWindow = 0;
    int panelWindow = 0;
    // Set by SetAxe when a value changed; the viewer's loop turns it into one redraw of the
    // newest pose, however many poses came meanwhile.
    std::atomic<bool> dirty{false};
    std::atomic<bool> raiseRequested{false};
    // Ends the viewer loop's sleep: new pose, task or raise request (any thread).
    platform::Wakeup wakeup;
    // Viewer thread only: the display lists of the model's objects (0: none), the start
    // of the last frame of the 3D window, and a reshape not yet followed by a frame.
    GLuint objectLists = 0;
    int objectListCount = 0;
    std::chrono::steady_clock::time_point lastMainFrame{};
    bool reshaped = false;
    // When the process ends from another thread, exiting is set before the libraries
    // under OpenGL are torn down, and the viewer thread stops for good at its next step,
    // between two uses of OpenGL, and sets stopped (see StopDrawingAtExit).
    std::atomic<bool> exiting{false};
    std::atomic<bool> stopped{false};
    std::atomic<std::thread::id> thread{};
    std::atomic<long> mainFrames{0};
    std::atomic<long> panelFrames{0};
    // Frames of the 3D window that redrew only the parts where objects moved.
    std::atomic<long> partialFrames{0};
    // Frames of the panel that redrew only the rows of the lines whose text changed, and
    // among them those that wrote only the pixels where a line's old and new text differ.
    std::atomic<long> panelPartialFrames{0};
    std::atomic<long> panelPatchFrames{0};
    // Frames of the 3D window that started from the still layer instead of drawing the palm.
    std::atomic<long> layerFrames{0};
};

// Never destroyed: the viewer thread may still draw while the process ends.
ViewerState& Viewer();

// On the viewer thread, before each use of OpenGL that does not belong to a frame under
// way: once the process ends, stops the thread here for good.
void StopHereWhenExiting();

// The joint values one frame draws, copied under the lock at the start of the frame so
// that SetAxe, which may run meanwhile, never shows half in a picture.
struct HandPose {
    int objectCount = 0;
    float rotation[kHandObjectCount][3] = {};
    ViewCamera camera;
};

// Copies the model's joint values and the camera into the published pose; called with the
// lock held, after every change.
void PublishPose(ViewerState& viewer);

// The published pose, as one writer left it whole.
HandPose TakePose();
