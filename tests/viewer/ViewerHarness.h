// Runs the viewer inside the test process, on its own X server, and reads its pictures
// back from the viewer thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "HandModel.h"
#include "XTypes.h"

namespace viewer_test {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // bottom row first, as OpenGL reads it

    const uint8_t* At(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)) *
                    3];
    }
    bool operator==(const Picture& o) const {
        return width == o.width && height == o.height && rgb == o.rgb;
    }
};

struct Message {
    std::string text;
    std::string caption;
};

// Starts, once per process, a private X server and the viewer in a fresh folder that
// prepare() fills (with hand.3ds and its textures). False when it could not start.
bool StartViewer(const std::function<void(const std::string& folder)>& prepare);

// The messages the viewer has shown so far.
std::vector<Message> ShownMessages();

// Draws one frame of the 3D window or of the panel and reads it back.
Picture ReadMainWindow();
Picture ReadPanel();

// The frame that SetAxe(angles) brings, whether it redrew only where objects moved, and a
// whole redraw of the same pose that draws every object itself (without the still layer):
// the two pictures must be the same.
struct PoseFrames {
    Picture drawn;
    Picture whole;
    bool partial = false;
};
PoseFrames DrawPoseBothWays(const float (&angles)[15]);

// The back buffer of the current window as it stands; on the viewer thread.
Picture ReadCurrentWindow();

// Runs work on the viewer thread with the 3D window current; fails the test if it cannot.
void OnViewerThread(const std::function<void()>& work);

// The joint values of object k, read under the viewer's lock.
std::array<float, 3> JointValues(int k);

// The X window of the 3D window and a connection of the test's own to its server.
XWindow MainXWindow();
XDisplay* TestDisplay();

}  // namespace viewer_test
