// The strip chart's drawing with fixed-function OpenGL: a dashed white grid on black
// and the recorded samples in blue. It knows nothing of windows: the caller makes a
// context current and gives the size in pixels and the data to show.
#pragma once

#include <cstdint>
#include <vector>

#include "ChartTrace.h"

// What the chart shows, read from the main window at each paint.
struct ChartSource {
    int32_t sliderPosition = 0;  // the record length: horizontal scale
    int32_t amplitude = 0;       // the vertical full scale
    int32_t sampleCount = 0;
    const int32_t* samples = nullptr;  // sample number 1 at index 0
};

enum class TraceDrawing {
    // The chart's way: the pixels of the trace are kept between paints as, per pixel
    // column, the runs of rows it lights, read back from OpenGL itself and drawn again
    // as rectangles on pixel edges (a run shared by neighbouring columns as one). A paint adds the
    // segments of the samples recorded
    // since; any other change (scale, size, samples rewritten) draws the visible samples
    // again, reduced per pixel column. The pixels are those of a strip through every
    // sample, and a paint costs about the chart's width, not the buffer.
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

    // Vertices sent for the trace by the last Paint, and whether it drew the visible
    // samples again (rather than only the new ones).
    int LastTraceVertexCount() const { return m_lastVertexCount; }
    bool LastPaintRedrewTrace() const { return m_lastRedraw; }

private:
    // The trace's pixels as GL_QUADS over runs of lit rows.
    struct KeptTrace {
        std::vector<TracePoint> quads;
        bool valid = false;
        int width = 0, height = 0;
        float sx = 0.0f, sy = 0.0f;
        int32_t first = 0, last = 0;   // sample numbers drawn into it
        std::vector<int32_t> samples;  // their values then
    };

    void DrawGrid();
    void DrawEverySample(const ChartSource& source, const TraceScale& scale);
    bool UpdateKeptTrace(int width, int height, const ChartSource& source, const TraceScale& scale,
                         const SampleSpan& span);
    void BuildKeptQuads(int width, int height);
    void DrawPairs(const std::vector<TracePoint>& pairs);
    void DrawQuads(const std::vector<TracePoint>& quads);
    void DrawStrip(const ChartSource& source, const TraceScale& scale, int32_t from, int32_t to);

    static constexpr int32_t kPendingMost = 64;

    TraceDrawing m_drawing;
    TraceReducer m_reducer;
    KeptTrace m_kept;
    std::vector<TracePoint> m_strip;
    std::vector<unsigned char> m_readBack;
    int m_lastVertexCount = 0;
    bool m_lastRedraw = false;
};
