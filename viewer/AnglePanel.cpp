#include "AnglePanel.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "PanelGlyphs.h"
#include "PanelText.h"
#include "ScreenCopy.h"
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
// shows; shownValid: false until the first frame was shown.
PanelPage g_drawn, g_shown;
bool g_shownValid = false;

// Rows [y0, y1) of the panel, from the bottom; empty when y1 <= y0.
struct RowBand {
    int y0 = 0, y1 = 0;

    bool Empty() const { return y1 <= y0; }
    void Add(const RowBand& other) {
        if (other.Empty()) return;
        if (Empty()) {
            *this = other;
        } else {
            y0 = std::min(y0, other.y0), y1 = std::max(y1, other.y1);
        }
    }
};

// The picture of g_drawn stays in the panel's back buffer from one frame to the next, shown
// by copies of the rows that changed, as the 3D window's. Viewer thread only.
struct PanelBuffer {
    screen_copy::KeptPicture picture;
    bool reshaped = false;  // the next frame is swapped: the renderer takes the size then
    GLint viewport[4] = {};
};

// Never destroyed: the viewer thread may still draw while the process ends.
PanelBuffer& Buffer() {
    static PanelBuffer* const buffer = new PanelBuffer;
    return *buffer;
}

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
    // body: every line, for a whole picture; band: those that reach a band of rows.
    panel_glyphs::ComposedLines title, body, band;
    std::vector<panel_glyphs::TextLine> titleLines{1}, bodyLines, bandLines;
    bool glyphsLearnt = false;
    // The pixels the clear leaves (read once from a cleared buffer), and the texture of the
    // patches that replace the pixels of changed lines.
    bool groundKnown = false;
    GLubyte ground[4] = {};
    panel_glyphs::PatchTexture patchTexture;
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
    StopHereWhenExiting();
    Buffer().reshaped = true;
    Buffer().picture.Forget();
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, 1, 0, 1);
}

namespace {

std::vector<panel_glyphs::Patch>& Patches() {
    static std::vector<panel_glyphs::Patch>* const patches = new std::vector<panel_glyphs::Patch>;
    return *patches;
}

PanelPage& NewPage() {
    static PanelPage* const page = new PanelPage;
    return *page;
}

// Whether the lines of font at these places light rows of band: true also where that is
// not known (a glyph not learnt), so that such a line is drawn.
bool ReachesBand(void* font, const panel_glyphs::TextLine& line, const RowBand& band) {
    int lowest = 0, highest = 0;
    if (!panel_glyphs::RowsOf(font, line, lowest, highest)) return true;
    return lowest < band.y1 && highest >= band.y0;
}

// The rows where page differs from what the back buffer holds (drawn): from the lowest to
// the highest row of the lines whose text changed. One band, redrawn in one pass and shown
// by one copy: for the renderer, each pass and each copy costs more than the rows between
// the lines. False when the change is not one of line texts alone, or a line's rows are not
// known: the panel is then drawn whole.
bool ChangedRows(const PanelPage& drawn, const PanelPage& page, int height, RowBand& rows) {
    rows = RowBand{};
    if (drawn.count != page.count) return false;
    for (std::size_t i = 0; i < page.count; ++i) {
        if (drawn.y[i] != page.y[i]) return false;
        if (std::strcmp(drawn.lines[i], page.lines[i]) == 0) continue;
        int oldLow = 0, oldHigh = 0, newLow = 0, newHigh = 0;
        if (!panel_glyphs::RowsOf(GLUT_BITMAP_HELVETICA_10,
                                  {kPanelTextX, page.y[i], drawn.lines[i]}, oldLow, oldHigh) ||
            !panel_glyphs::RowsOf(GLUT_BITMAP_HELVETICA_10, {kPanelTextX, page.y[i], page.lines[i]},
                                  newLow, newHigh)) {
            return false;
        }
        rows.Add({std::max(0, std::min(oldLow, newLow)),
                  std::min(height, std::max(oldHigh, newHigh) + 1)});
    }
    return true;
}

// The panel's picture of page: the ground, the frame, the title and the lines. Within band
// (a pass scissored to those rows), only what reaches them: the pixels there are those of
// the whole picture.
void DrawPicture(const PanelPage& page, const RowBand* band) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    PanelLines& lines = Lines();
    if (band == nullptr && !lines.groundKnown) {
        // Every pixel is the ground now: one tells what the clear writes, in the buffer's own
        // format, for the patches of later frames.
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(viewport[0] + viewport[2] / 2, viewport[1] + viewport[3] / 2, 1, 1, GL_RGBA,
                     GL_UNSIGNED_BYTE, lines.ground);
        glPopClientAttrib();
        lines.groundKnown = glGetError() == GL_NO_ERROR;
    }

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
    lines.titleLines[0] = {0.3f, 0.92f, panelText};
    if (band == nullptr || ReachesBand(GLUT_BITMAP_HELVETICA_18, lines.titleLines[0], *band)) {
        panel_glyphs::DrawLines(GLUT_BITMAP_HELVETICA_18, lines.titleLines, lines.title);
    }

    glColor3f(1, 1, 1);
    std::vector<panel_glyphs::TextLine>& body = band == nullptr ? lines.bodyLines : lines.bandLines;
    body.clear();
    for (std::size_t i = 0; i < page.count; ++i) {
        const panel_glyphs::TextLine line{kPanelTextX, page.y[i], page.lines[i]};
        if (band == nullptr || ReachesBand(GLUT_BITMAP_HELVETICA_10, line, *band)) {
            body.push_back(line);
        }
    }
    panel_glyphs::DrawLines(GLUT_BITMAP_HELVETICA_10, body,
                            band == nullptr ? lines.body : lines.band);
}

// The patches that turn the lines of drawn into those of page: per line whose text
// changed, the box of the pixels that one text lights and the other does not, each pixel
// the line's colour where the new text lights it, else the ground. Nothing else is drawn in
// such a box: the title, the frame and the other lines keep their rows and columns apart
// from it. False when that is not known (a glyph not learnt, the ground not read yet), or a
// line comes near another's rows, the title or the frame: the rows are then redrawn.
bool LinePatches(const PanelPage& drawn, const PanelPage& page, const GLint viewport[4],
                 std::vector<panel_glyphs::Patch>& patches) {
    patches.clear();
    const PanelLines& lines = Lines();
    if (!lines.groundKnown || drawn.count != page.count) return false;
    // The rows every line and the title can light, whatever their text (the title as the
    // whole picture that read the ground drew it).
    int titleLow = 0, titleHigh = 0;
    if (!panel_glyphs::RowsOf(GLUT_BITMAP_HELVETICA_18, lines.titleLines[0], titleLow, titleHigh)) {
        return false;
    }
    std::vector<std::pair<int, int>> rows(page.count);
    for (std::size_t i = 0; i < page.count; ++i) {
        if (drawn.y[i] != page.y[i] ||
            !panel_glyphs::RowsOf(GLUT_BITMAP_HELVETICA_10, {kPanelTextX, page.y[i], page.lines[i]},
                                  rows[i].first, rows[i].second)) {
            return false;
        }
    }
    // The frame's lines run along the panel's edges: its first and last rows and columns.
    const int left = viewport[0] + 2, right = viewport[0] + viewport[2] - 3;
    const int bottom = viewport[1] + 2;
    const GLubyte ink[4] = {255, 255, 255, 255};  // the lines' colour, white
    std::vector<std::pair<int, int>> before, after;
    for (std::size_t i = 0; i < page.count; ++i) {
        if (std::strcmp(drawn.lines[i], page.lines[i]) == 0) continue;
        if (rows[i].first < bottom || rows[i].second >= titleLow - 1) return false;
        for (std::size_t j = 0; j < page.count; ++j) {
            if (j != i && rows[j].first <= rows[i].second + 1 &&
                rows[i].first <= rows[j].second + 1)
                return false;
        }
        before.clear(), after.clear();
        if (!panel_glyphs::LitPixels(GLUT_BITMAP_HELVETICA_10,
                                     {kPanelTextX, page.y[i], drawn.lines[i]}, before) ||
            !panel_glyphs::LitPixels(GLUT_BITMAP_HELVETICA_10,
                                     {kPanelTextX, page.y[i], page.lines[i]}, after)) {
            return false;
        }
        // Both texts over one grid of the line's rows: 1 where the old one lights, 2 where the
        // new one does.
        int x0 = INT32_MAX, x1 = INT32_MIN;
        for (const auto* lit : {&before, &after})
            for (const auto& p : *lit) x0 = std::min(x0, p.first), x1 = std::max(x1, p.first);
        if (x0 > x1) continue;  // neither text lights a pixel
        if (x0 < left || x1 > right) return false;
        const int y0 = rows[i].first, height = rows[i].second - rows[i].first + 1;
        const int width = x1 - x0 + 1;
        std::vector<unsigned char> grid(
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        auto cell = [&](const std::pair<int, int>& p) -> unsigned char& {
            return grid[static_cast<std::size_t>(p.second - y0) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(p.first - x0)];
        };
        for (const auto& p : before) cell(p) |= 1;
        for (const auto& p : after) cell(p) |= 2;
        panel_glyphs::Box box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned char c = grid[static_cast<std::size_t>(y * width + x)];
                if (c != 1 && c != 2) continue;
                box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
                box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
            }
        if (box.x0 > box.x1) continue;  // the same pixels
        panel_glyphs::Patch patch;
        patch.box = {x0 + box.x0, y0 + box.y0, x0 + box.x1, y0 + box.y1};
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x) {
                const GLubyte* colour =
                    grid[static_cast<std::size_t>(y * width + x)] & 2 ? ink : lines.ground;
                patch.rgba.insert(patch.rgba.end(), colour, colour + 4);
            }
        patches.push_back(std::move(patch));
    }
    return true;
}

}  // namespace

void DrawPanelFrame() {
    const HandPose pose = TakePose();
    glutSetWindow(Viewer().panelWindow);
    PanelBuffer& buffer = Buffer();
    PanelPage& page = NewPage();
    FormatPage(pose, page);
    if (!Lines().glyphsLearnt) {
        LearnGlyphs(page);
        buffer.picture.Forget();  // learning drew into the back buffer
    }
    glClearColor(0.25f, 0.25f, 0.25f, 0.0f);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    RowBand rows;
    const bool whole =
        !buffer.picture.Holds() || std::memcmp(viewport, buffer.viewport, sizeof viewport) != 0 ||
        !screen_copy::Available() || !ChangedRows(g_drawn, page, viewport[1] + viewport[3], rows);
    std::vector<panel_glyphs::Patch>& patches = Patches();
    if (whole) {
        DrawPicture(page, nullptr);
        buffer.picture.DrewWhole();
    } else if (!rows.Empty() && LinePatches(g_drawn, page, viewport, patches)) {
        // Only the pixels where the old and the new text of a line differ: the renderer
        // writes them as they are, with no clear of the rows (which it draws pixel by pixel)
        // and no other line drawn again.
        panel_glyphs::DrawPatches(patches, Lines().patchTexture);
        for (const panel_glyphs::Patch& patch : patches) {
            buffer.picture.DrewPart(
                {patch.box.x0, patch.box.y0, patch.box.x1 + 1, patch.box.y1 + 1});
        }
        Viewer().panelPartialFrames.fetch_add(1, std::memory_order_relaxed);
        Viewer().panelPatchFrames.fetch_add(1, std::memory_order_relaxed);
    } else if (!rows.Empty()) {
        // Only the rows of the lines whose text changed: they are cleared and get everything
        // the whole picture draws there, in the same order.
        glEnable(GL_SCISSOR_TEST);
        glScissor(viewport[0], rows.y0, viewport[2], rows.y1 - rows.y0);
        DrawPicture(page, &rows);
        glDisable(GL_SCISSOR_TEST);
        buffer.picture.DrewPart({viewport[0], rows.y0, viewport[0] + viewport[2], rows.y1});
        Viewer().panelPartialFrames.fetch_add(1, std::memory_order_relaxed);
    }
    std::memcpy(buffer.viewport, viewport, sizeof viewport);
    g_drawn = page;
    // The formatting buffer ends as the drawing of every line leaves it: the last line.
    for (std::size_t i = 0; i < g_drawn.count; ++i) {
        std::memcpy(panelText, g_drawn.lines[i], sizeof panelText);
    }
}

void RedrawWholePanelNextFrame() {
    Buffer().picture.Forget();
}

namespace {

// Shows what DrawPanelFrame drew since the last time, with the panel current. After a
// reshape the buffers are swapped, and the next frame is drawn whole.
void ShowPanelFrame() {
    PanelBuffer& buffer = Buffer();
    if (buffer.reshaped) {
        buffer.reshaped = false;
        buffer.picture.Swap();
    } else {
        buffer.picture.Show(buffer.viewport);
    }
}

}  // namespace

void DisplayPanel() {
    StopHereWhenExiting();
    DrawPanelFrame();
    ShowPanelFrame();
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
