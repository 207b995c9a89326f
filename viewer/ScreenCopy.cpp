#include "ScreenCopy.h"

#include <GL/glx.h>
// The hook into the reading of events, for the exposures freeglut reads and handles itself.
#include <X11/Xlibint.h>

#include <atomic>
#include <cstring>

namespace screen_copy {
namespace {

using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

CopySubBuffer Find() {
    Display* const display = glXGetCurrentDisplay();
    if (display == nullptr) return nullptr;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (extensions == nullptr || std::strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<CopySubBuffer>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

// Looked up once, the first time a window of the viewer is current.
CopySubBuffer Function() {
    static const CopySubBuffer copy = Find();
    return copy;
}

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
    return Function() != nullptr;
}

void Copy(int x, int y, int width, int height) {
    if (Function() == nullptr || width <= 0 || height <= 0) return;
    Function()(glXGetCurrentDisplay(), glXGetCurrentDrawable(), x, y, width, height);
}

}  // namespace screen_copy
