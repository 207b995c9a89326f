// Lines of bitmap text drawn in one piece. glutBitmapCharacter draws one bitmap per
// character, each a separate operation for the renderer; here the pixels each glyph of a
// font produces are learnt once, by drawing it and reading it back, and the lines are drawn
// as one bitmap composed from them: the same pixels, one operation, and composed again only
// when a line's text changes. The bitmap is kept as a texture and drawn as one rectangle
// that keeps its lit pixels only (the alpha test), the pixels glBitmap would light: the
// software renderer's glBitmap makes a new texture of it at every call. Runs in the current
// context (the panel's: no depth test, no lighting), on the viewer thread.
#pragma once

#include <GL/gl.h>

#include <string>
#include <utility>
#include <vector>

namespace panel_glyphs {

// A line of text and where it goes: the arguments of glRasterPos2f.
struct TextLine {
    float x = 0, y = 0;
    std::string text;
};

// A box of pixels, bounds included.
struct Box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

// Lines of one font and colour, composed into one bitmap for their texts and places.
struct ComposedLines {
    void* font = nullptr;
    std::vector<std::string> texts;
    std::vector<int> places;     // per line: floor of the raster position x, y
    std::vector<float> phases;   // per line: fractional part of the raster position x, y
    std::vector<bool> composed;  // per line: in the bitmap, or drawn glyph by glyph
    bool any = false;            // the bitmap holds at least one line
    GLsizei width = 0, height = 0;
    GLfloat xorig = 0, yorig = 0;
    std::vector<GLubyte> alpha;  // rows of width bytes, bottom first: 255 where lit, else 0
    std::vector<Box> boxes;      // in the bitmap: per composed line, the box of its pixels
    // The bitmap as an alpha texture of the panel's context (its sides), and whether that
    // holds the bitmap composed last.
    GLuint texture = 0;
    GLsizei textureWidth = 0, textureHeight = 0;
    bool textureCurrent = false;
};

// Learns the glyphs of font as they land at the current raster position's phase (its
// fractional part), when not yet known. It draws into the colour buffer and reads it back:
// called before a frame's drawing, which clears the buffer after it.
void LearnAt(void* font);

// The window rows, lowest to highest, that any learnt glyph of font can light at line's
// place: what any text drawn there covers. False when line's text holds a glyph that was
// not learnt there (it is drawn glyph by glyph), or the place is not valid.
bool RowsOf(void* font, const TextLine& line, int& lowest, int& highest);

// The window pixels that line's text lights with font, appended to lit: each glyph's learnt
// pixels moved by the advances of the glyphs before it. False when the place is not valid
// or a glyph of the text was not learnt there.
bool LitPixels(void* font, const TextLine& line, std::vector<std::pair<int, int>>& lit);

// A box of window pixels and what each pixel is: RGBA bytes, rows bottom first.
struct Patch {
    Box box;
    std::vector<GLubyte> rgba;
};

// The texture the patches are drawn from, made at the first draw in the current context.
struct PatchTexture {
    GLuint texture = 0;
    GLsizei width = 0, height = 0;
};

// Puts each patch's pixels into the current window's buffer as they are, over whatever it
// holds there: one rectangle each, whose texture gives every pixel its colour.
void DrawPatches(const std::vector<Patch>& patches, PatchTexture& texture);

// Draws each line with font at its raster position (set with glRasterPos2f, in the colour
// current now), as glutBitmapCharacter would draw its characters in turn: the pixels of
// all of them in one bitmap, composed again only when a text or a place changed. A line
// with a glyph that was not learnt is drawn glyph by glyph.
void DrawLines(void* font, const std::vector<TextLine>& lines, ComposedLines& composed);

}  // namespace panel_glyphs
