#include "AnglePanel.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cstdio>
#include <mutex>

#include "PanelText.h"
#include "ViewerState.h"

char panelText[100];
static_assert(sizeof panelText == kPanelTextSize, "one buffer size for the panel lines");

namespace {

void DrawText(void* font, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        glutBitmapCharacter(font, static_cast<unsigned char>(*c));
    }
}

}  // namespace

void DrawSmallText(const char* text) {
    DrawText(GLUT_BITMAP_HELVETICA_10, text);
}

void DrawTitleText(const char* text) {
    DrawText(GLUT_BITMAP_HELVETICA_18, text);
}

void ReshapePanel(int width, int height) {
    std::lock_guard<std::mutex> frame(Viewer().frameLock);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, 1, 0, 1);
}

void DrawPanelFrame() {
    const HandPose pose = TakePose();
    glutSetWindow(Viewer().panelWindow);
    glClearColor(0.25f, 0.25f, 0.25f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glColor3f(0, 1, 0);
    glBegin(GL_LINE_LOOP);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.99f);
    glVertex2f(0.999f, 0.99f);
    glVertex2f(0.999f, 0.0f);
    glEnd();

    // The colour of a bitmap text is the one current when its raster position is set.
    glColor3f(1, 0, 1);
    glRasterPos2f(0.3f, 0.92f);
    std::snprintf(panelText, sizeof panelText, " Angles ");
    DrawTitleText(panelText);

    glColor3f(1, 1, 1);
    for (std::size_t i = 0; i < kPanelLineCount; ++i) {
        const PanelLine& line = kPanelLines[i];
        // A model short of objects shows the headings and the lines of what it has.
        if (line.heading == nullptr && line.object >= pose.objectCount) continue;
        glRasterPos2f(kPanelTextX, line.y);
        FormatPanelLine(line, pose.rotation[line.object], panelText, sizeof panelText);
        DrawSmallText(panelText);
    }
}

void DisplayPanel() {
    std::lock_guard<std::mutex> frame(Viewer().frameLock);
    DrawPanelFrame();
    glutSwapBuffers();
    Viewer().panelFrames.fetch_add(1, std::memory_order_relaxed);
}
