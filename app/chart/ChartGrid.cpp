#include "ChartGrid.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

// The dashed lines' state, left as the trace is drawn with it.
void SolidStippleOn() {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0xFFFF);
}

void ClearBlack() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void ReadFrame(int width, int height, std::vector<unsigned char>& rgba) {
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

bool IsBlack(const unsigned char* p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

int PowerOfTwoAtLeast(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

}  // namespace

void ChartGrid::SetTraceLineState() {
    SolidStippleOn();
}

void ChartGrid::DrawDashed(bool vertical, bool horizontal) {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(3, 0xAAAA);  // dashes of 3 pixels lit and 3 dark
    glColor3f(1.0f, 1.0f, 1.0f);
    // Ten lines each way, from the right or top edge down to -0.8: none at -1. One
    // GL_LINES batch: the stipple starts again at each pair, as with a batch per line.
    glBegin(GL_LINES);
    for (int n = 10; vertical && n > -10; n -= 2) {
        const float x = static_cast<float>(n) * 0.1f;
        glVertex2f(x, 1.0f);
        glVertex2f(x, -1.0f);
    }
    for (int n = 10; horizontal && n > -10; n -= 2) {
        const float y = static_cast<float>(n) * 0.1f;
        glVertex2f(1.0f, y);
        glVertex2f(-1.0f, y);
    }
    glEnd();
    // Back to the solid pattern for the trace; the stipple stays on, as it always was
    // when the trace was drawn.
    SolidStippleOn();
}

void ChartGrid::Draw(int width, int height) {
    if (width != m_width || height != m_height) {
        Release();
        m_width = width;
        m_height = height;
    }
    if (!m_tried) {
        m_tried = true;
        m_kept = Keep(width, height);
        if (!m_kept) FreeTexture();
    }
    ClearBlack();
    m_lastKept = m_kept;
    if (m_kept)
        DrawKept();
    else
        DrawDashed(true, true);
}

bool ChartGrid::Keep(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    // The columns that the vertical lines light, and the rows of the horizontal ones.
    auto litLines = [&](bool vertical) {
        std::vector<bool> lit(vertical ? w : h, false);
        ClearBlack();
        DrawDashed(vertical, !vertical);
        ReadFrame(width, height, m_check);
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
                if (!IsBlack(&m_check[4 * (y * w + x)])) lit[vertical ? x : y] = true;
        return lit;
    };
    const std::vector<bool> columns = litLines(true), rows = litLines(false);
    ClearBlack();
    DrawDashed(true, true);
    ReadFrame(width, height, m_picture);
    if (glGetError() != GL_NO_ERROR) return false;

    // The picture in a texture of power-of-two sides, texel (x, y) holding pixel (x, y):
    // both count rows from the bottom.
    const int texWidth = PowerOfTwoAtLeast(width), texHeight = PowerOfTwoAtLeast(height);
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texWidth, texHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                    m_picture.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    if (glGetError() != GL_NO_ERROR) return false;

    // One quad per run of marked columns (the whole height) and per run of marked rows
    // (the whole width). Their edges lie on pixel edges, half a pixel from every pixel
    // centre, and each pixel centre falls in the middle of its own texel.
    m_corners.clear();
    m_texels.clear();
    auto quad = [&](int x0, int y0, int x1, int y1) {
        const float cx0 = 2.0f * static_cast<float>(x0) / static_cast<float>(width) - 1.0f;
        const float cx1 = 2.0f * static_cast<float>(x1) / static_cast<float>(width) - 1.0f;
        const float cy0 = 2.0f * static_cast<float>(y0) / static_cast<float>(height) - 1.0f;
        const float cy1 = 2.0f * static_cast<float>(y1) / static_cast<float>(height) - 1.0f;
        const float s0 = static_cast<float>(x0) / static_cast<float>(texWidth);
        const float s1 = static_cast<float>(x1) / static_cast<float>(texWidth);
        const float t0 = static_cast<float>(y0) / static_cast<float>(texHeight);
        const float t1 = static_cast<float>(y1) / static_cast<float>(texHeight);
        m_corners.insert(m_corners.end(), {{cx0, cy0}, {cx1, cy0}, {cx1, cy1}, {cx0, cy1}});
        m_texels.insert(m_texels.end(), {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}});
    };
    // Each run of marked columns or rows, as from..end.
    auto runs = [](const std::vector<bool>& marks, auto&& each) {
        const int size = static_cast<int>(marks.size());
        for (int from = 0; from < size;) {
            int end = from;
            while (end < size && marks[static_cast<size_t>(end)]) ++end;
            if (end > from) each(from, end);
            from = std::max(end, from + 1);
        }
    };
    runs(columns, [&](int from, int end) { quad(from, 0, end, height); });
    runs(rows, [&](int from, int end) { quad(0, from, width, end); });

    // Used only if it gives the dashed drawing's every pixel.
    ClearBlack();
    DrawKept();
    ReadFrame(width, height, m_check);
    return glGetError() == GL_NO_ERROR && m_check == m_picture;
}

void ChartGrid::DrawKept() const {
    if (!m_corners.empty()) {
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, sizeof(TracePoint), &m_corners[0].x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(TracePoint), &m_texels[0].x);
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(m_corners.size()));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    SolidStippleOn();
}

void ChartGrid::FreeTexture() {
    if (m_texture != 0) glDeleteTextures(1, &m_texture);
    m_texture = 0;
}

void ChartGrid::Release() {
    FreeTexture();
    m_tried = m_kept = false;
}
