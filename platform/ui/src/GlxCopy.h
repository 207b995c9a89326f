// Showing part of the back buffer of the current GLX window without a swap
// (GLX_MESA_copy_sub_buffer): the copy leaves the back buffer as it was, so the next frame
// can be drawn over it. Kept apart from the Qt code: Xlib's macros clash with Qt's names.
#pragma once

namespace ui::glx_copy {

// Whether the current context is GLX's and its display can copy part of a back buffer.
bool AvailableForCurrent();

// Copies the pixels (from the bottom left) of the current drawable's back buffer to it.
void CopyCurrent(int x, int y, int width, int height);

}  // namespace ui::glx_copy
