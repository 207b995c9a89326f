// Showing part of the back buffer of the current GLX window without a swap
// (GLX_MESA_copy_sub_buffer): the copy leaves the back buffer as it was, so the next frame
// can be drawn over it. Its header names no Xlib type: Xlib's macros clash with Qt's names.
#pragma once

namespace platform::glx_copy {

// Whether a GLX context and window are current and the display can copy part of a back
// buffer.
bool AvailableForCurrent();

// Copies the pixels (from the bottom left) of the current window's back buffer to it; it
// waits for the drawing first. Does nothing where AvailableForCurrent is false.
void CopyCurrent(int x, int y, int width, int height);

}  // namespace platform::glx_copy
