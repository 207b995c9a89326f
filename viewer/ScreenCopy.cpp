#include "ScreenCopy.h"

#include <GL/glx.h>
// The hook into the reading of events, for the exposures freeglut reads and handles itself.
#include <X11/Xlibint.h>

#include <atomic>

#include "GlxCopy.h"

namespace screen_copy {
namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

WireToEvent g_convertExpose = nullptr;
Window g_watched = 0;
std::atomic<bool> g_exposed{false};

// Runs inside Xlib as each Expose event arrives, whoever reads it.
Bool NoteExpose(Display* display, XEvent* event, xEvent* wire) {
    const Bool kept = g_convertExpose != nullptr ? g_convertExpose(display, event, wire) : False;
    if (event->type == Expose && event->xexpose.window == g_watched) g_exposed.store(true);
    return kept;
}

}  // namespace

void WatchExposures() {
    Display* const display = glXGetCurrentDisplay();
    if (display == nullptr || g_watched != 0) return;
    g_watched = glXGetCurrentDrawable();
    g_convertExpose = XESetWireToEvent(display, Expose, NoteExpose);
}

bool TakeExposed() {
    return g_exposed.exchange(false);
}

bool Available() {
    return platform::glx_copy::AvailableForCurrent();
}

void Copy(int x, int y, int width, int height) {
    platform::glx_copy::CopyCurrent(x, y, width, height);
}

}  // namespace screen_copy
