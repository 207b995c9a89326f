#include "ChartTrace.h"

#include <algorithm>
#include <cmath>

namespace {

// The chart's 0.001, as the single-precision constant it is in the drawing.
constexpr double kMilli = static_cast<double>(0.001f);
constexpr double kMargin = TraceReducer::kSnapMargin;

// Rows and columns as integers; anything far beyond the viewport is only "beyond", so
// huge coordinates are held at a distance that no viewport reaches.
constexpr double kFarAway = 1 << 20;
int FloorInt(double v) {
    return static_cast<int>(std::floor(std::clamp(v, -kFarAway, kFarAway)));
}

// L1 distance from (x, y) to the pixel centre (cx, cy): the pixel's diamond is where it
// is below 1/2.
double DiamondDistance(double x, double y, double cx, double cy) {
    return std::fabs(x - cx) + std::fabs(y - cy);
}

// Smallest L1 distance between the segment p-q and (cx, cy). The distance is convex and
// piecewise linear along the segment, so its minimum is at an end or where the segment
// crosses the centre's row or column.
double SegmentDiamondDistance(double px, double py, double qx, double qy, double cx, double cy) {
    double best = std::min(DiamondDistance(px, py, cx, cy), DiamondDistance(qx, qy, cx, cy));
    const double dx = qx - px, dy = qy - py;
    if (dx != 0.0) {
        const double t = (cx - px) / dx;
        if (t > 0.0 && t < 1.0) best = std::min(best, std::fabs(py + t * dy - cy));
    }
    if (dy != 0.0) {
        const double t = (cy - py) / dy;
        if (t > 0.0 && t < 1.0) best = std::min(best, std::fabs(px + t * dx - cx));
    }
    return best;
}

}  // namespace

TraceScale TraceScaleOf(int32_t sliderPosition, int32_t amplitude) {
    TraceScale scale;
    const int32_t d = sliderPosition / 20;
    if (d == 0 || amplitude == 0) return scale;
    scale.valid = true;
    scale.sy = static_cast<float>(1000.0 / amplitude);
    scale.sx = static_cast<float>((1000.0 / d) * 5.0);
    return scale;
}

float TraceX(int32_t i, float sx) {
    return static_cast<float>((static_cast<double>(i) * sx - 1000.0) * kMilli);
}

float TraceY(int32_t s, float sy) {
    return static_cast<float>((static_cast<double>(s) * sy * 2.0 - 1000.0) * kMilli);
}

SampleSpan VisibleSamples(const TraceScale& scale, int32_t sampleCount) {
    SampleSpan span;
    // With a negative horizontal scale every vertex lies left of the chart.
    if (!scale.valid || sampleCount < 1 || !(scale.sx > 0.0f)) return span;
    // x grows with i (rounding to single precision keeps the order), so both edges are
    // found by bisection over 1..count.
    int32_t lo = 1, hi = sampleCount + 1;  // first i with x >= -1
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (TraceX(mid, scale.sx) >= -1.0f)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int32_t firstInside = lo;
    lo = 1;
    hi = sampleCount + 1;  // first i with x > 1
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (TraceX(mid, scale.sx) > 1.0f)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int32_t firstBeyond = lo;
    span.first = std::max(1, firstInside - 1);
    span.last = std::min(sampleCount, firstBeyond);
    // Every vertex left of the chart: only the last one could matter, and alone it draws
    // nothing.
    if (firstInside > sampleCount) span.first = span.last = sampleCount;
    return span;
}

namespace {

// Column of x when it lies inside a column by more than the margin, else -1.
int ColumnInside(double x, int width) {
    const int c = FloorInt(x);
    if (c < 0 || c >= width) return -1;
    return (x > c + kMargin && x < c + 1 - kMargin) ? c : -1;
}

// Distance of a coordinate from the nearest pixel centre line (cell + 1/2).
double FromCentreLine(double v) {
    return std::fabs(v - std::floor(v) - 0.5);
}

}  // namespace

void TraceReducer::GatherEvidence(size_t a) {
    const size_t b = a + 1;
    const size_t stride = static_cast<size_t>(m_height + 1);
    const double xa = m_x[a], ya = m_y[a], xb = m_x[b], yb = m_y[b];
    const double dx = std::fabs(xb - xa), dy = std::fabs(yb - ya);

    // A steep segment inside one column lights, in every row strictly between its end
    // rows, the pixel where it crosses the row's centre: that is in this column.
    const int column = ColumnInside(xa, m_width);
    if (column >= 0 && column == ColumnInside(xb, m_width) && dy > dx + kMargin) {
        const int from = std::max(FloorInt(std::min(ya, yb)) + 1, 0);
        const int to = std::min(FloorInt(std::max(ya, yb)) - 1, m_height - 1);
        if (from <= to) {
            const size_t base = static_cast<size_t>(column) * stride;
            ++m_rowSteps[base + static_cast<size_t>(from)];
            --m_rowSteps[base + static_cast<size_t>(to) + 1];
        }
    }

    // A segment that starts well inside a diamond and ends well outside it exits it.
    const int c = FloorInt(xa), r = FloorInt(ya);
    if (c < 0 || c >= m_width || r < 0 || r >= m_height) return;
    const double cx = c + 0.5, cy = r + 0.5;
    if (DiamondDistance(xa, ya, cx, cy) < 0.5 - 2 * kMargin && FromCentreLine(xa) > kMargin &&
        FromCentreLine(ya) > kMargin && DiamondDistance(xb, yb, cx, cy) > 0.5 + 2 * kMargin)
        m_rowMarks[static_cast<size_t>(c) * stride + static_cast<size_t>(r)] = 1;
}

// A segment is needed when some pixel it may light is not surely lit. It may light a
// pixel only when it comes near the pixel's diamond.
bool TraceReducer::SegmentNeeded(size_t a) const {
    constexpr int kMostChecks = 16;  // past that, keeping the segment is cheaper
    const size_t b = a + 1;
    const double xa = m_x[a], ya = m_y[a], xb = m_x[b], yb = m_y[b];
    const int rowFrom = std::max(FloorInt(std::min(ya, yb) - kMargin), 0);
    const int rowTo = std::min(FloorInt(std::max(ya, yb) + kMargin), m_height - 1);
    const int colFrom = std::max(FloorInt(std::min(xa, xb) - kMargin), 0);
    const int colTo = std::min(FloorInt(std::max(xa, xb) + kMargin), m_width - 1);
    if (rowFrom > rowTo || colFrom > colTo) return false;  // wholly off screen
    if (colTo - colFrom > 2) return true;
    int checks = 0;
    const size_t stride = static_cast<size_t>(m_height + 1);
    for (int c = colFrom; c <= colTo; ++c) {
        const size_t base = static_cast<size_t>(c) * stride;
        for (int r = m_nextUnknown[base + static_cast<size_t>(rowFrom)]; r <= rowTo;
             r = m_nextUnknown[base + static_cast<size_t>(r) + 1]) {
            if (++checks > kMostChecks) return true;
            if (SegmentDiamondDistance(xa, ya, xb, yb, c + 0.5, r + 0.5) < 0.5 + 2 * kMargin)
                return true;
        }
    }
    return false;
}

void AppendColumnSpan(int column, int rowFrom, int rowTo, int width, int height,
                      std::vector<TracePoint>& pairs) {
    const double halfW = width / 2.0, halfH = height / 2.0;
    const float x = static_cast<float>((column + 0.5) / halfW - 1.0);
    auto addPair = [&](double y0, double y1) {
        pairs.push_back({x, static_cast<float>(y0 / halfH - 1.0)});
        pairs.push_back({x, static_cast<float>(y1 / halfH - 1.0)});
    };
    if (rowTo + 1 < height) {
        addPair(rowFrom + 0.25, rowTo + 1.25);
        return;
    }
    // The row past the top is off screen: the top row gets a pair of its own that runs
    // downwards and ends inside the row below it.
    if (rowTo > rowFrom) addPair(rowFrom + 0.25, rowTo + 0.25);
    addPair(rowTo + 0.75, rowTo - 0.25);
}

const std::vector<TracePoint>& TraceReducer::Reduce(const int32_t* samples, int32_t sampleCount,
                                                    const TraceScale& scale, int width,
                                                    int height) {
    m_pairs.clear();
    const SampleSpan span = VisibleSamples(scale, sampleCount);
    const int n = span.size();
    if (n < 2 || width <= 0 || height < 2) return m_pairs;
    m_width = width;
    m_height = height;

    const double halfW = width / 2.0, halfH = height / 2.0;
    const size_t count = static_cast<size_t>(n);
    m_ndc.resize(count);
    m_x.resize(count);
    m_y.resize(count);
    for (size_t k = 0; k < count; ++k) {
        const int32_t i = span.first + static_cast<int32_t>(k);
        m_ndc[k] = {TraceX(i, scale.sx), TraceY(samples[i - 1], scale.sy)};
        m_x[k] = m_ndc[k].x * halfW + halfW;
        m_y[k] = m_ndc[k].y * halfH + halfH;
    }

    const size_t stride = static_cast<size_t>(height + 1);
    const size_t cells = static_cast<size_t>(width) * stride;
    m_rowSteps.assign(cells, 0);
    m_rowMarks.assign(cells, 0);
    m_nextUnknown.resize(cells);
    for (size_t k = 0; k + 1 < count; ++k) GatherEvidence(k);
    for (int c = 0; c < width; ++c) {
        const size_t base = static_cast<size_t>(c) * stride;
        int depth = 0;
        for (int r = 0; r < height; ++r) {
            const size_t cell = base + static_cast<size_t>(r);
            depth += m_rowSteps[cell];
            if (depth > 0) m_rowMarks[cell] = 1;
        }
        m_nextUnknown[base + static_cast<size_t>(height)] = height;
        for (int r = height - 1; r >= 0; --r) {
            const size_t cell = base + static_cast<size_t>(r);
            m_nextUnknown[cell] = m_rowMarks[cell] ? m_nextUnknown[cell + 1] : r;
        }
    }

    for (size_t k = 0; k + 1 < count; ++k) {
        if (!SegmentNeeded(k)) continue;
        m_pairs.push_back(m_ndc[k]);
        m_pairs.push_back(m_ndc[k + 1]);
    }
    for (int c = 0; c < width; ++c) {
        const size_t base = static_cast<size_t>(c) * stride;
        for (int r = 0; r < height;) {
            if (!m_rowMarks[base + static_cast<size_t>(r)]) {
                ++r;
                continue;
            }
            int last = r;
            while (last + 1 < height && m_rowMarks[base + static_cast<size_t>(last) + 1]) ++last;
            AppendColumnSpan(c, r, last, width, height, m_pairs);
            r = last + 1;
        }
    }
    return m_pairs;
}
