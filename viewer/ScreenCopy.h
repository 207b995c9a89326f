// Showing parts of the current window's back buffer without a swap: the copy to the front
// leaves the back buffer as it was (GLX_MESA_copy_sub_buffer), where a swap would leave it
// undefined, so the picture can stay there from one frame to the next.
#pragma once

#include <vector>

#include "ScreenBounds.h"

namespace screen_copy {

// False when the display cannot copy parts of the back buffer: frames then swap whole.
bool Available();

// Copies the rectangle (from the bottom left, in pixels) of the current window's back buffer
// to the screen; it waits for the drawing first.
void Copy(int x, int y, int width, int height);

// From now on, notes every part of the current window that the X server exposes (a window
// above it went away, it was mapped again): what the screen shows there is lost, and only
// a copy of the whole picture gives it back. Call once per window (the 3D window and its
// panel), with the window current, all on the viewer's one connection.
void WatchExposures();

// True once after the current window, watched, was exposed since the last call.
bool TakeExposed();

// A window's picture kept in its back buffer from one frame to the next, and what of it the
// screen does not show yet: the 3D window's and the panel's. Viewer thread only.
class KeptPicture {
public:
    // Whether the back buffer holds the window's picture, so that a frame may redraw part of
    // it; false first, after a swap, and when something else drew into the buffer.
    bool Holds() const { return holds_; }
    void Forget() { holds_ = false; }

    // A frame drew the whole picture, or the part r of it, into the back buffer.
    void DrewWhole();
    void DrewPart(const screen_bounds::PixelRect& r);

    // Shows what the frames drew since the last time, with the window current and its
    // viewport as given: all of it after an exposure. Where the display cannot copy part of
    // a back buffer, the buffers are swapped (see Swap).
    void Show(const int viewport[4]);

    // Swaps the buffers: the screen shows the whole back buffer, which then holds nothing.
    void Swap();

private:
    bool holds_ = false;
    bool wholeUnshown_ = false;
    std::vector<screen_bounds::PixelRect> unshown_;
};

}  // namespace screen_copy
