/*
 * Drives and inspects windows through the caller's own X connection, with synthetic events and
 * ordinary requests. Xlib buffers requests, so the functions that send events end in XFlush, which
 * only pushes them out, while those that destroy or resize end in XSync, which waits for the
 * server. Neither waits for the program that owns the window to react.
 */
#include "XWindows.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace viewer_test {

std::vector<Window> TopLevelWindows(Display* display) {
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    // Only direct children of the root are listed, so a window that a window manager has put
    // inside a frame would not appear. A failed query gives an empty list.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        result.assign(children, children + count);
        if (children != nullptr) XFree(children);
    }
    return result;
}

std::vector<Window> FindWindowsByTitle(Display* display, const std::string& title) {
    std::vector<Window> found;
    for (Window w : TopLevelWindows(display)) {
        char* name = nullptr;
        if (XFetchName(display, w, &name) && name != nullptr) {
            if (title == name) found.push_back(w);
            XFree(name);
        }
    }
    return found;
}

void SendDeleteWindow(Display* display, Window window) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window, whatever
    // events it selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

void SendKey(Display* display, Window window, char key) {
    const char text[2] = {key, '\0'};
    KeySym symbol = XStringToKeysym(text);
    // Letters and digits are their own keysym names, but these two are named "plus" and "minus",
    // so the lookup by character misses them.
    if (key == '+') symbol = XK_plus;
    if (key == '-') symbol = XK_minus;
    const KeyCode code = XKeysymToKeycode(display, symbol);
    // The shifted symbols of the keyboard map give the capitals.
    const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.x = event.xkey.y = 300;
    event.xkey.same_screen = True;
    event.xkey.keycode = code;
    event.xkey.state = shifted ? ShiftMask : 0;
    event.type = KeyPress;
    // Propagation is on: if no client selected key events on this window, the event moves up to an
    // ancestor where one did.
    XSendEvent(display, window, True, KeyPressMask, &event);
    event.type = KeyRelease;
    XSendEvent(display, window, True, KeyReleaseMask, &event);
    XFlush(display);
}

void Sync(Display* display) {
    XSync(display, False);
}

void DestroyWindow(Display* display, Window window) {
    XDestroyWindow(display, window);
    XSync(display, False);
}

void ResizeWindow(Display* display, Window window, int width, int height) {
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
}

std::vector<unsigned char> GrabWindow(Display* display, Window window, int& width, int& height) {
    std::vector<unsigned char> rgb;
    width = height = 0;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return rgb;
    // The window must be mapped and lie wholly on the screen, or the server answers with a
    // BadMatch error.
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return rgb;
    width = attributes.width;
    height = attributes.height;
    rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // XImage rows run from the top, so for a height of 100 output row 0 reads image row
            // 99.
            const unsigned long pixel = XGetPixel(image, x, height - 1 - y);
            unsigned char* out =
                &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)) *
                     3];
            // The shifts fit 8-bit channels with red in the highest of three bytes: pixel 0x336699
            // gives 51, 102, 153.
            out[0] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
            out[1] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
            out[2] = static_cast<unsigned char>(pixel & image->blue_mask);
        }
    }
    XDestroyImage(image);
    return rgb;
}

Window MapPlainWindow(Display* display, int x, int y, int width, int height) {
    XSetWindowAttributes attributes;
    attributes.override_redirect = False;
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    Window w = XCreateWindow(display, DefaultRootWindow(display), x, y,
                             static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
    // Selected before mapping, since a MapNotify sent earlier would be missed and the loop below
    // could block forever.
    XSelectInput(display, w, StructureNotifyMask);
    XMapWindow(display, w);
    XEvent event;
    do {
        // XNextEvent also flushes the pending requests; events other than MapNotify that arrive
        // first are dropped.
        XNextEvent(display, &event);
    } while (event.type != MapNotify);
    return w;
}

}  // namespace viewer_test
