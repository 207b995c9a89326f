#define GL_GLEXT_PROTOTYPES 1
#include "PanelGlyphs.h"

#include <GL/freeglut.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace panel_glyphs {
namespace {

// The characters the panel's lines can hold (headings, digits, signs, "nan", "inf").
constexpr int kFirst = 32, kLast = 126;
// Each glyph is drawn in a cell of its own while learnt, far enough from its neighbours.
constexpr int kCell = 48, kInset = 16;

struct GlyphImage {
    int advance = 0;
    std::vector<std::pair<int, int>> pixels;  // from the floor of the raster position
};

struct GlyphTable {
    void* font = nullptr;
    float phase[2] = {0, 0};
    bool usable = false;
    GlyphImage glyph[kLast + 1];
    // The rows that any of the glyphs lights, from the floor of the raster position.
    int lowestRow = 0, highestRow = -1;
};

// Never destroyed: the viewer thread may still draw while the process ends.
std::vector<GlyphTable>& Tables() {
    static std::vector<GlyphTable>* const tables = new std::vector<GlyphTable>;
    return *tables;
}

float Phase(float v) {
    return v - std::floor(v);
}

// Where glyphs drawn now land: the floor of the current raster position and its phase;
// false when the position is not valid.
bool RasterPlace(int floors[2], float phase[2]) {
    GLint valid = 0;
    glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    if (!valid) return false;
    GLfloat position[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
    floors[0] = static_cast<int>(std::floor(position[0]));
    floors[1] = static_cast<int>(std::floor(position[1]));
    phase[0] = Phase(position[0]);
    phase[1] = Phase(position[1]);
    return true;
}

const GlyphTable* FindTable(void* font, const float phase[2]) {
    for (const GlyphTable& table : Tables()) {
        if (table.font == font && table.phase[0] == phase[0] && table.phase[1] == phase[1]) {
            return &table;
        }
    }
    return nullptr;
}

// Draws every glyph white on black at the phase, reads the pixels back, and keeps, for each,
// the pixels it lit and how far it moved the raster position. Unusable when a glyph does not
// move it by whole pixels (the next glyph would land at another phase) or overflows its cell.
GlyphTable Learn(void* font, const float phase[2]) {
    GlyphTable table;
    table.font = font;
    table.phase[0] = phase[0];
    table.phase[1] = phase[1];
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int columns = viewport[2] / kCell, rows = viewport[3] / kCell;
    if (columns <= 0 || rows <= 0) return table;
    GLfloat clear[4], colour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(viewport[2]) *
                                      static_cast<std::size_t>(viewport[3]) * 3);
    bool usable = true;
    for (int first = kFirst; first <= kLast && usable; first += columns * rows) {
        const int last = std::min(kLast, first + columns * rows - 1);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 1, 1);
        for (int c = first; c <= last; ++c) {
            const int i = c - first;
            const float x = static_cast<float>(viewport[0] + (i % columns) * kCell + kInset);
            const float y = static_cast<float>(viewport[1] + (i / columns) * kCell + kInset);
            glWindowPos2f(x + phase[0], y + phase[1]);
            glutBitmapCharacter(font, c);
            GLfloat after[4];
            glGetFloatv(GL_CURRENT_RASTER_POSITION, after);
            const float advance = after[0] - (x + phase[0]);
            if (advance != std::round(advance) || after[1] != y + phase[1]) usable = false;
            table.glyph[c].advance = static_cast<int>(std::lround(advance));
        }
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(viewport[0], viewport[1], viewport[2], viewport[3], GL_RGB, GL_UNSIGNED_BYTE,
                     pixels.data());
        glPopClientAttrib();
        for (int c = first; c <= last; ++c) {
            const int i = c - first;
            const int cellX = (i % columns) * kCell, cellY = (i / columns) * kCell;
            for (int y = cellY; y < cellY + kCell; ++y) {
                for (int x = cellX; x < cellX + kCell; ++x) {
                    const unsigned char* p = &pixels[(static_cast<std::size_t>(y) *
                                                          static_cast<std::size_t>(viewport[2]) +
                                                      static_cast<std::size_t>(x)) *
                                                     3];
                    if ((p[0] | p[1] | p[2]) == 0) continue;
                    if (x == cellX || y == cellY || x == cellX + kCell - 1 ||
                        y == cellY + kCell - 1) {
                        usable = false;  // the glyph reaches its neighbours' cells
                    }
                    const int row = y - cellY - kInset;
                    table.glyph[c].pixels.emplace_back(x - cellX - kInset, row);
                    if (table.highestRow < table.lowestRow) {  // the first lit pixel
                        table.lowestRow = table.highestRow = row;
                    } else {
                        table.lowestRow = std::min(table.lowestRow, row);
                        table.highestRow = std::max(table.highestRow, row);
                    }
                }
            }
        }
    }
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glColor4fv(colour);
    table.usable = usable;
    return table;
}

void DrawGlyphByGlyph(void* font, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        glutBitmapCharacter(font, static_cast<unsigned char>(*c));
    }
}

}  // namespace

void LearnAt(void* font) {
    int floors[2];
    float phase[2];
    if (!RasterPlace(floors, phase) || FindTable(font, phase) != nullptr) return;
    Tables().push_back(Learn(font, phase));
}

namespace {

// Where a line's glyphs land: the floor of its raster position and its phase.
bool Place(const TextLine& line, int floors[2], float phase[2]) {
    glRasterPos2f(line.x, line.y);
    return RasterPlace(floors, phase);
}

bool Learnt(const GlyphTable* table, const std::string& text) {
    if (table == nullptr || !table->usable) return false;
    for (unsigned char c : text) {
        if (c < kFirst || c > kLast) return false;
    }
    return true;
}

// The bitmap of every composable line: each glyph's pixels moved by the advances of the
// glyphs before it and by its line's place from the first line's.
void Compose(void* font, ComposedLines& composed) {
    const std::size_t count = composed.texts.size();
    composed.composed.assign(count, false);
    composed.any = false;
    composed.alpha.clear();
    composed.boxes.clear();
    std::vector<std::pair<int, int>> lit;
    // The bitmap is placed from the first line's raster position, which must exist.
    for (std::size_t i = 0; i < count && composed.places[0] != INT32_MIN; ++i) {
        const int* place = &composed.places[i * 2];
        if (place[0] == INT32_MIN) continue;  // no valid raster position: nothing to draw
        const GlyphTable* table = FindTable(font, &composed.phases[i * 2]);
        if (!Learnt(table, composed.texts[i])) continue;
        composed.composed[i] = true;
        composed.any = true;
        const int dx = place[0] - composed.places[0], dy = place[1] - composed.places[1];
        int advance = 0;
        const std::size_t firstPixel = lit.size();
        for (unsigned char c : composed.texts[i]) {
            for (const auto& p : table->glyph[c].pixels) {
                lit.emplace_back(p.first + advance + dx, p.second + dy);
            }
            advance += table->glyph[c].advance;
        }
        if (lit.size() == firstPixel) continue;
        // The line's own box, so that its rectangle covers its pixels and few others.
        Box box{lit[firstPixel].first, lit[firstPixel].second, lit[firstPixel].first,
                lit[firstPixel].second};
        for (std::size_t k = firstPixel; k < lit.size(); ++k) {
            box.x0 = std::min(box.x0, lit[k].first), box.x1 = std::max(box.x1, lit[k].first);
            box.y0 = std::min(box.y0, lit[k].second), box.y1 = std::max(box.y1, lit[k].second);
        }
        composed.boxes.push_back(box);
    }
    composed.width = composed.height = 0;
    composed.xorig = composed.yorig = 0;
    if (lit.empty()) return;
    int x0 = lit[0].first, x1 = x0, y0 = lit[0].second, y1 = y0;
    for (const auto& p : lit) {
        x0 = std::min(x0, p.first), x1 = std::max(x1, p.first);
        y0 = std::min(y0, p.second), y1 = std::max(y1, p.second);
    }
    composed.width = x1 - x0 + 1;
    composed.height = y1 - y0 + 1;
    const std::size_t stride = static_cast<std::size_t>(composed.width);
    composed.alpha.assign(stride * static_cast<std::size_t>(composed.height), 0);
    for (const auto& p : lit) {
        const std::size_t column = static_cast<std::size_t>(p.first - x0);
        const std::size_t row = static_cast<std::size_t>(p.second - y0);
        composed.alpha[row * stride + column] = 255;
    }
    composed.textureCurrent = false;
    // Its lower left lands at the floor of the first line's raster position moved by
    // (x0, y0), where the glyphs' own pixels were.
    composed.xorig = static_cast<GLfloat>(-x0);
    composed.yorig = static_cast<GLfloat>(-y0);
    for (Box& box : composed.boxes) {
        box.x0 -= x0, box.x1 -= x0;
        box.y0 -= y0, box.y1 -= y0;
    }
}

GLsizei PowerOfTwoAtLeast(GLsizei n) {
    GLsizei p = 1;
    while (p < n) p *= 2;
    return p;
}

// Makes the texture of the composed bitmap current, sending the bitmap when the texture
// does not hold it yet. The texture is made at the first draw, in the panel's context,
// which lasts as long as the viewer's windows: the process.
void BindComposedTexture(ComposedLines& composed) {
    if (composed.texture == 0) {
        glGenTextures(1, &composed.texture);
        composed.textureWidth = composed.textureHeight = 0;
        composed.textureCurrent = false;
    }
    glBindTexture(GL_TEXTURE_2D, composed.texture);
    if (composed.textureCurrent) return;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Sides of powers of two, as any OpenGL takes them, grown only when the bitmap does not
    // fit; the bitmap fills its lower left corner.
    if (composed.textureWidth < composed.width || composed.textureHeight < composed.height) {
        composed.textureWidth = PowerOfTwoAtLeast(composed.width);
        composed.textureHeight = PowerOfTwoAtLeast(composed.height);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, composed.textureWidth, composed.textureHeight, 0,
                     GL_ALPHA, GL_UNSIGNED_BYTE, nullptr);
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, composed.width, composed.height, GL_ALPHA,
                    GL_UNSIGNED_BYTE, composed.alpha.data());
    glPopClientAttrib();
    composed.textureCurrent = true;
}

// Vertices in window coordinates from here on, until PopWindowCoordinates puts the
// matrices back.
void PushWindowCoordinates(const GLint viewport[4]) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1.0,
            1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void PopWindowCoordinates() {
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// The pixels glBitmap would light for the composed bitmap at a raster position whose floor
// is (floorX, floorY), in the current colour: its lower left pixel at the floor moved by
// the origin. One rectangle with its edges on pixel edges, in window coordinates, samples
// each texel at a pixel centre; the alpha test keeps the lit ones, in the current colour
// (the texture only gives the alpha).
void DrawComposed(ComposedLines& composed, int floorX, int floorY) {
    if (composed.width <= 0 || composed.height <= 0) return;  // no glyph lights a pixel
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_TRANSFORM_BIT);
    BindComposedTexture(composed);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    PushWindowCoordinates(viewport);
    // One rectangle per line, over its own box: the bitmap's pixels outside them are unlit.
    const int left = floorX - static_cast<int>(composed.xorig);
    const int bottom = floorY - static_cast<int>(composed.yorig);
    const auto w = static_cast<GLfloat>(composed.textureWidth);
    const auto h = static_cast<GLfloat>(composed.textureHeight);
    glBegin(GL_QUADS);
    for (const Box& box : composed.boxes) {
        const auto s0 = static_cast<GLfloat>(box.x0), s1 = static_cast<GLfloat>(box.x1 + 1);
        const auto t0 = static_cast<GLfloat>(box.y0), t1 = static_cast<GLfloat>(box.y1 + 1);
        glTexCoord2f(s0 / w, t0 / h);
        glVertex2f(static_cast<GLfloat>(left) + s0, static_cast<GLfloat>(bottom) + t0);
        glTexCoord2f(s1 / w, t0 / h);
        glVertex2f(static_cast<GLfloat>(left) + s1, static_cast<GLfloat>(bottom) + t0);
        glTexCoord2f(s1 / w, t1 / h);
        glVertex2f(static_cast<GLfloat>(left) + s1, static_cast<GLfloat>(bottom) + t1);
        glTexCoord2f(s0 / w, t1 / h);
        glVertex2f(static_cast<GLfloat>(left) + s0, static_cast<GLfloat>(bottom) + t1);
    }
    glEnd();
    PopWindowCoordinates();
    glPopAttrib();
}

}  // namespace

bool RowsOf(void* font, const TextLine& line, int& lowest, int& highest) {
    int floors[2];
    float phase[2];
    if (!Place(line, floors, phase)) return false;
    const GlyphTable* table = FindTable(font, phase);
    if (!Learnt(table, line.text)) return false;
    lowest = floors[1] + table->lowestRow;
    highest = floors[1] + table->highestRow;
    return true;
}

bool LitPixels(void* font, const TextLine& line, std::vector<std::pair<int, int>>& lit) {
    int floors[2];
    float phase[2];
    if (!Place(line, floors, phase)) return false;
    const GlyphTable* table = FindTable(font, phase);
    if (!Learnt(table, line.text)) return false;
    int advance = 0;
    for (unsigned char c : line.text) {
        for (const auto& p : table->glyph[c].pixels) {
            lit.emplace_back(floors[0] + advance + p.first, floors[1] + p.second);
        }
        advance += table->glyph[c].advance;
    }
    return true;
}

void DrawPatches(const std::vector<Patch>& patches, PatchTexture& texture) {
    // The patches stacked in the texture from its lower left corner, each at its own rows.
    GLsizei width = 0, height = 0;
    for (const Patch& patch : patches) {
        width = std::max(width, patch.box.x1 - patch.box.x0 + 1);
        height += patch.box.y1 - patch.box.y0 + 1;
    }
    if (width <= 0 || height <= 0) return;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_TRANSFORM_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    if (texture.texture == 0) glGenTextures(1, &texture.texture);
    glBindTexture(GL_TEXTURE_2D, texture.texture);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (texture.width < width || texture.height < height) {
        texture.width = std::max(texture.width, PowerOfTwoAtLeast(width));
        texture.height = std::max(texture.height, PowerOfTwoAtLeast(height));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width, texture.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    GLint row = 0;
    for (const Patch& patch : patches) {
        const GLsizei w = patch.box.x1 - patch.box.x0 + 1, h = patch.box.y1 - patch.box.y0 + 1;
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                        patch.rgba.data());
        row += h;
    }
    glPopClientAttrib();
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    PushWindowCoordinates(viewport);
    // Rectangles with their edges on pixel edges sample each texel at a pixel's centre.
    const auto tw = static_cast<GLfloat>(texture.width);
    const auto th = static_cast<GLfloat>(texture.height);
    glBegin(GL_QUADS);
    row = 0;
    for (const Patch& patch : patches) {
        const auto w = static_cast<GLfloat>(patch.box.x1 - patch.box.x0 + 1);
        const auto h = static_cast<GLfloat>(patch.box.y1 - patch.box.y0 + 1);
        const auto x0 = static_cast<GLfloat>(patch.box.x0), y0 = static_cast<GLfloat>(patch.box.y0);
        const GLfloat t0 = static_cast<GLfloat>(row) / th,
                      t1 = (static_cast<GLfloat>(row) + h) / th;
        glTexCoord2f(0, t0);
        glVertex2f(x0, y0);
        glTexCoord2f(w / tw, t0);
        glVertex2f(x0 + w, y0);
        glTexCoord2f(w / tw, t1);
        glVertex2f(x0 + w, y0 + h);
        glTexCoord2f(0, t1);
        glVertex2f(x0, y0 + h);
        row += static_cast<GLint>(h);
    }
    glEnd();
    PopWindowCoordinates();
    glPopAttrib();
}

void DrawLines(void* font, const std::vector<TextLine>& lines, ComposedLines& composed) {
    if (lines.empty()) return;
    std::vector<int> places(lines.size() * 2, INT32_MIN);
    std::vector<float> phases(lines.size() * 2, 0.0f);
    for (std::size_t i = 0; i < lines.size(); ++i) Place(lines[i], &places[i * 2], &phases[i * 2]);
    bool same = composed.font == font && composed.texts.size() == lines.size() &&
                composed.places == places && composed.phases == phases;
    for (std::size_t i = 0; same && i < lines.size(); ++i)
        same = composed.texts[i] == lines[i].text;
    if (!same) {
        composed.font = font;
        composed.places = places;
        composed.phases = phases;
        composed.texts.clear();
        for (const TextLine& line : lines) composed.texts.push_back(line.text);
        Compose(font, composed);
    }
    // The bitmap goes where the first line's raster position is; the colour of every line is
    // the one current now, as it is when each raster position is set.
    if (composed.any && places[0] != INT32_MIN) {
        DrawComposed(composed, places[0], places[1]);
        glRasterPos2f(lines[0].x, lines[0].y);  // where glBitmap would have left it
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (composed.composed[i]) continue;
        glRasterPos2f(lines[i].x, lines[i].y);
        DrawGlyphByGlyph(font, lines[i].text.c_str());
    }
}

}  // namespace panel_glyphs
