#include "ScreenCopy.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
// The hook into the reading of events, for the exposures freeglut reads and handles itself.
#include <X11/Xlibint.h>

#include <atomic>

#include "GlxCopy.h"

namespace screen_copy {
namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// The viewer's windows: the 3D window and its panel.
constexpr int kMaxWatched = 2;

WireToEvent g_convertExpose = nullptr;
Display* g_display = nullptr;
Window g_watched[kMaxWatched] = {};
std::atomic<bool> g_exposed[kMaxWatched] = {};
int g_watchedCount = 0;

// Runs inside Xlib as each Expose event arrives, whoever reads it.
Bool NoteExpose(Display* display, XEvent* event, xEvent* wire) {
    const Bool kept = g_convertExpose != nullptr ? g_convertExpose(display, event, wire) : False;
    if (event->type == Expose) {
        for (int i = 0; i < g_watchedCount; ++i) {
            if (event->xexpose.window == g_watched[i]) g_exposed[i].store(true);
        }
    }
    return kept;
}

int WatchedIndex(Window window) {
    for (int i = 0; i < g_watchedCount; ++i) {
        if (g_watched[i] == window) return i;
    }
    return -1;
}

}  // namespace

void WatchExposures() {
    Display* const display = glXGetCurrentDisplay();
    const Window window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0 || WatchedIndex(window) >= 0) return;
    if (g_watchedCount == kMaxWatched || (g_display != nullptr && display != g_display)) return;
    g_watched[g_watchedCount] = window;
    ++g_watchedCount;
    if (g_display == nullptr) {
        g_display = display;
        g_convertExpose = XESetWireToEvent(display, Expose, NoteExpose);
    }
}

bool TakeExposed() {
    const int i = WatchedIndex(glXGetCurrentDrawable());
    return i >= 0 && g_exposed[i].exchange(false);
}

bool Available() {
    return platform::glx_copy::AvailableForCurrent();
}

void Copy(int x, int y, int width, int height) {
    platform::glx_copy::CopyCurrent(x, y, width, height);
}

void KeptPicture::DrewWhole() {
    holds_ = true;
    wholeUnshown_ = true;
    unshown_.clear();
}

void KeptPicture::DrewPart(const screen_bounds::PixelRect& r) {
    holds_ = true;
    if (!wholeUnshown_) unshown_.push_back(r);
}

void KeptPicture::Show(const int viewport[4]) {
    // What the X server exposed lost its pixels on the screen: the whole picture again.
    if (TakeExposed()) wholeUnshown_ = true;
    if (!Available()) {
        Swap();
        return;
    }
    if (wholeUnshown_) {
        Copy(viewport[0], viewport[1], viewport[2], viewport[3]);
    } else {
        for (const screen_bounds::PixelRect& r : screen_bounds::CopiesFor(std::move(unshown_))) {
            Copy(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
        }
    }
    wholeUnshown_ = false;
    unshown_.clear();
}

void KeptPicture::Swap() {
    TakeExposed();  // the screen gets the whole buffer
    glutSwapBuffers();
    holds_ = false;
    wholeUnshown_ = false;
    unshown_.clear();
}

}  // namespace screen_copy
