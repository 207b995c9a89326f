// The strip chart's geometry, free of any window or GL call: the scales, the vertex
// of each sample, the samples that can be seen, and the reduction of a dense trace to
// a few segments per pixel column that light the same pixels as the full line strip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Horizontal and vertical scales of the trace for a slider position and an amplitude.
// valid is false when a scale would divide by zero (position below 20, amplitude 0):
// the chart then shows its grid alone.
struct TraceScale {
    bool valid = false;
    float sx = 0.0f;
    float sy = 0.0f;
};

TraceScale TraceScaleOf(int32_t sliderPosition, int32_t amplitude);

// Clip-space coordinates of sample number i (1-based) and of a sample value s, with the
// arithmetic of the chart: double precision, the single-precision constant 0.001f,
// each coordinate rounded to single precision.
float TraceX(int32_t i, float sx);
float TraceY(int32_t s, float sy);

struct TracePoint {
    float x = 0.0f;
    float y = 0.0f;
};

// Sample numbers first..last (1-based, inclusive; empty when first > last) whose vertices
// matter on screen: those inside -1 <= x <= 1 and one more on each side, so that the
// segments crossing the edges are drawn too.
struct SampleSpan {
    int32_t first = 1;
    int32_t last = 0;
    bool empty() const { return first > last; }
    int32_t size() const { return empty() ? 0 : last - first + 1; }
};

SampleSpan VisibleSamples(const TraceScale& scale, int32_t sampleCount);

// Appends the GL_LINES pairs that light exactly the pixels of rows rowFrom..rowTo of one
// pixel column of a width x height viewport, whatever the rasteriser's tie rules: each
// pair runs through the column's pixel centres from inside the diamond of its first row
// to inside the diamond of the row past its last one, a quarter pixel from the centre.
void AppendColumnSpan(int column, int rowFrom, int rowTo, int width, int height,
                      std::vector<TracePoint>& pairs);

// Turns the line strip through the visible samples into GL_LINES pairs that light the
// same pixels of a width x height viewport. Two kinds of pairs come out:
//  - per pixel column, vertical segments through the pixel centres covering the rows
//    that the strip surely lights there;
//  - the original segments, with their exact vertices, that may light some pixel not
//    surely lit; every other segment is left out.
// A pixel counts as surely lit only on evidence that no rasteriser rounding can undo:
//  - a steep segment held inside the pixel's column crosses the pixel's row whole
//    (a row strictly between the rows of its two ends);
//  - a segment starts well inside the pixel's diamond, away from its centre lines,
//    and ends well outside it (OpenGL's diamond-exit rule).
// A segment may light only pixels whose diamond it comes near. kSnapMargin, in pixels,
// is the distance under which a decision is left to the rasteriser: it covers the
// snapping of vertices to 1/256 pixel and the ties of points that lie on a pixel's
// centre lines or edges.
class TraceReducer {
public:
    static constexpr double kSnapMargin = 1.0 / 64.0;

    // The pairs for samples[0..sampleCount) at this scale; valid until the next call.
    const std::vector<TracePoint>& Reduce(const int32_t* samples, int32_t sampleCount,
                                          const TraceScale& scale, int width, int height);

private:
    void GatherEvidence(size_t a);
    bool SegmentNeeded(size_t a) const;

    int m_width = 0, m_height = 0;
    std::vector<TracePoint> m_ndc;  // the visible vertices as the strip sends them
    std::vector<double> m_x, m_y;   // the same in window pixels
    // Per pixel column, height + 1 entries: the ranges of surely lit rows as +1 / -1
    // steps, the marks of the surely lit rows, and for each row the first row from it
    // up that is not surely lit (height when none).
    std::vector<int> m_rowSteps, m_rowMarks, m_nextUnknown;
    std::vector<TracePoint> m_pairs;
};
