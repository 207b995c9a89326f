#include "ScreenCopy.h"

#include <GL/glx.h>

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

}  // namespace

bool Available() {
    return Function() != nullptr;
}

void Copy(int x, int y, int width, int height) {
    if (Function() == nullptr || width <= 0 || height <= 0) return;
    Function()(glXGetCurrentDisplay(), glXGetCurrentDrawable(), x, y, width, height);
}

}  // namespace screen_copy
