// The strip chart's drawing with fixed-function OpenGL: a dashed white grid on black
// and the recorded samples in blue. It knows nothing of windows: the caller makes a
// context current and gives the size in pixels and the data to show.
#pragma once

#include <cstdint>

#include "ChartTrace.h"

// What the chart shows, read from the main window at each paint.
struct ChartSource {
    int32_t sliderPosition = 0;  // the record length: horizontal scale
    int32_t amplitude = 0;       // the vertical full scale
    int32_t sampleCount = 0;
    const int32_t* samples = nullptr;  // sample number 1 at index 0
};

enum class TraceDrawing {
    kReduced,      // the visible samples, reduced per pixel column (the chart's way)
    kEverySample,  // one strip vertex per recorded sample (kept for comparison)
};

class ChartRenderer {
public:
    explicit ChartRenderer(TraceDrawing drawing = TraceDrawing::kReduced) : m_drawing(drawing) {}

    // Draws one frame into the current context's back buffer over a viewport of
    // width x height pixels. Without a source, the grid alone.
    void Paint(int width, int height, const ChartSource* source);

    // Vertices sent for the trace by the last Paint.
    int LastTraceVertexCount() const { return m_lastVertexCount; }

private:
    void DrawGrid();
    void DrawTrace(int width, int height, const ChartSource& source);

    TraceDrawing m_drawing;
    TraceReducer m_reducer;
    int m_lastVertexCount = 0;
};
