#include "AnglePanel.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "PanelGlyphs.h"
#include "PanelText.h"
#include "ViewerState.h"

char panelText[100];
static_assert(sizeof panelText == kPanelTextSize, "one buffer size for the panel lines");

namespace {

// The text of every line of the panel for one pose, the headings included, and the height
// each stands at.
struct PanelPage {
    static constexpr std::size_t kMaxLines = 32;
    char lines[kMaxLines][kPanelTextSize] = {};
    float y[kMaxLines] = {};
    std::size_t count = 0;

    bool operator==(const PanelPage& other) const {
        if (count != other.count) return false;
        for (std::size_t i = 0; i < count; ++i) {
            if (std::strcmp(lines[i], other.lines[i]) != 0) return false;
        }
        return true;
    }
};

// Viewer thread only. drawn: what the panel's back buffer holds; shown: what the screen
// shows (drawn, then swapped); shownValid: false until the first swap.
PanelPage g_drawn, g_shown;
bool g_shownValid = false;

// The lines the pose gives, in drawing order; a model short of objects shows the headings
// and the lines of what it has.
void FormatPage(const HandPose& pose, PanelPage& page) {
    page.count = 0;
    for (std::size_t i = 0; i < kPanelLineCount && page.count < PanelPage::kMaxLines; ++i) {
        const PanelLine& line = kPanelLines[i];
        if (line.heading == nullptr && line.object >= pose.objectCount) continue;
        FormatPanelLine(line, pose.rotation[line.object], page.lines[page.count],
                        sizeof page.lines[page.count]);
        page.y[page.count] = line.y;
        ++page.count;
    }
}

// The title, and the headings and values, each drawn as one bitmap; glyphs learnt at every
// line's place.
struct PanelLines {
    panel_glyphs::ComposedLines title, body;
    std::vector<panel_glyphs::TextLine> titleLines{1}, bodyLines;
    bool glyphsLearnt = false;
};

// Never destroyed: the viewer thread may still draw while the process ends.
PanelLines& Lines() {
    static PanelLines* const lines = new PanelLines;
    return *lines;
}

void DrawText(void* font, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        glutBitmapCharacter(font, static_cast<unsigned char>(*c));
    }
}

// The glyphs as they land at the title's and every line's place, learnt before the first
// frame clears the panel (the learning draws into it).
void LearnGlyphs(const PanelPage& page) {
    if (Lines().glyphsLearnt) return;
    Lines().glyphsLearnt = true;
    glRasterPos2f(0.3f, 0.92f);
    panel_glyphs::LearnAt(GLUT_BITMAP_HELVETICA_18);
    for (std::size_t i = 0; i < page.count; ++i) {
        glRasterPos2f(kPanelTextX, page.y[i]);
        panel_glyphs::LearnAt(GLUT_BITMAP_HELVETICA_10);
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
    FormatPage(pose, g_drawn);
    LearnGlyphs(g_drawn);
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
    // The glyphs of each font's lines as one bitmap: the pixels they would give one after
    // the other, in one operation.
    PanelLines& lines = Lines();
    lines.titleLines[0] = {0.3f, 0.92f, panelText};
    panel_glyphs::DrawLines(GLUT_BITMAP_HELVETICA_18, lines.titleLines, lines.title);

    glColor3f(1, 1, 1);
    lines.bodyLines.clear();
    for (std::size_t i = 0; i < g_drawn.count; ++i) {
        lines.bodyLines.push_back({kPanelTextX, g_drawn.y[i], g_drawn.lines[i]});
        std::memcpy(panelText, g_drawn.lines[i], sizeof panelText);
    }
    panel_glyphs::DrawLines(GLUT_BITMAP_HELVETICA_10, lines.bodyLines, lines.body);
}

void DisplayPanel() {
    std::lock_guard<std::mutex> frame(Viewer().frameLock);
    DrawPanelFrame();
    glutSwapBuffers();
    g_shown = g_drawn;
    g_shownValid = true;
    Viewer().panelFrames.fetch_add(1, std::memory_order_relaxed);
}

bool PanelTextChanged() {
    if (!g_shownValid) return true;
    static PanelPage now;
    FormatPage(TakePose(), now);
    return !(now == g_shown);
}
