// The strip chart's geometry, free of any window or GL call: the scales, the vertex
// of each sample, the samples that can be seen, and the reduction of a dense trace to
// a few segments per pixel column that light the same pixels as the full line strip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SampleSummary.h"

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

// Appends GL_QUADS (four corners each, in clip space) with their edges on pixel edges,
// half a pixel from every pixel centre, that cover each lit pixel of a width x height
// viewport once and no other: first the wide bands of rows lit across many neighbouring
// columns, then per column the runs of lit rows left, each run joined with the same run
// of the columns beside it. Pixel (x, y) is lit when columns[x * columnStride + y] is 1,
// unlit when it is 0. Returns how many of the corners appended are the wide bands', which
// come first.
size_t AppendLitRectangles(const uint8_t* columns, size_t columnStride, int width, int height,
                           std::vector<TracePoint>& quads);

// A run of Segments() to draw with the scissor box of pixels x..x + width - 1,
// y..y + height - 1 (clipped), or with no scissor. Vertices first..first + count - 1.
struct SegmentBatch {
    bool clipped = false;
    int x = 0, y = 0, width = 0, height = 0;
    size_t first = 0, count = 0;
};

// Turns the line strip through the visible samples into GL_LINES pairs that light the
// same pixels of a width x height viewport. Two kinds of pairs come out:
//  - per pixel column, vertical segments through the pixel centres covering the rows
//    that the strip surely lights there;
//  - the original segments, with their exact vertices, that may light some pixel not
//    surely lit; every other segment is left out.
// A pixel counts as surely lit only on evidence that no rasteriser rounding can undo:
//  - the vertices well inside one pixel column (its core, a margin from both edges) run
//    from a row below the pixel's to a row above it: the strip crosses the pixel's
//    centre line inside its diamond and goes on out of it. Not where a vertex of the core
//    lies just above the row's centre line: the rasteriser may snap it onto the line,
//    and a strip that leaves the diamond downwards from there lights nothing (Mesa's
//    software rasteriser does so), so such a row needs other evidence;
//  - a steep segment crosses the pixel's centre line well inside the pixel's column, a
//    margin from both ends, and its end (the later vertex) lies in another row or
//    outside the pixel's diamond: it goes through the diamond and does not end in it;
//  - a segment starts well inside the pixel's diamond, away from its centre lines,
//    and ends well outside it (OpenGL's diamond-exit rule);
//  - a run of equal values (a horizontal line) passes through the pixel's whole diamond,
//    or starts well inside it and leaves it.
// A segment may light only pixels whose diamond it comes near. kSnapMargin, in pixels,
// is the distance under which a decision is left to the rasteriser: it covers the
// snapping of vertices to 1/256 pixel and the ties of points that lie on a pixel's
// centre lines or edges.
//
// The first kind of evidence comes from the least and greatest sample of each column's
// core, asked of a SampleSummary, and so do the bands of quiet values: a segment whose two
// ends lie in one band lights only rows that are proven, and is skipped unseen; by a
// column edge the bands are those the two columns share. Only the segments that leave a
// band (near a column's extremes, its edges, a row at risk) and the runs of equal values
// are looked at one by one, a run at once; as their evidence proves the rows around the
// extremes, the band of the rows proven so far is passed over the same way. The cost
// follows the width and what the trace does at its extremes, not the number of samples.
class TraceReducer {
public:
    static constexpr double kSnapMargin = 1.0 / 64.0;
    // Runs of at most this many segments are also looked at segment by segment.
    static constexpr int32_t kShortRun = 8;

    // The pairs for samples[0..sampleCount) at this scale; valid until the next call.
    const std::vector<TracePoint>& Reduce(const int32_t* samples, int32_t sampleCount,
                                          const TraceScale& scale, int width, int height);
    // The same for the first sampleCount values held by summary.
    const std::vector<TracePoint>& Reduce(const SampleSummary& summary, int32_t sampleCount,
                                          const TraceScale& scale, int width, int height);
    // The same as the original segments (as GL_LINES pairs, below) and the pixels proven
    // lit as rectangles to draw with GL_QUADS (see AppendLitRectangles); both valid until
    // the next call. Large lit areas cost far less to fill than as lines.
    void ReduceToRectangles(const SampleSummary& summary, int32_t sampleCount,
                            const TraceScale& scale, int width, int height);
    const std::vector<TracePoint>& Rectangles() const { return m_rectangles; }
    // How many of the rectangles' corners, from the first, are the wide bands'.
    size_t BandCorners() const { return m_bandCorners; }
    // The original segments of the last reduction, as GL_LINES pairs in strip order. Each
    // segment of a line strip lights the pixels it lights drawn alone, and one draw of
    // separate segments costs the software rasteriser less than a draw per short strip.
    const std::vector<TracePoint>& Segments() const { return m_segments; }
    // After ReduceToRectangles, Segments() in the batches to draw them in, which cover it
    // in order. A long segment is often needed for a few rows only, near its ends, where it
    // comes near pixels not proven lit; drawn within a scissor box around those rows, it
    // lights there the very pixels it lights drawn whole (the scissor only drops fragments),
    // and every pixel it may light outside the box is proven lit, so among the rectangles.
    // The software rasteriser's cost follows the rows a line covers inside the box.
    const std::vector<SegmentBatch>& Batches() const { return m_batches; }
    // Segments and runs the last reduction looked at one by one, and the rows at risk it
    // found, counted once per column.
    size_t LastPieceCount() const { return m_pieceCount; }
    size_t LastRowsAtRisk() const { return m_atRisk.size(); }

private:
    // The vertices well inside one pixel column: sample numbers first..last, the rows
    // they prove lit, and the band of sample values whose segments there light only
    // those rows (or nothing on screen).
    struct Core {
        int32_t first = 0, last = -1;
        int column = 0;
        size_t quietFrom = 0, quietTo = 0;  // its bands in m_quiet, in the order of values
    };
    // Segments first..last (by the sample number they start from) and their quiet bands:
    // a segment whose two ends lie in one of them lights only pixels proven lit.
    struct Stretch {
        int32_t first = 0, last = -1;
        size_t quietFrom = 0, quietTo = 0;
        // The columns its segments lie in: a core's own, the two about the edge between
        // two cores side by side (from > to: unknown).
        int columnFrom = 0, columnTo = -1;
    };
    struct ValueBand {
        int32_t low = 0, high = -1;
    };
    // What is looked at one by one: a segment from sample number first to first + 1, or
    // a run of equal values from first to last.
    struct Piece {
        int32_t first = 0, last = 0;
        bool run = false;
    };
    // Why the look at a segment, before its evidence, found it needed. Too wide for the
    // check: it stays needed. Otherwise, while the pixel that made it needed stays not
    // surely lit, no other pixel comes into play before it (the proof only grows);
    // without that pixel (column < 0) or once it is proven, the question must be asked
    // again. A segment found not needed has all its pixels proven, and stays so.
    struct Need {
        bool wide = false;
        int column = -1, row = -1;
    };
    // What may have to be sent: a segment found needed when looked at, or a long run,
    // whose segments are chosen when it is sent.
    struct ToSend {
        Piece piece;
        Need need;  // for a segment
    };
    // A segment's two ends in window coordinates.
    struct SegmentEnds {
        double xa = 0.0, ya = 0.0, xb = 0.0, yb = 0.0;
    };
    // A bound of a band of window y, with FirstValuePast of it, found once (none for an
    // infinite bound).
    struct Edge {
        double y = 0.0;
        int64_t past = 0;
    };

    double WindowX(int32_t i) const;
    double WindowY(int32_t value) const;
    TracePoint Vertex(int32_t i) const;
    int32_t FirstVertexBeyond(double x, bool strictly) const;
    int64_t FirstValuePast(double y) const;
    Edge EdgeAt(double y) const;
    bool ValuesBetween(const Edge& below, const Edge& above, ValueBand& band) const;
    bool ValuesBetween(double below, double above, ValueBand& band) const;
    void FindRowsAtRisk();
    bool CrossesRowWhole(const Core& core, int row) const;
    void FindCores();
    void FindStretches();
    const ValueBand* QuietBandOf(const Stretch& stretch, int32_t value) const;
    bool SureBandAround(const Stretch& stretch, int32_t value, ValueBand& band) const;
    void LookAtPieces();
    void LookAtRun(const Piece& run);
    SegmentEnds EndsOf(int32_t a) const;
    void GatherSegmentEvidence(int32_t a, const SegmentEnds& ends);
    void GatherRunEvidence(const Piece& run);
    // Columns from..to.
    struct ColumnRange {
        int from = 0, to = -1;
    };
    // Pixel columns colFrom..colTo and rows rowFrom..rowTo.
    struct CellBox {
        int colFrom = 0, colTo = -1, rowFrom = 0, rowTo = -1;
    };
    CellBox CellsNear(const SegmentEnds& ends, double margin) const;
    bool CrossingLit(const SegmentEnds& ends, int r, int c) const;
    ColumnRange ColumnsCrossed(const SegmentEnds& ends, int from, int to) const;
    void MarkCrossings(const SegmentEnds& ends, int c, int from, int to);
    void MarkSure(int column, int row);
    void MarkCoreRows();
    bool Sure(int column, int row) const;
    void LookAtSegment(int32_t a);
    bool SegmentNeeded(const SegmentEnds& ends, Need* need) const;
    bool StillNeeded(const Need& need) const;
    void EmitRunNeeds(const Piece& run);
    void EmitSegment(int32_t a);
    struct NeededRows;
    NeededRows RowsNeeded(int32_t a, std::vector<int>& runs);
    void BatchSegments();
    bool ReduceToMarks(const SampleSummary& summary, int32_t sampleCount, const TraceScale& scale,
                       int width, int height);

    const SampleSummary* m_summary = nullptr;
    const int32_t* m_values = nullptr;
    TraceScale m_scale;
    SampleSpan m_span;
    int m_width = 0, m_height = 0;
    double m_halfW = 0.0, m_halfH = 0.0;

    std::vector<Core> m_cores;
    std::vector<Stretch> m_stretches;
    std::vector<ValueBand> m_quiet;  // the quiet bands of every core
    // Per row, the values at risk on its centre line, and those a margin below and above it.
    std::vector<ValueBand> m_risk, m_belowRow, m_aboveRow;
    std::vector<int> m_riskyRows;  // the rows whose band at risk holds some value
    // Per row edge r (0..height), the bounds a margin below and above it, as the quiet
    // bands of the cores take them.
    std::vector<Edge> m_edgeBelow, m_edgeAbove;
    // The vertical scale and height the row bands were found for.
    bool m_rowBandsValid = false;
    float m_rowBandsSy = 0.0f;
    int m_rowBandsHeight = 0;
    // Per column, the rows its core proves (from > to: none) and, in m_atRisk, those of
    // them where a vertex lies at risk.
    std::vector<int> m_sureFrom, m_sureTo, m_atRisk;
    std::vector<size_t> m_atRiskFrom, m_atRiskTo;
    size_t m_pieceCount = 0;
    // In strip order: the evidence loop finds them, the emit loop goes through them.
    std::vector<ToSend> m_toSend;
    // Per pixel column, height + 1 bytes: 1 for the rows surely lit.
    std::vector<uint8_t> m_rowMarks;
    int32_t m_emittedUpTo = 0;  // segments before this sample number are already sent
    std::vector<TracePoint> m_pairs, m_rectangles, m_segments;
    std::vector<int32_t> m_emitted;  // the segments sent, by the sample number they start from
    std::vector<SegmentBatch> m_batches;
    // Scratch of BatchSegments, kept for its capacity.
    std::vector<int> m_runs;
    std::vector<size_t> m_order;
    struct BatchPart {
        size_t segment = 0;  // its place in m_emitted
        int key = -1;        // its group: first and last block of rows, or -1
        CellBox box;         // where it is drawn
    };
    std::vector<BatchPart> m_parts;
    std::vector<long> m_groupSaved;  // per group, the rows its batch saves
    std::vector<int> m_chosen;       // the groups that get a batch
    std::vector<int> m_groupBatch;   // per group, its batch (0: drawn whole)
    std::vector<size_t> m_batchNext;
    std::vector<CellBox> m_batchBoxes;
    std::vector<TracePoint> m_batched;
    size_t m_bandCorners = 0;
    SampleSummary m_ownSummary;  // for callers that give the samples themselves
};
