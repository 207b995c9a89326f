#include "ChartRenderer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int32_t kNothingChanged = std::numeric_limits<int32_t>::max();

void DrawVertices(GLenum mode, const TracePoint* vertices, size_t count) {
    if (count == 0) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(TracePoint), &vertices->x);
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    glDisableClientState(GL_VERTEX_ARRAY);
}

void SetUpState(int width, int height) {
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
}

}  // namespace

void ChartRenderer::Paint(int width, int height, const ChartSource* source) {
    m_lastVertexCount = 0;
    m_lastRedraw = false;
    SetUpState(width, height);

    TraceScale scale;
    SampleSpan span;
    m_painted = WhatWouldBePainted(width, height, source, scale, span);
    // The summary follows the samples that can be drawn, up to the last visible one.
    if (m_painted.trace && m_drawing == TraceDrawing::kKept) SyncSamples(*source, span.last);
    m_changedSincePaint = std::numeric_limits<int32_t>::max();

    // The comparison drawing keeps the grid's dashed drawing too.
    if (m_drawing == TraceDrawing::kEverySample) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ChartGrid::DrawDashed(true, true);
    } else {
        m_grid.Draw(width, height);
    }
    if (span.size() < 2) {
        m_pairsDrawn.valid = m_keptDrawn.valid = false;
        return;
    }
    if (m_drawing == TraceDrawing::kEverySample) {
        DrawEverySample(*source, scale);
        return;
    }

    glColor3f(0.0f, 0.0f, 1.0f);
    const Geometry geometry{width, height, scale.sx, scale.sy, span.first};
    if (Holds(m_keptDrawn, geometry, span.last)) {
        // The kept pixels, and the segments recorded since over them; once those are
        // many, the kept pixels take them in.
        DrawQuads(m_kept);
        DrawStrip(*source, scale, m_keptDrawn.last, span.last);
        KeepTraceWhenDue(geometry, span.last, width, height);
        return;
    }
    m_keptDrawn.valid = false;
    m_lastRedraw = true;
    if (Holds(m_pairsDrawn, geometry, span.last)) {
        // The second paint at this scale: the scale has settled, so the same pairs and
        // the new segments are drawn and the frame's trace is kept.
        DrawReduced();
        DrawStrip(*source, scale, m_pairsDrawn.last, span.last);
        KeepTraceWhenDue(geometry, span.last, width, height);
        return;
    }
    // A new scale, or samples already drawn that changed: the visible samples reduced
    // from the summary, drawn at once.
    m_reducer.ReduceToRectangles(m_summary, span.last, scale, width, height);
    DrawReduced();
    m_pairsDrawn = {true, geometry, span.last};
    m_changedFrom = kNothingChanged;
}

bool ChartRenderer::PaintOver(int width, int height, const ChartSource* source, PixelBox& changed) {
    changed = {};
    TraceScale scale;
    SampleSpan span;
    const Painted painted = WhatWouldBePainted(width, height, source, scale, span);
    if (!LastFrameHolds(painted, source)) return false;
    if (!painted.trace) return true;  // the grid alone, as it is

    m_lastVertexCount = 0;
    m_lastRedraw = false;
    SetUpState(width, height);
    ChartGrid::SetTraceLineState();
    glColor3f(0.0f, 0.0f, 1.0f);
    if (span.last > m_painted.last) {
        // Drawn segment by segment, a strip lights the pixels of the whole strip.
        DrawStrip(*source, scale, m_painted.last, span.last);
        changed = PixelsNear(m_strip, width, height);
    }
    // What the paint of the whole frame would keep, it keeps from this frame, which holds
    // the same pixels.
    KeepTraceWhenDue(painted.geometry, span.last, width, height);
    m_painted = painted;
    m_changedSincePaint = kNothingChanged;
    return true;
}

// Once the frame holds the trace up to sample number last: the kept pixels take in the
// segments recorded since when those are many, and the second paint at a scale keeps the
// frame's trace.
void ChartRenderer::KeepTraceWhenDue(const Geometry& geometry, int32_t last, int width,
                                     int height) {
    if (Holds(m_keptDrawn, geometry, last)) {
        if (last - m_keptDrawn.last > kPendingMost && KeepFrameTrace(width, height)) {
            m_keptDrawn.last = last;
            m_changedFrom = kNothingChanged;
        }
    } else if (Holds(m_pairsDrawn, geometry, last)) {
        m_pairsDrawn.valid = false;
        if (KeepFrameTrace(width, height)) {
            m_keptDrawn = {true, geometry, last};
            m_changedFrom = kNothingChanged;
        }
    }
}

// Whether the frame the last paint left stays right for now, but for the segments of the
// samples recorded since: the same size, grid and scales, and no sample drawn changed.
bool ChartRenderer::LastFrameHolds(const Painted& now, const ChartSource* source) {
    // The comparison drawing keeps no summary to tell changed samples by.
    if (m_drawing != TraceDrawing::kKept || !m_painted.valid) return false;
    if (now.width != m_painted.width || now.height != m_painted.height ||
        now.trace != m_painted.trace)
        return false;
    if (!now.trace) return true;
    if (!(now.geometry == m_painted.geometry) || now.last < m_painted.last) return false;
    SyncSamples(*source, now.last);
    return m_changedSincePaint >= m_painted.last;
}

// The pixels that segments through these clip-space vertices may light: those a line
// can reach, half a pixel and its rounding around them, and a pixel more.
PixelBox ChartRenderer::PixelsNear(const std::vector<TracePoint>& vertices, int width, int height) {
    if (vertices.empty()) return {};
    float left = vertices[0].x, right = left, bottom = vertices[0].y, top = bottom;
    for (const TracePoint& p : vertices) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    auto pixel = [](float clip, int size) {
        const double at = (static_cast<double>(clip) + 1.0) * size / 2.0;
        return std::clamp(at, -4.0, size + 4.0);
    };
    const int x0 = std::max(0, static_cast<int>(std::floor(pixel(left, width))) - 2);
    const int x1 = std::min(width, static_cast<int>(std::ceil(pixel(right, width))) + 2);
    const int y0 = std::max(0, static_cast<int>(std::floor(pixel(bottom, height))) - 2);
    const int y1 = std::min(height, static_cast<int>(std::ceil(pixel(top, height))) + 2);
    if (x0 >= x1 || y0 >= y1) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

ChartRenderer::Painted ChartRenderer::WhatWouldBePainted(int width, int height,
                                                         const ChartSource* source,
                                                         TraceScale& scale,
                                                         SampleSpan& span) const {
    Painted painted;
    painted.valid = true;
    painted.width = width;
    painted.height = height;
    if (source && source->samples) {
        scale = TraceScaleOf(source->sliderPosition, source->amplitude);
        // A scale that divides by zero leaves the grid alone; so does a strip of fewer
        // than two vertices.
        if (scale.valid) span = VisibleSamples(scale, source->sampleCount);
    }
    painted.trace = span.size() >= 2;
    if (painted.trace) {
        painted.geometry = {width, height, scale.sx, scale.sy, span.first};
        painted.last = span.last;
    }
    return painted;
}

void ChartRenderer::SyncSamples(const ChartSource& source, int32_t last) {
    const int32_t changed = m_summary.Sync(source.samples, last);
    m_changedFrom = std::min(m_changedFrom, changed);
    m_changedSincePaint = std::min(m_changedSincePaint, changed);
}

bool ChartRenderer::WouldRepaintTheSame(int width, int height, const ChartSource* source) {
    TraceScale scale;
    SampleSpan span;
    const Painted painted = WhatWouldBePainted(width, height, source, scale, span);
    return LastFrameHolds(painted, source) && (!painted.trace || painted.last == m_painted.last);
}

// The segments first, each batch of them within its scissor box (see
// TraceReducer::Batches), then the rectangles: all are the same blue, so the order leaves
// the pixels alone, and it is chosen for Mesa's software rasteriser, which works tile by
// tile:
//  - it drops what was drawn before in a tile that one opaque rectangle covers whole, and
//    the wide bands of a dense trace cover many, so they follow the segments in one pass;
//  - rectangles drawn in the same pass as lines cost it up to twice as much (measured: it
//    seems to leave its fast path in a tile that holds a line), so the other rectangles get
//    a pass of their own after a flush.
void ChartRenderer::DrawReduced() {
    const std::vector<TracePoint>& segments = m_reducer.Segments();
    const std::vector<TracePoint>& rectangles = m_reducer.Rectangles();
    const size_t bands = m_reducer.BandCorners();
    for (const SegmentBatch& batch : m_reducer.Batches()) {
        if (batch.clipped) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(batch.x, batch.y, batch.width, batch.height);
        }
        DrawVertices(GL_LINES, segments.data() + batch.first, batch.count);
    }
    glDisable(GL_SCISSOR_TEST);
    DrawVertices(GL_QUADS, rectangles.data(), bands);
    if (!segments.empty() && rectangles.size() > bands) glFlush();
    DrawVertices(GL_QUADS, rectangles.data() + bands, rectangles.size() - bands);
    m_lastVertexCount = static_cast<int>(rectangles.size() + segments.size());
}

bool ChartRenderer::Holds(const Drawn& drawn, const Geometry& geometry, int32_t last) const {
    // Only samples after those drawn may have been added; none of those drawn changed.
    return drawn.valid && drawn.geometry == geometry && last >= drawn.last &&
           m_changedFrom >= drawn.last;
}

void ChartRenderer::SetDrawing(TraceDrawing drawing) {
    // The texture stays in the context: the new renderer takes it over.
    const ChartGrid grid = m_grid;
    *this = ChartRenderer(drawing);
    m_grid = grid;
}

void ChartRenderer::ReleaseGl() {
    m_grid.Release();
    m_painted.valid = false;
}

void ChartRenderer::DrawEverySample(const ChartSource& source, const TraceScale& scale) {
    glColor3f(0.0f, 0.0f, 1.0f);
    glBegin(GL_LINE_STRIP);
    for (int32_t i = 1; i <= source.sampleCount; ++i)
        glVertex2f(TraceX(i, scale.sx), TraceY(source.samples[i - 1], scale.sy));
    glEnd();
    m_lastVertexCount = source.sampleCount;
}

// Reads the frame drawn so far back and keeps its trace: the pixels drawn blue over the
// white grid and the black ground. Returns false when the frame cannot be read.
bool ChartRenderer::KeepFrameTrace(int width, int height) {
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    m_readBack.resize(pixels * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_readBack.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // Column by column, as the rectangles are built.
    m_lit.resize(pixels);
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            const unsigned char* p = &m_readBack[4 * (y * w + x)];
            m_lit[x * h + y] = p[0] < 128 && p[2] >= 128;
        }
    m_kept.clear();
    AppendLitRectangles(m_lit.data(), h, width, height, m_kept);
    return true;
}

void ChartRenderer::DrawQuads(const std::vector<TracePoint>& quads) {
    DrawVertices(GL_QUADS, quads.data(), quads.size());
}

// The segments of the strip from sample number from to sample number to.
void ChartRenderer::DrawStrip(const ChartSource& source, const TraceScale& scale, int32_t from,
                              int32_t to) {
    m_strip.clear();
    for (int32_t i = from; i <= to; ++i)
        m_strip.push_back({TraceX(i, scale.sx), TraceY(source.samples[i - 1], scale.sy)});
    if (m_strip.size() < 2) return;
    DrawVertices(GL_LINE_STRIP, m_strip.data(), m_strip.size());
    m_lastVertexCount += static_cast<int>(m_strip.size());
}
