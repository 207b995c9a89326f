/*
 * Finds the driver's function for copying part of the back buffer and keeps it for later copies.
 * AvailableForCurrent has to succeed once before CopyCurrent does anything, since it alone fills
 * the shared pointer; a failed search leaves it null and is repeated on the next call.
 */
#include "GlxCopy.h"

#include <GL/glx.h>

#include <cstring>

namespace ui::glx_copy {
namespace {

using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

CopySubBuffer Find() {
    Display* const display = glXGetCurrentDisplay();
    if (display == nullptr || glXGetCurrentDrawable() == 0) return nullptr;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    // glXGetProcAddressARB may return a non-null address for a function the driver lacks, so the
    // extension string decides.
    if (extensions == nullptr || std::strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr)
        return nullptr;
    return reinterpret_cast<CopySubBuffer>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

CopySubBuffer g_copy = nullptr;

}  // namespace

bool AvailableForCurrent() {
    // No GLX context current (another window system): no copy.
    if (glXGetCurrentContext() == nullptr) return false;
    if (g_copy == nullptr) g_copy = Find();
    return g_copy != nullptr;
}

void CopyCurrent(int x, int y, int width, int height) {
    if (g_copy == nullptr || width <= 0 || height <= 0) return;
    g_copy(glXGetCurrentDisplay(), glXGetCurrentDrawable(), x, y, width, height);
}

}  // namespace ui::glx_copy
