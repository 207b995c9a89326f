// The strip chart's drawing with fixed-function OpenGL: a dashed white grid on black
// and the recorded samples in blue. It knows nothing of windows: the caller makes a
// context current and gives the size in pixels and the data to show.
#pragma once

#include <cstdint>
#include <vector>

#include "ChartGrid.h"
#include "ChartTrace.h"
#include "SampleSummary.h"

// What the chart shows, read from the main window at each paint.
struct ChartSource {
    int32_t sliderPosition = 0;  // the record length: horizontal scale
    int32_t amplitude = 0;       // the vertical full scale
    int32_t sampleCount = 0;
    const int32_t* samples = nullptr;  // sample number 1 at index 0
};

// Pixels of the viewport, from its bottom left.
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

enum class TraceDrawing {
    // The chart's way. After a change of scale (or of the samples already drawn) the
    // visible samples are reduced per pixel column, from a min/max summary of the buffer,
    // to a few segments that light the pixels of a strip through every sample, and drawn
    // at once. When the next paint finds the same scale, the trace's pixels are read
    // back from OpenGL itself and kept as rectangles on pixel edges (a run of rows shared
    // by neighbouring columns as one); later paints draw them and the segments of the
    // samples recorded since. A paint costs about the chart's width, not the buffer.
    kKept,
    // One strip vertex per recorded sample at every paint (kept for comparison).
    kEverySample,
};

class ChartRenderer {
public:
    explicit ChartRenderer(TraceDrawing drawing = TraceDrawing::kKept) : m_drawing(drawing) {}

    // Draws one frame into the current context's back buffer over a viewport of
    // width x height pixels. Without a source, the grid alone. The context must stay the
    // same from one paint to the next (the kept trace lives in it).
    void Paint(int width, int height, const ChartSource* source);

    // Draws, over the frame the last Paint or PaintOver left in the back buffer, what Paint
    // would draw differently now: the segments of the samples recorded since, at the same
    // size and scales. changed gets the pixels they may touch (empty when none). False,
    // drawing nothing, when the frame must be painted whole.
    bool PaintOver(int width, int height, const ChartSource* source, PixelBox& changed);

    // Whether Paint would draw again what the last one drew: the same size, scales and
    // visible samples, none of them changed since. Takes note of the samples' changes for
    // the next Paint, like Paint itself.
    bool WouldRepaintTheSame(int width, int height, const ChartSource* source);

    // Draws from now on the other way, from scratch but for the grid's kept picture.
    void SetDrawing(TraceDrawing drawing);
    // Frees what the renderer keeps in the context; call with the context current before it
    // goes. The next Paint starts afresh.
    void ReleaseGl();
    // Whether the last Paint drew the grid from its kept picture.
    bool LastPaintKeptGrid() const { return m_grid.LastDrawKept(); }

    // Vertices sent for the trace by the last Paint, and whether it drew the visible
    // samples again (rather than only the new ones).
    int LastTraceVertexCount() const { return m_lastVertexCount; }
    bool LastPaintRedrewTrace() const { return m_lastRedraw; }

private:
    // What the pixels of a trace depend on besides the samples.
    struct Geometry {
        int width = 0, height = 0;
        float sx = 0.0f, sy = 0.0f;
        int32_t first = 0;  // the first visible sample
        bool operator==(const Geometry& o) const {
            return width == o.width && height == o.height && sx == o.sx && sy == o.sy &&
                   first == o.first;
        }
    };
    // A trace drawn up to sample number last at some geometry: either the reduced pairs
    // of the last paint, or the trace's pixels as GL_QUADS over runs of lit rows.
    struct Drawn {
        bool valid = false;
        Geometry geometry;
        int32_t last = 0;
    };

    // What a paint drew, for WouldRepaintTheSame and PaintOver.
    struct Painted {
        bool valid = false;
        int width = 0, height = 0;
        bool trace = false;  // a trace over the grid, at this geometry up to sample last
        Geometry geometry;
        int32_t last = 0;
    };
    Painted WhatWouldBePainted(int width, int height, const ChartSource* source, TraceScale& scale,
                               SampleSpan& span) const;
    static PixelBox PixelsNear(const std::vector<TracePoint>& vertices, int width, int height);
    bool LastFrameHolds(const Painted& now, const ChartSource* source);
    void KeepTraceWhenDue(const Geometry& geometry, int32_t last, int width, int height);
    // Brings the summary to the samples up to sample number last and notes what changed.
    void SyncSamples(const ChartSource& source, int32_t last);

    // Whether what was drawn up to sample number last still holds for this paint.
    bool Holds(const Drawn& drawn, const Geometry& geometry, int32_t last) const;
    void DrawReduced();
    void DrawEverySample(const ChartSource& source, const TraceScale& scale);
    bool KeepFrameTrace(int width, int height);
    void DrawQuads(const std::vector<TracePoint>& quads);
    void DrawStrip(const ChartSource& source, const TraceScale& scale, int32_t from, int32_t to);

    static constexpr int32_t kPendingMost = 64;

    TraceDrawing m_drawing;
    ChartGrid m_grid;
    SampleSummary m_summary;
    // The least sample index (0-based) changed since the pairs or the kept pixels were
    // drawn: what was drawn from samples before it still holds.
    int32_t m_changedFrom = 0;
    // The same, since the last paint.
    int32_t m_changedSincePaint = 0;
    Painted m_painted;
    TraceReducer m_reducer;
    Drawn m_pairsDrawn, m_keptDrawn;
    std::vector<TracePoint> m_kept;  // the kept pixels as quads
    std::vector<TracePoint> m_strip;
    std::vector<unsigned char> m_readBack, m_lit;
    int m_lastVertexCount = 0;
    bool m_lastRedraw = false;
};
