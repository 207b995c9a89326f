#include "GlxCopy.h"

#include <GL/glx.h>

#include <cstring>

namespace platform::glx_copy {
namespace {

using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

CopySubBuffer Find() {
    Display* const display = glXGetCurrentDisplay();
    if (display == nullptr) return nullptr;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (extensions == nullptr || std::strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr)
        return nullptr;
    return reinterpret_cast<CopySubBuffer>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

// Looked up once, the first time a GLX window is current, whichever thread asks first: every
// connection of the process speaks to the same X server.
CopySubBuffer Function() {
    static const CopySubBuffer copy = Find();
    return copy;
}

}  // namespace

bool AvailableForCurrent() {
    // No GLX context current (another window system): no copy.
    if (glXGetCurrentContext() == nullptr || glXGetCurrentDrawable() == 0) return false;
    return Function() != nullptr;
}

void CopyCurrent(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0 || !AvailableForCurrent()) return;
    Function()(glXGetCurrentDisplay(), glXGetCurrentDrawable(), x, y, width, height);
}

}  // namespace platform::glx_copy
