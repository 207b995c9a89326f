// The chart's ground: black, with ten dashed white lines each way. Dashed lines cost the
// software rasteriser a primitive per dash, about a thousand at every paint, while the
// picture never changes for a size. So the picture is drawn once the dashed way, read
// back and kept in a texture; later paints clear to black and draw the texture over the
// columns and rows that the lines cover only: twenty quads with their edges on pixel
// edges. The kept drawing is compared with the dashed one before it is used; where they
// differ (another driver, no texture), every paint draws the dashes.
#pragma once

#include <cstdint>
#include <vector>

#include "ChartTrace.h"

class ChartGrid {
public:
    // Clears the current context's viewport of width x height pixels to black and draws
    // the grid, with the identity matrices. Leaves the line state as the dashed drawing
    // does (stipple on, solid pattern), which the trace is drawn with.
    void Draw(int width, int height);
    // The line state the trace is drawn with, as the grid leaves it.
    static void SetTraceLineState();
    // The grid drawn the dashed way, as every paint did before the picture was kept.
    static void DrawDashed(bool vertical, bool horizontal);
    // Whether the last Draw came from the kept picture.
    bool LastDrawKept() const { return m_lastKept; }
    // Frees the texture, and the next Draw keeps the picture again; the context must be
    // current.
    void Release();

private:
    // Draws the dashed grid three times (vertical lines, horizontal lines, both), keeps
    // the picture and the quads, and checks them. False when the picture cannot be used.
    bool Keep(int width, int height);
    void DrawKept() const;
    void FreeTexture();

    int m_width = 0, m_height = 0;
    bool m_tried = false;  // Keep ran for this size
    bool m_kept = false;   // and the kept picture gives the dashed one's pixels
    bool m_lastKept = false;
    unsigned int m_texture = 0;
    std::vector<TracePoint> m_corners, m_texels;  // the quads and their texture coordinates
    std::vector<unsigned char> m_picture, m_check;
};
