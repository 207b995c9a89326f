/*
 * Keeps one offscreen pbuffer beside the window and moves pixels from it into the window's back
 * buffer. Prepare creates or reuses the buffer and has to succeed first; Render then fills it and
 * can read its depth back, and CopyInto blits rectangles from it. All three take the display and
 * context from the current GLX binding and share a single Layer. Render and CopyInto switch the
 * context's drawables and bind the window again before returning.
 */
#include "StillLayer.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace still_layer {
namespace {

using BlitFramebuffer = void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield,
                                 GLenum);

// The size describes the pbuffer and is compared by Prepare to decide on reuse. Once refused is
// set nothing clears it, so later calls to Prepare fail at once.
struct Layer {
    bool refused = false;
    BlitFramebuffer blit = nullptr;
    GLXPbuffer pbuffer = 0;
    int width = 0, height = 0;
};

Layer& TheLayer() {
    static Layer* const layer = new Layer;  // never destroyed, as the viewer's state
    return *layer;
}

// Set by the X error handler, which runs in whichever thread reads the error.
std::atomic<int> g_xError{0};

int NoteXError(Display*, XErrorEvent* event) {
    // Stores a non-zero value whatever the code, because 0 stands for no error in the check after
    // the calls.
    g_xError.store(event->error_code != 0 ? event->error_code : 1);
    return 0;
}

// The version string begins with its major number, so its first character settles 3 and above; a
// 2.1 context needs one of the extensions instead.
bool HasBlits() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return (version != nullptr && version[0] >= '3' && version[0] <= '9') ||
           (extensions != nullptr && (std::strstr(extensions, "GL_ARB_framebuffer_object") ||
                                      std::strstr(extensions, "GL_EXT_framebuffer_blit")));
}

// A pbuffer of the current context's configuration, or 0. X errors on the way (a server
// that refuses it) are caught here rather than ending the process; the handler is the
// process's for these few calls, once per window size.
GLXPbuffer CreatePbuffer(Display* display, GLXContext context, int width, int height) {
    // Delivers errors of earlier requests to the previous handler, so that they are not taken for
    // a failure of the pbuffer.
    XSync(display, False);
    g_xError.store(0);
    XErrorHandler previous = XSetErrorHandler(NoteXError);
    GLXPbuffer pbuffer = 0;
    int id = 0, count = 0;
    // Selecting by the context's own configuration id keeps the pbuffer compatible with it, as
    // making both current together requires.
    if (glXQueryContext(display, context, GLX_FBCONFIG_ID, &id) == Success) {
        const int wanted[] = {GLX_FBCONFIG_ID, id, None};
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), wanted, &count);
        if (configs != nullptr && count > 0) {
            const int size[] = {GLX_PBUFFER_WIDTH,
                                width,
                                GLX_PBUFFER_HEIGHT,
                                height,
                                GLX_PRESERVED_CONTENTS,
                                True,
                                None};
            pbuffer = glXCreatePbuffer(display, configs[0], size);
        }
        if (configs != nullptr) XFree(configs);
    }
    // X errors arrive asynchronously: the server must have answered the creation before the flag
    // is read and the handler put back.
    XSync(display, False);
    // The id is handed out on the client side and can be non-zero even when the server refused the
    // buffer, so the error flag decides. The second sync lets an error from the destroy reach
    // NoteXError too.
    if (g_xError.load() != 0 && pbuffer != 0) {
        glXDestroyPbuffer(display, pbuffer);
        pbuffer = 0;
        XSync(display, False);
    }
    XSetErrorHandler(previous);
    return pbuffer;
}

}  // namespace

bool Prepare(int width, int height) {
    Layer& layer = TheLayer();
    if (layer.refused || width <= 0 || height <= 0) return false;
    // At an unchanged size the buffer stays as it is, with whatever Render drew into it.
    if (layer.pbuffer != 0 && layer.width == width && layer.height == height) return true;
    Display* const display = glXGetCurrentDisplay();
    const GLXContext context = glXGetCurrentContext();
    int major = 0, minor = 0;
    // Pbuffers belong to GLX from 1.3 on. The blit support is tested apart from the address below,
    // since glXGetProcAddressARB may return a pointer for a function the context does not support.
    if (display == nullptr || context == nullptr || !glXQueryVersion(display, &major, &minor) ||
        (major == 1 && minor < 3) || !HasBlits()) {
        layer.refused = true;
        return false;
    }
    if (layer.blit == nullptr) {
        layer.blit = reinterpret_cast<BlitFramebuffer>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glBlitFramebuffer")));
    }
    // A new size needs a new pbuffer, whose contents are undefined until Render has drawn into it.
    if (layer.pbuffer != 0) {
        glXDestroyPbuffer(display, layer.pbuffer);
        layer.pbuffer = 0;
    }
    layer.pbuffer = layer.blit != nullptr ? CreatePbuffer(display, context, width, height) : 0;
    if (layer.pbuffer == 0) {
        layer.refused = true;
        return false;
    }
    layer.width = width, layer.height = height;
    return true;
}

void Render(const std::function<void()>& draw, const screen_bounds::PixelRect& reach,
            std::vector<float>* depth, int* depthBits) {
    Layer& layer = TheLayer();
    Display* const display = glXGetCurrentDisplay();
    const GLXContext context = glXGetCurrentContext();
    const GLXDrawable window = glXGetCurrentDrawable();
    // Cleared before any exit, so an empty vector tells the caller that no depth was obtained.
    if (depth != nullptr) depth->clear();
    if (layer.pbuffer == 0 || display == nullptr) return;
    // Viewport and matrices are state of the context, not of the drawable, so they carry over to
    // the pbuffer and draw() lands on the same pixels as in the window.
    glXMakeContextCurrent(display, layer.pbuffer, layer.pbuffer, context);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (depth != nullptr && viewport[2] > 0 && viewport[3] > 0) {
        if (depthBits != nullptr) glGetIntegerv(GL_DEPTH_BITS, depthBits);
        // Outside what the drawing reaches the depth is the clear's, 1: only the rest is
        // read, which the renderer converts pixel by pixel.
        const auto width = static_cast<std::size_t>(viewport[2]);
        depth->assign(width * static_cast<std::size_t>(viewport[3]), 1.0f);
        const int x0 = std::max(reach.x0, viewport[0]);
        const int y0 = std::max(reach.y0, viewport[1]);
        const int x1 = std::min(reach.x1, viewport[0] + viewport[2]);
        const int y1 = std::min(reach.y1, viewport[1] + viewport[3]);
        if (x0 < x1 && y0 < y1) {
            // Saves the caller's pixel store settings, which the calls below override until the
            // pop.
            glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            // Makes each row of the partial read advance by a full viewport row in depth. With an
            // 800 wide viewport at 0, 0 and a corner at (10, 20), reading starts at element 20 *
            // 800 + 10 = 16010.
            glPixelStorei(GL_PACK_ROW_LENGTH, viewport[2]);
            glPixelStorei(GL_PACK_SKIP_ROWS, 0);
            glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
            float* const corner = depth->data() +
                                  static_cast<std::size_t>(y0 - viewport[1]) * width +
                                  static_cast<std::size_t>(x0 - viewport[0]);
            glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_DEPTH_COMPONENT, GL_FLOAT, corner);
            glPopClientAttrib();
            // A failed read may leave the array partly filled; it is emptied rather than passed on
            // as valid depth.
            if (glGetError() != GL_NO_ERROR) depth->clear();
        }
    }
    glXMakeContextCurrent(display, window, window, context);
}

bool CopyInto(const std::vector<screen_bounds::PixelRect>& rects) {
    Layer& layer = TheLayer();
    Display* const display = glXGetCurrentDisplay();
    const GLXContext context = glXGetCurrentContext();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (layer.pbuffer == 0 || display == nullptr) return false;
    // Drains errors left by earlier calls, so that the check after the blits reports only what
    // happened from here on.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Read from the layer, draw into the window: both are framebuffer 0 of the context.
    // Only the read side changes, which keeps the window's buffers as they are.
    glXMakeContextCurrent(display, window, layer.pbuffer, context);
    for (const screen_bounds::PixelRect& r : rects) {
        // Source and destination are the same rectangle, so pixels are copied without scaling.
        // GL_NEAREST is the only filter allowed when depth is included.
        layer.blit(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
    const bool copied = glGetError() == GL_NO_ERROR;
    glXMakeContextCurrent(display, window, window, context);
    // Makes the next Prepare return false; the pbuffer itself is not destroyed here.
    if (!copied) layer.refused = true;
    return copied;
}

}  // namespace still_layer
