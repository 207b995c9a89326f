// A GL context of a given size for the chart's pixel tests: a freeglut window on the
// test's X display (xvfb-run), drawn into its back buffer and read back before any swap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// A frame read back, row 0 at the bottom as OpenGL counts rows.
struct Frame {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    bool IsWhite(int x, int y) const { return At(x, y) == Rgb{255, 255, 255}; }
    bool IsBlue(int x, int y) const { return At(x, y) == Rgb{0, 0, 255}; }
    bool IsBlack(int x, int y) const { return At(x, y) == Rgb{0, 0, 0}; }
};

class GlCanvas {
public:
    GlCanvas(int width, int height);
    ~GlCanvas();
    bool ok() const { return m_window != 0; }
    void MakeCurrent();
    Frame Read();  // the back buffer as drawn so far

private:
    int m_window = 0;
    int m_width, m_height;
};
