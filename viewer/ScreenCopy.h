// Showing parts of the current window's back buffer without a swap: the copy to the front
// leaves the back buffer as it was (GLX_MESA_copy_sub_buffer), where a swap would leave it
// undefined, so the picture can stay there from one frame to the next.
#pragma once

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

}  // namespace screen_copy
