#include "ChartRenderer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

void ChartRenderer::Paint(int width, int height, const ChartSource* source) {
    m_lastVertexCount = 0;
    m_lastRedraw = false;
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

    TraceScale scale;
    SampleSpan span;
    if (source && source->samples) {
        scale = TraceScaleOf(source->sliderPosition, source->amplitude);
        // A scale that divides by zero leaves the grid alone; so does a strip of fewer
        // than two vertices.
        if (scale.valid) span = VisibleSamples(scale, source->sampleCount);
    }
    const bool trace = span.size() >= 2;
    const bool kept = trace && m_drawing == TraceDrawing::kKept &&
                      UpdateKeptTrace(width, height, *source, scale, span);

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawGrid();
    if (!trace) return;
    if (kept) {
        glColor3f(0.0f, 0.0f, 1.0f);
        DrawQuads(m_kept.quads);
        // The segments recorded since the kept runs were last brought up to date.
        if (span.last > m_kept.last) DrawStrip(*source, scale, m_kept.last, span.last);
    } else {
        DrawEverySample(*source, scale);
    }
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

void ChartRenderer::DrawEverySample(const ChartSource& source, const TraceScale& scale) {
    glColor3f(0.0f, 0.0f, 1.0f);
    glBegin(GL_LINE_STRIP);
    for (int32_t i = 1; i <= source.sampleCount; ++i)
        glVertex2f(TraceX(i, scale.sx), TraceY(source.samples[i - 1], scale.sy));
    glEnd();
    m_lastVertexCount = source.sampleCount;
}

// Brings the kept trace up to the samples of this paint. The back buffer serves as the
// scratch surface (the frame is drawn over it afterwards): the trace is drawn there in
// white and read back. Returns false when it cannot be (the trace is then drawn directly).
bool ChartRenderer::UpdateKeptTrace(int width, int height, const ChartSource& source,
                                    const TraceScale& scale, const SampleSpan& span) {
    KeptTrace& k = m_kept;
    // The kept pixels still hold when only samples were added after the ones drawn.
    const size_t drawn = k.valid ? static_cast<size_t>(k.last - k.first + 1) : 0;
    const bool extend =
        k.valid && k.width == width && k.height == height && k.sx == scale.sx && k.sy == scale.sy &&
        k.first == span.first && span.last >= k.last &&
        std::memcmp(source.samples + (k.first - 1), k.samples.data(), drawn * sizeof(int32_t)) == 0;
    // A few new segments are drawn over the kept runs at each paint; the runs take them
    // in once they are many.
    if (extend && span.last - k.last <= kPendingMost) return true;

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    if (extend) {
        DrawQuads(k.quads);
        DrawStrip(source, scale, k.last, span.last);
        k.samples.insert(k.samples.end(), source.samples + k.last, source.samples + span.last);
    } else {
        const auto& pairs = m_reducer.Reduce(source.samples, span.last, scale, width, height);
        DrawPairs(pairs);
        m_lastVertexCount = static_cast<int>(pairs.size());
        m_lastRedraw = true;
        k.samples.assign(source.samples + (span.first - 1), source.samples + span.last);
    }

    m_readBack.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, m_readBack.data());
    if (glGetError() != GL_NO_ERROR) {
        k.valid = false;
        return false;
    }
    BuildKeptQuads(width, height);
    k.valid = true;
    k.width = width;
    k.height = height;
    k.sx = scale.sx;
    k.sy = scale.sy;
    k.first = span.first;
    k.last = span.last;
    return true;
}

// The lit pixels read back, as rectangles with their edges on pixel edges (half a pixel
// from every pixel centre, so they cover exactly those pixels): per column the runs of
// lit rows, each run joined with the same run of the columns beside it.
void ChartRenderer::BuildKeptQuads(int width, int height) {
    struct Run {
        int from, to, firstColumn;
    };
    std::vector<TracePoint>& quads = m_kept.quads;
    quads.clear();
    const double halfW = width / 2.0, halfH = height / 2.0;
    auto emit = [&](const Run& run, int endColumn) {
        const float x0 = static_cast<float>(run.firstColumn / halfW - 1.0);
        const float x1 = static_cast<float>(endColumn / halfW - 1.0);
        const float y0 = static_cast<float>(run.from / halfH - 1.0);
        const float y1 = static_cast<float>((run.to + 1) / halfH - 1.0);
        quads.insert(quads.end(), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    };
    std::vector<Run> open, next;
    const size_t stride = static_cast<size_t>(width);
    auto lit = [&](int x, int y) {
        return m_readBack[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] >= 128;
    };
    for (int x = 0; x <= width; ++x) {
        next.clear();
        for (int y = 0; x < width && y < height;) {
            if (!lit(x, y)) {
                ++y;
                continue;
            }
            int last = y;
            while (last + 1 < height && lit(x, last + 1)) ++last;
            next.push_back({y, last, x});
            y = last + 1;
        }
        for (const Run& run : open) {
            auto same = std::find_if(next.begin(), next.end(), [&](const Run& n) {
                return n.from == run.from && n.to == run.to;
            });
            if (same != next.end()) {
                same->firstColumn = run.firstColumn;
            } else {
                emit(run, x);
            }
        }
        std::swap(open, next);
    }
}

void ChartRenderer::DrawQuads(const std::vector<TracePoint>& quads) {
    if (quads.empty()) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(TracePoint), &quads[0].x);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(quads.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
}

void ChartRenderer::DrawPairs(const std::vector<TracePoint>& pairs) {
    if (pairs.empty()) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(TracePoint), &pairs[0].x);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(pairs.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The segments of the strip from sample number from to sample number to.
void ChartRenderer::DrawStrip(const ChartSource& source, const TraceScale& scale, int32_t from,
                              int32_t to) {
    m_strip.clear();
    for (int32_t i = from; i <= to; ++i)
        m_strip.push_back({TraceX(i, scale.sx), TraceY(source.samples[i - 1], scale.sy)});
    if (m_strip.size() < 2) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(TracePoint), &m_strip[0].x);
    glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(m_strip.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
    m_lastVertexCount += static_cast<int>(m_strip.size());
}
