// What the tests do to the viewer's windows from outside, as a user or a window manager.
#pragma once

#include <string>
#include <vector>

#include "XTypes.h"

namespace viewer_test {

// Top-level windows of the display whose WM_NAME is title, in stacking order (bottom first).
std::vector<XWindow> FindWindowsByTitle(XDisplay* display, const std::string& title);
// Top-level windows in stacking order, bottom first.
std::vector<XWindow> TopLevelWindows(XDisplay* display);
// Asks the window to close as a window manager does (WM_PROTOCOLS / WM_DELETE_WINDOW).
void SendDeleteWindow(XDisplay* display, XWindow window);
// Presses and releases a key over the window.
void SendKey(XDisplay* display, XWindow window, char key);
// Waits until the server has handled every request sent so far.
void Sync(XDisplay* display);
// Destroys a window of the test.
void DestroyWindow(XDisplay* display, XWindow window);
// Asks the server to give the window that size, as a user dragging its border would.
void ResizeWindow(XDisplay* display, XWindow window, int width, int height);
// The window's pixels as the screen shows them (its sub-windows included): red, green,
// blue bytes, bottom row first.
std::vector<unsigned char> GrabWindow(XDisplay* display, XWindow window, int& width, int& height);
// Maps a plain window at (x, y) of the given size and waits until it is shown.
XWindow MapPlainWindow(XDisplay* display, int x, int y, int width, int height);

}  // namespace viewer_test
