// The picture of the objects that come first in the drawing's order and that no joint
// value of the glove moves (the wrist, the palm, the thumb's base), colour and depth, kept
// in an offscreen GLX buffer of the 3D window's own configuration. A frame that redraws where
// fingers moved copies those pixels from it instead of drawing the palm again: its
// triangles are most of what the software renderer rasterises there. Its depth, read back
// once, tells which triangles of the fingers lie behind it and need not be drawn.
//
// The buffer is a pbuffer of the window's configuration, so that the renderer draws into it
// exactly as into the window (an OpenGL framebuffer object is stored upside down to the
// window, and its interpolation differs in the last bit), and the copy is the renderer's
// plain copy of equal buffers, depth included. Viewer thread only, with the 3D window
// current.
#pragma once

#include <functional>
#include <vector>

#include "ScreenBounds.h"

namespace still_layer {

// Whether the layer can be had at the window's size: GLX 1.3, framebuffer blits, and a
// pbuffer of the window's configuration. Once refused, never asked again.
bool Prepare(int width, int height);

// Draws into the layer with draw(), the window's viewport and matrices as they are, and
// gives its depth over the viewport in depth (rows bottom first), with the depth buffer's
// bits: read back within reach, the pixels that draw() can reach, and the clear's 1
// elsewhere. The window's back buffer does not keep its pixels across this: the frame must
// be drawn whole.
void Render(const std::function<void()>& draw, const screen_bounds::PixelRect& reach,
            std::vector<float>* depth, int* depthBits);

// Copies these rectangles of the layer, colour and depth, into the window's back buffer.
// False when the copy was refused (the layer is then given up): the caller draws them.
bool CopyInto(const std::vector<screen_bounds::PixelRect>& rects);

}  // namespace still_layer
