#include "ChartRenderer.h"

#include <GL/gl.h>

void ChartRenderer::Paint(int width, int height, const ChartSource* source) {
    glViewport(0, 0, width, height);
    // OpenGL's own coordinates: x and y from -1 to 1 across the viewport.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawGrid();
    m_lastVertexCount = 0;
    if (source) DrawTrace(width, height, *source);
}

void ChartRenderer::DrawGrid() {
    glEnable(GL_LINE_STIPPLE);
    glPushAttrib(GL_LINE_BIT);
    glLineStipple(3, 0xAAAA);  // dashes of 3 pixels lit and 3 dark
    glColor3f(1.0f, 1.0f, 1.0f);
    // Ten lines each way, from the right or top edge down to -0.8: none at -1.
    for (int n = 10; n > -10; n -= 2) {
        const float x = static_cast<float>(n) * 0.1f;
        glBegin(GL_LINES);
        glVertex2f(x, 1.0f);
        glVertex2f(x, -1.0f);
        glEnd();
    }
    for (int n = 10; n > -10; n -= 2) {
        const float y = static_cast<float>(n) * 0.1f;
        glBegin(GL_LINES);
        glVertex2f(1.0f, y);
        glVertex2f(-1.0f, y);
        glEnd();
    }
    // Back to the solid default pattern for the trace.
    glPopAttrib();
}

void ChartRenderer::DrawTrace(int width, int height, const ChartSource& source) {
    glColor3f(0.0f, 0.0f, 1.0f);
    const TraceScale scale = TraceScaleOf(source.sliderPosition, source.amplitude);
    const int32_t count = source.samples ? source.sampleCount : 0;
    // A scale that divides by zero leaves the grid alone.
    if (!scale.valid || count < 2) return;

    if (m_drawing == TraceDrawing::kEverySample) {
        glBegin(GL_LINE_STRIP);
        for (int32_t i = 1; i <= count; ++i)
            glVertex2f(TraceX(i, scale.sx), TraceY(source.samples[i - 1], scale.sy));
        glEnd();
        m_lastVertexCount = count;
        return;
    }

    const auto& pairs = m_reducer.Reduce(source.samples, count, scale, width, height);
    if (pairs.empty()) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(TracePoint), &pairs[0].x);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(pairs.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
    m_lastVertexCount = static_cast<int>(pairs.size());
}
