/*
 * Each canvas is a freeglut window whose back buffer Read copies into a Frame; Read takes the
 * current window, so MakeCurrent comes first.
 */
#include "GlCanvas.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

namespace {
bool g_glutReady = false;
}

GlCanvas::GlCanvas(int width, int height) : m_width(width), m_height(height) {
    // freeglut treats a second glutInit as a fatal error.
    if (!g_glutReady) {
        int argc = 1;
        char name[] = "chart-test";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
        g_glutReady = true;
    }
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(width, height);
    m_window = glutCreateWindow("chart");
}

GlCanvas::~GlCanvas() {
    if (m_window) glutDestroyWindow(m_window);
}

void GlCanvas::MakeCurrent() {
    glutSetWindow(m_window);
}

Frame GlCanvas::Read() {
    glFinish();
    Frame frame;
    frame.width = m_width;
    frame.height = m_height;
    frame.pixels.resize(static_cast<size_t>(m_width * m_height));
    glReadBuffer(GL_BACK);
    // Frame packs 3-byte pixels without gaps; the default alignment of 4 would pad a 5-pixel row
    // from 15 bytes to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGB, GL_UNSIGNED_BYTE, frame.pixels.data());
    return frame;
}
