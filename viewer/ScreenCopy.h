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

}  // namespace screen_copy
