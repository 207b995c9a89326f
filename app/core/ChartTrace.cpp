#include "ChartTrace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The chart's 0.001, as the single-precision constant it is in the drawing.
constexpr double kMilli = static_cast<double>(0.001f);
constexpr double kMargin = TraceReducer::kSnapMargin;
// The margin from a column's edges of the vertices that belong to the column's core:
// four times the snapping of 1/512, so that none of them can land on the edge.
constexpr double kCoreMargin = 1.0 / 128.0;
// A band of rows proven so far reaches this many rows at most on each side of the vertex
// it is sought around: the strips it serves stay within a few rows, and a longer search
// of the marks would cost more than it saves.
constexpr int kSureReach = 32;

// Rows and columns as integers; anything far beyond the viewport is only "beyond", so
// huge coordinates are held at a distance that no viewport reaches.
constexpr double kFarAway = 1 << 20;
int FloorInt(double v) {
    // Truncation, one step down for negative fractions: std::floor's result for every
    // value held within kFarAway, for a fraction of the code the compiler makes of it.
    const double held = std::max(-kFarAway, std::min(v, kFarAway));
    const int t = static_cast<int>(held);
    return t - (static_cast<double>(t) > held ? 1 : 0);
}

// floor(v) for v >= 0 (held within kFarAway), -1 for any v below 0: for an index where
// every negative value only means "before the first". A truncation is the floor there,
// and costs a fraction of one.
int FloorOrNegative(double v) {
    return v < 0.0 ? -1 : static_cast<int>(std::min(v, kFarAway));
}

// L1 distance from (x, y) to the pixel centre (cx, cy): the pixel's diamond is where it
// is below 1/2.
double DiamondDistance(double x, double y, double cx, double cy) {
    return std::fabs(x - cx) + std::fabs(y - cy);
}

// Whether the smallest L1 distance between the segment p-q and (cx, cy) is below reach.
// The distance is convex and piecewise linear along the segment, so its minimum is at an
// end or where the segment crosses the centre's row or column. Every candidate is
// computed and the answers combined without branches, which would be mispredicted; a
// crossing that does not exist (the segment parallel to the line, or crossing it
// outside) counts for nothing.
bool SegmentComesNear(double px, double py, double qx, double qy, double cx, double cy,
                      double reach) {
    const double dx = qx - px, dy = qy - py;
    const double tx = (cx - px) / (dx != 0.0 ? dx : 1.0);
    const double ty = (cy - py) / (dy != 0.0 ? dy : 1.0);
    const int nearEnd =
        int(DiamondDistance(px, py, cx, cy) < reach) | int(DiamondDistance(qx, qy, cx, cy) < reach);
    const int nearColumn =
        int(dx != 0.0) & int(tx > 0.0) & int(tx < 1.0) & int(std::fabs(py + tx * dy - cy) < reach);
    const int nearRow =
        int(dy != 0.0) & int(ty > 0.0) & int(ty < 1.0) & int(std::fabs(px + ty * dx - cx) < reach);
    return (nearEnd | nearColumn | nearRow) != 0;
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

struct RowSpan {
    int from = 0, to = -1;  // rows, inclusive
    int size() const { return to - from + 1; }
};

// Column of x when it lies inside a column by more than the margin, else -1.
int ColumnInside(double x, int width) {
    const int c = FloorOrNegative(x);
    if (c < 0 || c >= width) return -1;
    return (x > c + kMargin && x < c + 1 - kMargin) ? c : -1;
}

// Distance of a coordinate from the nearest pixel centre line (cell + 1/2).
double FromCentreLine(double v) {
    return std::fabs(v - std::floor(v) - 0.5);
}

}  // namespace

// ---- Geometry of one reduction -------------------------------------------------------

double TraceReducer::WindowX(int32_t i) const {
    return static_cast<double>(TraceX(i, m_scale.sx)) * m_halfW + m_halfW;
}

double TraceReducer::WindowY(int32_t value) const {
    return static_cast<double>(TraceY(value, m_scale.sy)) * m_halfH + m_halfH;
}

TracePoint TraceReducer::Vertex(int32_t i) const {
    return {TraceX(i, m_scale.sx), TraceY(m_values[i - 1], m_scale.sy)};
}

// The first visible sample number whose x lies at or beyond x (strictly beyond when
// asked), m_span.last + 1 when none. x grows with the sample number; the guess from the
// linear formula is off by a step at most, which the walk corrects.
int32_t TraceReducer::FirstVertexBeyond(double x, bool strictly) const {
    auto beyond = [&](int32_t i) { return strictly ? WindowX(i) > x : WindowX(i) >= x; };
    const double perSample = static_cast<double>(m_scale.sx) * kMilli * m_halfW;
    const double guess = (x - m_halfW) / perSample + 1000.0 / m_scale.sx;
    int32_t i = static_cast<int32_t>(
        std::clamp(std::floor(guess), double(m_span.first), double(m_span.last) + 1));
    while (i > m_span.first && beyond(i - 1)) --i;
    while (i <= m_span.last && !beyond(i)) ++i;
    return i;
}

// The least sample value, as a 64-bit number, whose window y lies at least at y when the
// vertical scale is positive, strictly below y when it is negative: both tests turn true
// as the value grows. One past the greatest 32-bit value when no value passes.
int64_t TraceReducer::FirstValuePast(double y) const {
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
    const bool rising = m_scale.sy > 0.0f;
    auto past = [&](int64_t v) {
        const double at = WindowY(static_cast<int32_t>(v));
        return rising ? at >= y : at < y;
    };
    // The linear formula's guess, then a gallop and a bisection around it.
    const double guess = ((y - m_halfH) / m_halfH / kMilli + 1000.0) / (2.0 * m_scale.sy);
    const int64_t g =
        static_cast<int64_t>(std::clamp(std::floor(guess), double(kLow), double(kHigh)));
    int64_t lo, hi;  // past(lo) false or lo below the range; past(hi) true or hi above it
    if (past(g)) {
        hi = g;
        for (int64_t step = 1;; step *= 2) {
            lo = std::max(kLow - 1, g - step);
            if (lo < kLow || !past(lo)) break;
            hi = lo;
        }
    } else {
        lo = g;
        for (int64_t step = 1;; step *= 2) {
            hi = std::min(kHigh + 1, g + step);
            if (hi > kHigh || past(hi)) break;
            lo = hi;
        }
    }
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (past(mid))
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

// ---- Pixel columns --------------------------------------------------------------------

TraceReducer::Edge TraceReducer::EdgeAt(double y) const {
    return {y, std::isinf(y) ? 0 : FirstValuePast(y)};
}

// The values whose window y lies in below <= y < above (either may be infinite), as an
// inclusive band; false when no 32-bit value does.
bool TraceReducer::ValuesBetween(double below, double above, ValueBand& band) const {
    if (!(below < above)) return false;
    return ValuesBetween(EdgeAt(below), EdgeAt(above), band);
}

bool TraceReducer::ValuesBetween(const Edge& below, const Edge& above, ValueBand& band) const {
    constexpr int64_t kLowest = std::numeric_limits<int32_t>::min();
    constexpr int64_t kHighest = std::numeric_limits<int32_t>::max();
    if (!(below.y < above.y)) return false;
    int64_t low = kLowest, high = kHighest;
    if (m_scale.sy > 0.0f) {
        if (below.y != -HUGE_VAL) low = below.past;
        if (above.y != HUGE_VAL) high = above.past - 1;
    } else {
        if (above.y != HUGE_VAL) low = above.past;
        if (below.y != -HUGE_VAL) high = below.past - 1;
    }
    low = std::max(low, kLowest);
    high = std::min(high, kHighest);
    if (low > high) return false;
    band.low = static_cast<int32_t>(low);
    band.high = static_cast<int32_t>(high);
    return true;
}

// Per row, the values whose vertex lies so near above the row's centre line that the
// rasteriser snaps it down onto the line (to 1/256 of a pixel): a strip that leaves the
// pixel's diamond downwards from such a vertex lights nothing there, so such a vertex
// spoils the proof of the cores. The band reaches twice the snapping above the line, and
// a hair below it for the rounding of the window coordinates. With them, the bounds a
// margin from each row edge that the quiet bands of the cores take. All depend on the
// vertical scale and the height alone, so a change of the horizontal scale (a drag of
// the slider) keeps them.
void TraceReducer::FindRowsAtRisk() {
    if (m_rowBandsValid && m_rowBandsSy == m_scale.sy && m_rowBandsHeight == m_height) return;
    constexpr double kAbove = 1.0 / 256.0, kBelow = 1.0 / 4096.0;
    const ValueBand none{1, 0};
    m_risk.assign(static_cast<size_t>(m_height), none);
    m_belowRow.assign(static_cast<size_t>(m_height), none);
    m_aboveRow.assign(static_cast<size_t>(m_height), none);
    m_riskyRows.clear();
    m_edgeBelow.resize(static_cast<size_t>(m_height) + 1);
    m_edgeAbove.resize(static_cast<size_t>(m_height) + 1);
    for (int r = 0; r <= m_height; ++r) {
        m_edgeBelow[static_cast<size_t>(r)] = EdgeAt(r - kMargin);
        m_edgeAbove[static_cast<size_t>(r)] = EdgeAt(r + kMargin);
    }
    const Edge lowest{-HUGE_VAL, 0}, highest{HUGE_VAL, 0};
    for (int r = 0; r < m_height; ++r) {
        const size_t k = static_cast<size_t>(r);
        if (ValuesBetween(r + 0.5 - kBelow, r + 0.5 + kAbove, m_risk[k])) m_riskyRows.push_back(r);
        ValuesBetween(lowest, m_edgeBelow[k], m_belowRow[k]);
        ValuesBetween(m_edgeAbove[k + 1], highest, m_aboveRow[k]);
    }
    m_rowBandsValid = true;
    m_rowBandsSy = m_scale.sy;
    m_rowBandsHeight = m_height;
}

// Whether a segment between two vertices of the core crosses row r whole, from a margin
// below it to a margin above it or back: a steep segment inside the column, which lights
// the row's pixel wherever its vertices lie. Only the first few vertices below the row,
// and above it, are tried: a strip that swings across the row finds one at once, one that
// climbs by small steps has none.
bool TraceReducer::CrossesRowWhole(const Core& core, int r) const {
    constexpr int kTries = 8;
    const ValueBand& below = m_belowRow[static_cast<size_t>(r)];
    const ValueBand& above = m_aboveRow[static_cast<size_t>(r)];
    if (below.low > below.high || above.low > above.high) return false;
    auto in = [&](const ValueBand& band, int32_t i) {
        const int32_t v = m_values[i - 1];
        return v >= band.low && v <= band.high;
    };
    // From a vertex on one side, a neighbour on the other. The vertices that follow a
    // vertex on that side and lie there too are the next ones tried, without a search.
    auto search = [&](const ValueBand& side, const ValueBand& other) {
        int32_t from = core.first;
        for (int t = 0; t < kTries && from <= core.last;) {
            int32_t k = m_summary->NextInside(from - 1, core.last - 1, side.low, side.high) + 1;
            if (k > core.last) return false;
            do {
                if ((k > core.first && in(other, k - 1)) || (k < core.last && in(other, k + 1)))
                    return true;
                ++t;
                ++k;
            } while (t < kTries && k <= core.last && in(side, k));
            from = k;
        }
        return false;
    };
    return search(below, above) || search(above, below);
}

// For each pixel column, its core (the visible vertices at least the margin inside both
// edges), the rows that the core proves lit and the bands of quiet values.
void TraceReducer::FindCores() {
    m_cores.clear();
    m_quiet.clear();
    m_atRisk.clear();
    m_sureFrom.assign(static_cast<size_t>(m_width), 1);
    m_sureTo.assign(static_cast<size_t>(m_width), 0);
    m_atRiskFrom.assign(static_cast<size_t>(m_width), 0);
    m_atRiskTo.assign(static_cast<size_t>(m_width), 0);
    for (int c = 0; c < m_width; ++c) {
        Core core;
        core.first = FirstVertexBeyond(c + kCoreMargin, false);
        if (core.first > m_span.last) break;
        core.last = FirstVertexBeyond(c + 1 - kCoreMargin, true) - 1;
        if (core.first > core.last) continue;
        const SampleSummary::Extremes e = m_summary->Range(core.first - 1, core.last - 1);
        const double y1 = WindowY(e.min), y2 = WindowY(e.max);
        const double yMin = std::min(y1, y2), yMax = std::max(y1, y2);
        // The core's strip crosses every row centre between its lowest and highest
        // vertex inside the column and then reaches a row beyond: those rows are lit,
        // unless a vertex of the core lies at risk on the row's centre line.
        const int lo = std::max(
            0, static_cast<int>(std::ceil(std::clamp(yMin + kMargin, -kFarAway, kFarAway))));
        const int hi = std::min(m_height - 1, FloorInt(yMax - kMargin) - 1);
        core.column = c;
        core.quietFrom = m_quiet.size();
        const size_t atRiskFrom = m_atRisk.size();
        const Edge lowest{-HUGE_VAL, 0}, highest{HUGE_VAL, 0};
        ValueBand band;
        if (yMin - kMargin >= m_height) {
            // The whole core lies above or below the chart: a segment between two values
            // as far off it lights nothing.
            if (ValuesBetween(m_edgeAbove[static_cast<size_t>(m_height)], highest, band))
                m_quiet.push_back(band);
        } else if (yMax + kMargin < 0.0) {
            if (ValuesBetween(lowest, m_edgeBelow[0], band)) m_quiet.push_back(band);
        } else if (lo <= hi) {
            m_sureFrom[static_cast<size_t>(c)] = lo;
            m_sureTo[static_cast<size_t>(c)] = hi;
            // Only the rows whose centre line some value lies at risk on can be at risk.
            for (auto row = std::lower_bound(m_riskyRows.begin(), m_riskyRows.end(), lo);
                 row != m_riskyRows.end() && *row <= hi; ++row) {
                const int r = *row;
                const ValueBand& risk = m_risk[static_cast<size_t>(r)];
                if (CrossesRowWhole(core, r)) continue;
                if (m_summary->NextInside(core.first - 1, core.last - 1, risk.low, risk.high) <=
                    core.last - 1)
                    m_atRisk.push_back(r);
            }
            // A segment between two vertices of one quiet band lights only rows of lo..hi
            // that the core proves; the bands stop a margin short of each row at risk.
            Edge below = lo == 0 ? lowest : m_edgeAbove[static_cast<size_t>(lo)];
            for (size_t k = atRiskFrom; k < m_atRisk.size(); ++k) {
                const size_t r = static_cast<size_t>(m_atRisk[k]);
                if (ValuesBetween(below, m_edgeBelow[r], band)) m_quiet.push_back(band);
                below = m_edgeAbove[r + 1];
            }
            const Edge above =
                hi == m_height - 1 ? highest : m_edgeBelow[static_cast<size_t>(hi) + 1];
            if (ValuesBetween(below, above, band)) m_quiet.push_back(band);
            // Bands in the order of the values.
            if (m_scale.sy < 0.0f)
                std::reverse(m_quiet.begin() + static_cast<std::ptrdiff_t>(core.quietFrom),
                             m_quiet.end());
        }
        core.quietTo = m_quiet.size();
        m_atRiskFrom[static_cast<size_t>(c)] = atRiskFrom;
        m_atRiskTo[static_cast<size_t>(c)] = m_atRisk.size();
        m_cores.push_back(core);
    }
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

// The strip's segments in stretches that share their quiet bands: each core's inner
// segments take the core's bands; the segments that touch the vertices between two
// neighbouring cores, or cross the edge between them, light pixels of both columns and
// take the bands common to the two. Anywhere else (off the chart, a column without a
// core beside) nothing is quiet.
void TraceReducer::FindStretches() {
    m_stretches.clear();
    int32_t next = m_span.first;  // the first segment not yet in a stretch
    for (size_t k = 0; k < m_cores.size(); ++k) {
        const Core& core = m_cores[k];
        if (next <= core.first - 1) {
            Stretch gap;
            gap.first = next;
            gap.last = core.first - 1;
            gap.quietFrom = gap.quietTo = m_quiet.size();
            if (k > 0 && m_cores[k - 1].column == core.column - 1) {
                const Core& left = m_cores[k - 1];
                size_t i = left.quietFrom, j = core.quietFrom;
                while (i < left.quietTo && j < core.quietTo) {
                    // Copies: the pool grows as the common bands join it.
                    const ValueBand a = m_quiet[i];
                    const ValueBand b = m_quiet[j];
                    const ValueBand both{std::max(a.low, b.low), std::min(a.high, b.high)};
                    if (both.low <= both.high) m_quiet.push_back(both);
                    if (a.high < b.high)
                        ++i;
                    else
                        ++j;
                }
                gap.quietTo = m_quiet.size();
                gap.columnFrom = left.column;
                gap.columnTo = core.column;
            }
            m_stretches.push_back(gap);
        }
        if (core.first <= core.last - 1)
            m_stretches.push_back({core.first, core.last - 1, core.quietFrom, core.quietTo,
                                   core.column, core.column});
        next = core.last;
    }
    if (next <= m_span.last - 1)
        m_stretches.push_back({next, m_span.last - 1, m_quiet.size(), m_quiet.size()});
}

// The quiet band of a stretch that holds value, or nullptr.
const TraceReducer::ValueBand* TraceReducer::QuietBandOf(const Stretch& stretch,
                                                         int32_t value) const {
    for (size_t k = stretch.quietFrom; k < stretch.quietTo; ++k) {
        const ValueBand& band = m_quiet[k];
        if (value < band.low) return nullptr;
        if (value <= band.high) return &band;
    }
    return nullptr;
}

// ---- What is looked at one by one -----------------------------------------------------

// The segments that may light a pixel the cores do not prove, in strip order: in each
// stretch, a segment whose two ends do not lie in one quiet band of the stretch. A
// segment between two equal values starts a run, taken whole. Each is looked at as soon
// as it is found, while its values are at hand; the evidence goes in the same order.
void TraceReducer::LookAtPieces() {
    m_pieceCount = 0;
    size_t st = 0;
    int32_t j = m_span.first;
    // In stretch sureStretch, the band of values of the rows proven so far around the
    // last vertex that found one (see SureBandAround).
    size_t sureStretch = m_stretches.size();
    ValueBand sure;
    while (j < m_span.last) {
        while (st < m_stretches.size() && m_stretches[st].last < j) ++st;
        if (st < m_stretches.size() && j >= m_stretches[st].first) {
            const Stretch& stretch = m_stretches[st];
            const int32_t value = m_values[j - 1];
            const ValueBand* band = QuietBandOf(stretch, value);
            if (!band && stretch.columnFrom <= stretch.columnTo) {
                // Near a column's extremes, its edges and its rows at risk, the evidence of
                // the pieces looked at so far often proves the rows the next ones stay in.
                if (sureStretch != st || value < sure.low || value > sure.high)
                    sureStretch = SureBandAround(stretch, value, sure) ? st : m_stretches.size();
                if (sureStretch == st) band = &sure;
            }
            // From a quiet vertex, the first vertex that leaves its band: the segment
            // reaching it is looked at. The rest of the stretch may be quiet.
            if (band) {
                // Often the very next vertex leaves the band: no search for it.
                const int32_t next = m_values[j];
                const int32_t e =
                    (next < band->low || next > band->high)
                        ? j + 1
                        : m_summary->NextOutside(j + 1, stretch.last, band->low, band->high) + 1;
                if (e > stretch.last + 1) {
                    j = stretch.last + 1;
                    continue;
                }
                j = e - 1;
            }
        }
        ++m_pieceCount;
        const int32_t v = m_values[j - 1];
        if (m_values[j] != v) {
            LookAtSegment(j);
            ++j;
            continue;
        }
        Piece run;
        run.run = true;
        run.first = m_summary->PrevOutside(m_span.first - 1, j - 1, v, v) + 2;
        run.last = m_summary->NextOutside(j, m_span.last - 1, v, v);
        LookAtRun(run);
        j = run.last;
    }
}

// ---- Evidence -------------------------------------------------------------------------

void TraceReducer::MarkSure(int column, int row) {
    if (column < 0 || column >= m_width || row < 0 || row >= m_height) return;
    m_rowMarks[static_cast<size_t>(column) * static_cast<size_t>(m_height + 1) +
               static_cast<size_t>(row)] = 1;
}

TraceReducer::SegmentEnds TraceReducer::EndsOf(int32_t a) const {
    return {WindowX(a), WindowY(m_values[a - 1]), WindowX(a + 1), WindowY(m_values[a])};
}

void TraceReducer::GatherSegmentEvidence(int32_t a, const SegmentEnds& ends) {
    const double xa = ends.xa, ya = ends.ya, xb = ends.xb, yb = ends.yb;
    const double dx = std::fabs(xb - xa), dy = std::fabs(yb - ya);

    // A steep segment lights, in each row whose centre line it crosses, the pixel where it
    // crosses it: it passes through that pixel's diamond there. The crossing is kept a
    // margin from both ends, past their snapping onto the line. OpenGL's diamond-exit rule
    // leaves a pixel out only when the segment's end, the strip's next vertex, lies in its
    // diamond: where that end lies in the row, it must lie outside the pixel's diamond.
    // Inside one column, those are the column's pixels; across columns, in each column
    // the rows whose crossing lies well inside it.
    if (dy > dx + kMargin) {
        const double low = std::min(ya, yb), high = std::max(ya, yb);
        const int from = std::max(FloorInt(low + kMargin - 0.5) + 1, 0);
        const int to = std::min(-FloorInt(-(high - kMargin - 0.5)) - 1, m_height - 1);
        const int column = ColumnInside(xa, m_width);
        if (from <= to) {
            if (column >= 0 && column == ColumnInside(xb, m_width))
                MarkCrossings(ends, column, from, to);
            else if (xa != xb)
                for (ColumnRange cs = ColumnsCrossed(ends, from, to); cs.from <= cs.to; ++cs.from)
                    MarkCrossings(ends, cs.from, from, to);
        }
    }

    // A strip that starts well inside a diamond and goes on well outside it exits it, as
    // long as no vertex on the way out lies near one of the diamond's centre lines
    // (where the rasteriser may snap it onto the line and light nothing).
    const int c = FloorOrNegative(xa), r = FloorOrNegative(ya);
    if (c < 0 || c >= m_width || r < 0 || r >= m_height) return;
    const double cx = c + 0.5, cy = r + 0.5;
    auto offCentre = [&](double x, double y) {
        return std::fabs(x - cx) > kMargin && std::fabs(y - cy) > kMargin;
    };
    if (DiamondDistance(xa, ya, cx, cy) >= 0.5 - 2 * kMargin || !offCentre(xa, ya)) return;
    constexpr int32_t kLongestWayOut = 32;
    double x = xb, y = yb;
    for (int32_t k = a + 1;; ++k) {
        if (DiamondDistance(x, y, cx, cy) > 0.5 + 2 * kMargin) {
            MarkSure(c, r);
            return;
        }
        if (!offCentre(x, y) || k >= m_span.last || k - a >= kLongestWayOut) return;
        x = WindowX(k + 1);
        y = WindowY(m_values[k]);
    }
}

// Whether a steep segment surely lights the pixel of column c in row r, whose centre
// line it crosses between its ends: the crossing lies inside the column a margin from both
// edges, and the segment's end (its second vertex) does not lie in the pixel's diamond.
bool TraceReducer::CrossingLit(const SegmentEnds& ends, int r, int c) const {
    const double cy = r + 0.5, cx = c + 0.5;
    const double x = ends.xa + (cy - ends.ya) * (ends.xb - ends.xa) / (ends.yb - ends.ya);
    if (!(x > c + kMargin && x < c + 1 - kMargin)) return false;
    return FloorOrNegative(ends.yb) != r ||
           DiamondDistance(ends.xb, ends.yb, cx, cy) > 0.5 + 2 * kMargin;
}

// The columns, at most three, where a steep segment crosses the centre lines of rows
// from..to.
TraceReducer::ColumnRange TraceReducer::ColumnsCrossed(const SegmentEnds& ends, int from,
                                                       int to) const {
    const double slope = (ends.xb - ends.xa) / (ends.yb - ends.ya);
    const double x0 = ends.xa + (from + 0.5 - ends.ya) * slope;
    const double x1 = ends.xa + (to + 0.5 - ends.ya) * slope;
    return {std::max(FloorOrNegative(std::min(x0, x1)), 0),
            std::min(FloorOrNegative(std::max(x0, x1)), m_width - 1)};
}

// Marks the pixels of column c that a steep segment surely lights in rows from..to: along
// the segment x follows y, so those rows are one span. Its bounds come from the column's
// edges, rounded outwards, and are narrowed until the first and last rows are lit; the rows
// between them are lit too.
void TraceReducer::MarkCrossings(const SegmentEnds& ends, int c, int from, int to) {
    int lo = from, hi = to;
    if (ends.xb != ends.xa) {
        const double rowsPerX = (ends.yb - ends.ya) / (ends.xb - ends.xa);
        const double ra = (c - ends.xa) * rowsPerX + ends.ya - 0.5;
        const double rb = (c + 1 - ends.xa) * rowsPerX + ends.ya - 0.5;
        lo = std::max(from, FloorInt(std::min(ra, rb)));
        hi = std::min(to, FloorInt(std::max(ra, rb)) + 1);
    }
    while (lo <= hi && !CrossingLit(ends, lo, c)) ++lo;
    while (hi >= lo && !CrossingLit(ends, hi, c)) --hi;
    if (lo <= hi)
        std::memset(&m_rowMarks[static_cast<size_t>(c) * static_cast<size_t>(m_height + 1) +
                                static_cast<size_t>(lo)],
                    1, static_cast<size_t>(hi - lo + 1));
}

// A horizontal run lights the pixel of its row in every column whose whole diamond it
// passes through, margins kept at both ends; on a row's centre line the diamond spans the
// column edge to edge. It also lights the pixel whose diamond it starts well inside of
// and leaves.
void TraceReducer::GatherRunEvidence(const Piece& run) {
    const double y = WindowY(m_values[run.first - 1]);
    const double xFirst = WindowX(run.first), xLast = WindowX(run.last);
    const int r = FloorOrNegative(y);
    if (r < 0 || r >= m_height) return;
    const double fromCentre = FromCentreLine(y);
    if (fromCentre >= 0.5 - 2 * kMargin) return;  // too near the row's edges
    const double half = fromCentre <= kMargin ? 0.5 : 0.5 - fromCentre;
    const int from = std::max(0, FloorOrNegative(xFirst + half + 2 * kMargin - 0.5));
    const int to = std::min(m_width - 1, FloorInt(xLast - half - 2 * kMargin - 0.5) + 1);
    for (int c = from; c <= to; ++c) {
        const double cx = c + 0.5;
        if (xFirst < cx - half - 2 * kMargin && xLast > cx + half + 2 * kMargin) MarkSure(c, r);
    }
    const int c = FloorInt(xFirst);
    const double cx = c + 0.5;
    if (fromCentre > kMargin && std::fabs(xFirst - cx) > kMargin &&
        std::fabs(xFirst - cx) + fromCentre < 0.5 - 2 * kMargin &&
        xLast > cx + (0.5 - fromCentre) + 2 * kMargin)
        MarkSure(c, r);
}

// The rows the cores prove, but those at risk, which only other evidence proves.
void TraceReducer::MarkCoreRows() {
    const size_t stride = static_cast<size_t>(m_height + 1);
    for (int c = 0; c < m_width; ++c) {
        const size_t base = static_cast<size_t>(c) * stride;
        const int from = m_sureFrom[static_cast<size_t>(c)], to = m_sureTo[static_cast<size_t>(c)];
        if (from <= to)
            std::memset(&m_rowMarks[base + static_cast<size_t>(from)], 1,
                        static_cast<size_t>(to - from + 1));
        for (size_t k = m_atRiskFrom[static_cast<size_t>(c)];
             k < m_atRiskTo[static_cast<size_t>(c)]; ++k)
            m_rowMarks[base + static_cast<size_t>(m_atRisk[k])] = 0;
    }
}

bool TraceReducer::Sure(int column, int row) const {
    const size_t cell =
        static_cast<size_t>(column) * static_cast<size_t>(m_height + 1) + static_cast<size_t>(row);
    return m_rowMarks[cell] != 0;
}

// ---- What must be drawn as it is ------------------------------------------------------

namespace {

// The first row of from..to whose mark is 1 (kSure) or 0, or to + 1. Marks are 0 or 1 and every
// column ends with a 0 past its last row (the buffer has room to read a word past the
// last one), so eight rows are read at once and the search stops inside the column: the
// ranges are mostly a few rows, where a byte loop's exit costs a mispredicted branch.
template <bool kSure>
int NextRowMarked(const uint8_t* marks, int from, int to) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (int r = from; r <= to; r += 8) {
        uint64_t word;
        std::memcpy(&word, marks + r, sizeof word);
        // The low bit of each byte set where the mark is the one looked for; the first
        // byte is the lowest.
        const uint64_t found = (kSure ? word : ~word) & 0x0101010101010101u;
        if (found != 0) return std::min(r + (__builtin_ctzll(found) >> 3), to + 1);
    }
    return to + 1;
#else
    int r = from;
    while (r <= to && (marks[r] != 0) != kSure) ++r;
    return r;
#endif
}

// The first row of from..to not surely lit, or to + 1.
int NextRowNotSure(const uint8_t* marks, int from, int to) {
    return NextRowMarked<false>(marks, from, to);
}

// The first row of from..to surely lit, or to + 1.
int NextRowSure(const uint8_t* marks, int from, int to) {
    return NextRowMarked<true>(marks, from, to);
}

// The last row of from..to not surely lit, or from - 1; eight rows at once going down, as
// NextRowMarked goes up.
int PrevRowNotSure(const uint8_t* marks, int from, int to) {
    int r = to;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (; r - 7 >= from; r -= 8) {
        uint64_t word;
        std::memcpy(&word, marks + r - 7, sizeof word);
        const uint64_t notSure = ~word & 0x0101010101010101u;
        if (notSure != 0) return r - 7 + ((63 - __builtin_clzll(notSure)) >> 3);
    }
#endif
    while (r >= from && marks[r] != 0) --r;
    return r;
}

}  // namespace

// The values whose vertices lie a margin inside the run of rows surely lit in each
// column of the stretch that holds value's row; false when value's row is not sure there.
// As with the quiet bands, a segment of the stretch between two vertices in the band
// lights only pixels of that run, which it cannot prove anew: it is passed over unseen.
// The marks only grow, so the band stays good for the rest of the reduction.
bool TraceReducer::SureBandAround(const Stretch& stretch, int32_t value, ValueBand& band) const {
    const int r = FloorOrNegative(WindowY(value));
    if (r < 0 || r >= m_height) return false;
    int from = std::max(0, r - kSureReach), to = std::min(m_height - 1, r + kSureReach);
    for (int c = stretch.columnFrom; c <= stretch.columnTo; ++c) {
        const uint8_t* marks =
            &m_rowMarks[static_cast<size_t>(c) * static_cast<size_t>(m_height + 1)];
        if (marks[r] == 0) return false;
        from = PrevRowNotSure(marks, from, r) + 1;
        to = NextRowNotSure(marks, r, to) - 1;
    }
    return ValuesBetween(m_edgeAbove[static_cast<size_t>(from)],
                         m_edgeBelow[static_cast<size_t>(to) + 1], band) &&
           value >= band.low && value <= band.high;
}

// The pixels of the viewport in the box of a segment's ends, widened by margin.
TraceReducer::CellBox TraceReducer::CellsNear(const SegmentEnds& ends, double margin) const {
    return {std::max(FloorOrNegative(std::min(ends.xa, ends.xb) - margin), 0),
            std::min(FloorOrNegative(std::max(ends.xa, ends.xb) + margin), m_width - 1),
            std::max(FloorOrNegative(std::min(ends.ya, ends.yb) - margin), 0),
            std::min(FloorOrNegative(std::max(ends.ya, ends.yb) + margin), m_height - 1)};
}

// A segment is needed when some pixel it may light is not surely lit. It may light a
// pixel only when it comes near the pixel's diamond. When it is needed, need (if given)
// tells why.
bool TraceReducer::SegmentNeeded(const SegmentEnds& ends, Need* need) const {
    constexpr int kMostChecks = 16;  // past that, keeping the segment is cheaper
    const double xa = ends.xa, ya = ends.ya, xb = ends.xb, yb = ends.yb;
    const CellBox cells = CellsNear(ends, kMargin);
    const int colFrom = cells.colFrom, colTo = cells.colTo;
    const int rowFrom = cells.rowFrom, rowTo = cells.rowTo;
    if (rowFrom > rowTo || colFrom > colTo) return false;  // wholly off screen
    if (colTo - colFrom > 2) {
        if (need) need->wide = true;
        return true;
    }
    int checks = 0;
    const size_t stride = static_cast<size_t>(m_height + 1);
    for (int c = colFrom; c <= colTo; ++c) {
        const uint8_t* marks = &m_rowMarks[static_cast<size_t>(c) * stride];
        for (int r = NextRowNotSure(marks, rowFrom, rowTo); r <= rowTo;
             r = NextRowNotSure(marks, r + 1, rowTo)) {
            if (++checks > kMostChecks) return true;  // need stays without a pixel
            if (SegmentComesNear(xa, ya, xb, yb, c + 0.5, r + 0.5, 0.5 + 2 * kMargin)) {
                if (need) {
                    need->column = c;
                    need->row = r;
                }
                return true;
            }
        }
    }
    return false;
}

void TraceReducer::LookAtRun(const Piece& run) {
    GatherRunEvidence(run);
    // A short run's segments may be long enough to prove pixels one by one.
    if (run.last - run.first <= kShortRun)
        for (int32_t k = run.first; k < run.last; ++k) LookAtSegment(k);
    else
        m_toSend.emplace_back().piece = run;
}

// A segment whose pixels are all proven already proves nothing new: its evidence marks
// only pixels that it comes near, inside its box (the rows a steep segment crosses in its
// column, the pixel whose diamond it starts in), and those are all sure. As the proof
// only grows, it is done with. Otherwise its evidence is gathered, and it may be sent.
void TraceReducer::LookAtSegment(int32_t a) {
    const SegmentEnds ends = EndsOf(a);
    ToSend& send = m_toSend.emplace_back();  // its need written in place, taken back if none
    if (!SegmentNeeded(ends, &send.need)) {
        m_toSend.pop_back();
        return;
    }
    send.piece.first = a;
    send.piece.last = a + 1;
    GatherSegmentEvidence(a, ends);
}

// Whether a segment found needed before more pixels were proven surely still is. The
// rows not surely lit now are some of those then, in the same order, and those before the
// pixel that made it needed were all too far: while that pixel is still not sure, the
// same search stops there with the same answer.
bool TraceReducer::StillNeeded(const Need& need) const {
    return need.wide || (need.column >= 0 && !Sure(need.column, need.row));
}

void TraceReducer::EmitSegment(int32_t a) {
    if (a < m_emittedUpTo) return;
    m_segments.push_back(Vertex(a));
    m_segments.push_back(Vertex(a + 1));
    m_emitted.push_back(a);
    m_emittedUpTo = a + 1;
}

// The segments of a run that come near a pixel not surely lit, in strip order.
void TraceReducer::EmitRunNeeds(const Piece& run) {
    const double y = WindowY(m_values[run.first - 1]);
    const double xFirst = WindowX(run.first), xLast = WindowX(run.last);
    const double reachAll = 0.5 + 2 * kMargin;
    const int rowFrom = std::max(0, FloorInt(y - reachAll));
    const int rowTo = std::min(m_height - 1, FloorInt(y + reachAll));
    const int from = std::max(0, FloorInt(xFirst - reachAll - 0.5));
    const int to = std::min(m_width - 1, FloorInt(xLast + reachAll - 0.5) + 1);
    for (int c = from; c <= to; ++c) {
        // How far along the run a pixel of this column that is not sure reaches.
        double reach = 0.0;
        for (int r = rowFrom; r <= rowTo; ++r)
            if (!Sure(c, r)) reach = std::max(reach, reachAll - std::fabs(y - (r + 0.5)));
        const double cx = c + 0.5;
        if (reach <= 0.0 || cx + reach <= xFirst || cx - reach >= xLast) continue;
        const int32_t a = std::max(run.first, FirstVertexBeyond(cx - reach, true) - 1);
        const int32_t b = std::min(run.last, FirstVertexBeyond(cx + reach, false));
        for (int32_t k = std::max(a, m_emittedUpTo); k < b; ++k) EmitSegment(k);
    }
}

// ---- The reduction --------------------------------------------------------------------

const std::vector<TracePoint>& TraceReducer::Reduce(const int32_t* samples, int32_t sampleCount,
                                                    const TraceScale& scale, int width,
                                                    int height) {
    m_ownSummary.Sync(samples, std::max(sampleCount, 0));
    return Reduce(m_ownSummary, sampleCount, scale, width, height);
}

bool TraceReducer::ReduceToMarks(const SampleSummary& summary, int32_t sampleCount,
                                 const TraceScale& scale, int width, int height) {
    m_segments.clear();
    m_emitted.clear();
    m_batches.clear();
    sampleCount = std::min(sampleCount, summary.Count());
    m_span = VisibleSamples(scale, sampleCount);
    if (m_span.size() < 2 || width <= 0 || height < 2) return false;
    m_summary = &summary;
    m_values = summary.Values();
    m_scale = scale;
    m_width = width;
    m_height = height;
    m_halfW = width / 2.0;
    m_halfH = height / 2.0;

    FindRowsAtRisk();
    FindCores();
    FindStretches();

    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height + 1);
    m_rowMarks.assign(cells + sizeof(uint64_t), 0);  // room for NextRowNotSure's last word
    MarkCoreRows();
    m_toSend.clear();
    LookAtPieces();

    m_emittedUpTo = m_span.first;
    for (const ToSend& send : m_toSend) {
        if (send.piece.run)
            EmitRunNeeds(send.piece);
        else if (StillNeeded(send.need) || SegmentNeeded(EndsOf(send.piece.first), nullptr))
            EmitSegment(send.piece.first);
    }
    return true;
}

namespace {

// Calls visit(RowSpan) for each run of lit rows of a column, from the bottom. Marks are 0
// or 1; a run ends at the next 0.
template <typename Visit>
void ForEachLitRun(const uint8_t* column, int height, Visit visit) {
    const uint8_t* end = column + height;
    for (const uint8_t* at = column; (at = static_cast<const uint8_t*>(std::memchr(
                                          at, 0x01, static_cast<size_t>(end - at)))) != nullptr;) {
        const uint8_t* stop =
            static_cast<const uint8_t*>(std::memchr(at, 0, static_cast<size_t>(end - at)));
        if (!stop) stop = end;
        visit(RowSpan{static_cast<int>(at - column), static_cast<int>(stop - column) - 1});
        if (stop == end) break;
        at = stop;
    }
}

}  // namespace

const std::vector<TracePoint>& TraceReducer::Reduce(const SampleSummary& summary,
                                                    int32_t sampleCount, const TraceScale& scale,
                                                    int width, int height) {
    m_pairs.clear();
    if (!ReduceToMarks(summary, sampleCount, scale, width, height)) return m_pairs;
    m_pairs = m_segments;
    const size_t stride = static_cast<size_t>(height + 1);
    for (int c = 0; c < width; ++c)
        ForEachLitRun(&m_rowMarks[static_cast<size_t>(c) * stride], height,
                      [&](const RowSpan& run) {
                          AppendColumnSpan(c, run.from, run.to, width, height, m_pairs);
                      });
    return m_pairs;
}

void TraceReducer::ReduceToRectangles(const SampleSummary& summary, int32_t sampleCount,
                                      const TraceScale& scale, int width, int height) {
    m_rectangles.clear();
    m_bandCorners = 0;
    if (!ReduceToMarks(summary, sampleCount, scale, width, height)) return;
    m_bandCorners = AppendLitRectangles(m_rowMarks.data(), static_cast<size_t>(height + 1), width,
                                        height, m_rectangles);
    BatchSegments();
}

// ---- Segments drawn within scissor boxes ----------------------------------------------

namespace {

// The batches are grouped by the blocks of this many rows in which their boxes start and
// end.
constexpr int kBatchBlockRows = 32;
// A segment over fewer rows is drawn without a box: what it would save cannot pay for
// the look.
constexpr int kLeastRowsToClip = 24;
// A batch of its own costs Mesa's software rasteriser about 25 us (measured: a change of
// scissor and the draw after it), against about 30 ns a row of a steep line: a batch is
// drawn only when it saves this many rows, and only so many batches.
constexpr long kLeastRowsSavedByBatch = 1000;
constexpr size_t kMostBatches = 8;

int Overlap(int from1, int to1, int from2, int to2) {
    return std::max(0, std::min(to1, to2) - std::max(from1, from2) + 1);
}

}  // namespace

// The rows of the pixels a segment may light that are not surely lit, as one span or two
// (when a wide gap parts them), in the columns the segment crosses; whole when the segment
// is drawn without a box. No span at all: it lights only pixels proven lit.
struct TraceReducer::NeededRows {
    bool whole = true;
    RowSpan low, high;
    CellBox cells;  // the pixels it may light
};

// A pixel is lit by a segment only where the segment comes within the pixel's diamond,
// so within half a pixel and the margins of its centre across, and along: for each column
// the segment crosses, the rows within that reach of the part of the segment over the
// column are looked at for pixels not surely lit. The rows are rounded outwards: a box
// larger than needed only draws more of the segment's own pixels.
TraceReducer::NeededRows TraceReducer::RowsNeeded(int32_t a, std::vector<int>& runs) {
    NeededRows needed;
    const SegmentEnds e = EndsOf(a);
    const double reach = 0.5 + 2 * kMargin;
    needed.cells = CellsNear(e, 2 * kMargin);
    const CellBox& cells = needed.cells;
    if (cells.rowTo - cells.rowFrom + 1 < kLeastRowsToClip || cells.colTo - cells.colFrom > 2)
        return needed;
    needed.whole = false;
    runs.clear();
    const double dx = e.xb - e.xa, dy = e.yb - e.ya;
    const size_t stride = static_cast<size_t>(m_height + 1);
    for (int c = cells.colFrom; c <= cells.colTo; ++c) {
        // The part of the segment within reach of the column's centres, across.
        double t0 = 0.0, t1 = 1.0;
        const double left = c + 0.5 - reach, right = c + 0.5 + reach;
        if (dx != 0.0) {
            const double tl = (left - e.xa) / dx, tr = (right - e.xa) / dx;
            t0 = std::max(t0, std::min(tl, tr));
            t1 = std::min(t1, std::max(tl, tr));
            if (t0 > t1) continue;
        } else if (!(e.xa > left && e.xa < right)) {
            continue;
        }
        const double y0 = std::min(e.ya + t0 * dy, e.ya + t1 * dy);
        const double y1 = std::max(e.ya + t0 * dy, e.ya + t1 * dy);
        const int from = std::max(FloorInt(y0 - reach - 0.5), cells.rowFrom);
        const int to = std::min(FloorInt(y1 + reach - 0.5) + 1, cells.rowTo);
        // The runs of rows not sure, as pairs of their first and last row.
        const uint8_t* marks = &m_rowMarks[static_cast<size_t>(c) * stride];
        for (int r = NextRowNotSure(marks, from, to); r <= to;) {
            const int end = NextRowSure(marks, r + 1, to);
            runs.push_back(r);
            runs.push_back(end - 1);
            r = NextRowNotSure(marks, end + 1, to);
        }
    }
    if (runs.empty()) return needed;
    // The runs of the (at most three) columns in the order of their first rows; the widest
    // gap between them parts them in two spans when it is worth a batch's block.
    const size_t count = runs.size() / 2;
    m_order.resize(count);
    for (size_t i = 0; i < count; ++i) m_order[i] = i;
    std::sort(m_order.begin(), m_order.end(),
              [&runs](size_t p, size_t q) { return runs[2 * p] < runs[2 * q]; });
    int first = runs[2 * m_order[0]], reached = runs[2 * m_order[0] + 1];
    int gap = 0, gapFrom = 0, gapTo = 0;
    for (size_t i = 1; i < count; ++i) {
        const int from = runs[2 * m_order[i]], to = runs[2 * m_order[i] + 1];
        if (from - reached > gap) {
            gap = from - reached;
            gapFrom = reached;
            gapTo = from;
        }
        reached = std::max(reached, to);
    }
    if (gap > kBatchBlockRows) {
        needed.low = {first, gapFrom};
        needed.high = {gapTo, reached};
    } else {
        needed.low = {first, reached};
    }
    return needed;
}

// Groups the segments sent into batches: those to draw whole, then those drawn within a
// box, grouped by the blocks of rows their boxes start and end in. A box inside one block
// joins the window of that block and the one beside it: the windows of two blocks overlap
// by one, so the boxes of a few rows near a block edge, common in a noisy trace, fall
// into few groups, and few batches hold most of them. A group is worth its batch when its
// segments cover far fewer rows within it than whole. A segment needed in two spans is
// drawn twice, once in each, or whole when either span's group gets no batch.
void TraceReducer::BatchSegments() {
    m_batches.clear();
    m_parts.clear();
    // Most traces send short segments only: they are drawn as they are, unlooked at.
    const size_t count = m_emitted.size();
    double longRows = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double rows = std::fabs(m_segments[2 * i + 1].y - m_segments[2 * i].y) * m_halfH;
        if (rows >= kLeastRowsToClip - 2) longRows += rows;
    }
    if (longRows < kLeastRowsSavedByBatch) {
        if (count > 0) m_batches.push_back({false, 0, 0, 0, 0, 0, m_segments.size()});
        return;
    }

    const int blocks = (m_height + kBatchBlockRows - 1) / kBatchBlockRows;
    m_groupSaved.assign(static_cast<size_t>(blocks) * static_cast<size_t>(blocks), 0);
    for (size_t i = 0; i < count; ++i) {
        const NeededRows needed = RowsNeeded(m_emitted[i], m_runs);
        if (needed.whole) {
            m_parts.push_back({i, -1, {}});
            continue;
        }
        const CellBox& cells = needed.cells;
        const int rows = cells.rowTo - cells.rowFrom + 1;
        const bool two = needed.high.size() > 0;
        for (const RowSpan& span : {needed.low, needed.high}) {
            if (span.size() <= 0) continue;
            int first = span.from / kBatchBlockRows, last = span.to / kBatchBlockRows;
            auto withinOf = [&](int a, int b) {
                return Overlap(a * kBatchBlockRows, (b + 1) * kBatchBlockRows - 1, cells.rowFrom,
                               cells.rowTo);
            };
            if (first == last) {
                // Of the two windows of two blocks that hold it, the one that lets fewer of
                // the segment's rows through.
                const bool below = first > 0;
                const bool above = last + 1 < blocks;
                if (below && (!above || withinOf(first - 1, last) <= withinOf(first, last + 1)))
                    --first;
                else if (above)
                    ++last;
            }
            const int key = first * blocks + last;
            const int within = withinOf(first, last);
            m_parts.push_back({i, key, {cells.colFrom, cells.colTo, span.from, span.to}});
            m_groupSaved[static_cast<size_t>(key)] += (two ? rows / 2 : rows) - within;
        }
    }

    // The groups worth a batch, those that save the most first.
    m_chosen.clear();
    for (size_t k = 0; k < m_groupSaved.size(); ++k)
        if (m_groupSaved[k] >= kLeastRowsSavedByBatch) m_chosen.push_back(static_cast<int>(k));
    std::sort(m_chosen.begin(), m_chosen.end(),
              [this](int p, int q) { return m_groupSaved[p] > m_groupSaved[q]; });
    if (m_chosen.size() > kMostBatches) m_chosen.resize(kMostBatches);
    // Batch 0 draws whole, batch b + 1 is the group m_chosen[b]; per group its batch.
    m_groupBatch.assign(m_groupSaved.size(), 0);
    for (size_t b = 0; b < m_chosen.size(); ++b)
        m_groupBatch[static_cast<size_t>(m_chosen[b])] = static_cast<int>(b + 1);
    auto batchOf = [this](int key) { return key < 0 ? 0 : m_groupBatch[static_cast<size_t>(key)]; };

    // A segment with a part left out of every batch is drawn whole, once.
    m_batches.assign(m_chosen.size() + 1, SegmentBatch{});
    for (size_t i = 0; i < m_parts.size();) {
        size_t j = i;
        bool whole = false;
        for (; j < m_parts.size() && m_parts[j].segment == m_parts[i].segment; ++j)
            whole = whole || batchOf(m_parts[j].key) == 0;
        if (whole) {
            m_parts[i].key = -1;
            for (size_t k = i + 1; k < j; ++k) m_parts[k].key = -2;  // left out
        }
        for (size_t k = i; k < j; ++k)
            if (m_parts[k].key != -2)
                m_batches[static_cast<size_t>(batchOf(m_parts[k].key))].count += 2;
        i = j;
    }
    for (size_t b = 1; b < m_batches.size(); ++b)
        m_batches[b].first = m_batches[b - 1].first + m_batches[b - 1].count;
    // Per batch, the union of its parts' boxes; empty until a part comes.
    m_batchBoxes.assign(m_batches.size(), CellBox{m_width, -1, m_height, -1});
    m_batched.resize(m_batches.back().first + m_batches.back().count);
    std::vector<size_t>& next = m_batchNext;
    next.resize(m_batches.size());
    for (size_t b = 0; b < m_batches.size(); ++b) next[b] = m_batches[b].first;
    for (const BatchPart& part : m_parts) {
        if (part.key == -2) continue;
        const size_t b = static_cast<size_t>(batchOf(part.key));
        m_batched[next[b]++] = m_segments[2 * part.segment];
        m_batched[next[b]++] = m_segments[2 * part.segment + 1];
        CellBox& box = m_batchBoxes[b];
        box.colFrom = std::min(box.colFrom, part.box.colFrom);
        box.colTo = std::max(box.colTo, part.box.colTo);
        box.rowFrom = std::min(box.rowFrom, part.box.rowFrom);
        box.rowTo = std::max(box.rowTo, part.box.rowTo);
    }
    for (size_t b = 1; b < m_batches.size(); ++b) {
        const CellBox& box = m_batchBoxes[b];
        SegmentBatch& batch = m_batches[b];
        batch.clipped = true;
        batch.x = box.colFrom;
        batch.y = box.rowFrom;
        batch.width = box.colTo - box.colFrom + 1;
        batch.height = box.rowTo - box.rowFrom + 1;
    }
    // No batch without segments: the one drawn whole may have none.
    m_batches.erase(std::remove_if(m_batches.begin(), m_batches.end(),
                                   [](const SegmentBatch& b) { return b.count == 0; }),
                    m_batches.end());
    m_segments.swap(m_batched);
}

namespace {

// Rows lit in every one of at least this many neighbouring columns, at least this many
// of them, are drawn as one wide rectangle before the columns' own runs. The software
// rasteriser fills a wide rectangle tile by tile; the same pixels as one thin rectangle
// per column cost it a pass over every 4 x 4 block of each column.
constexpr int kWideBandColumns = 32;
constexpr int kWideBandRows = 32;

// The longest run of lit rows of a column.
RowSpan LongestRun(const uint8_t* column, int height) {
    RowSpan best;
    ForEachLitRun(column, height, [&best](const RowSpan& run) {
        if (run.size() > best.size()) best = run;
    });
    return best;
}

// The rows of band lit in a column around the band's middle row (none when that row is
// not lit).
RowSpan LitAround(const uint8_t* column, const RowSpan& band) {
    const int middle = band.from + band.size() / 2;
    if (!column[middle]) return {};
    RowSpan lit{middle, middle};
    while (lit.from > band.from && column[lit.from - 1]) --lit.from;
    while (lit.to < band.to && column[lit.to + 1]) ++lit.to;
    return lit;
}

}  // namespace

size_t AppendLitRectangles(const uint8_t* columns, size_t columnStride, int width, int height,
                           std::vector<TracePoint>& quads) {
    struct Run {
        int from, to, firstColumn;
    };
    const double halfW = width / 2.0, halfH = height / 2.0;
    auto emit = [&](const Run& run, int endColumn) {
        const float x0 = static_cast<float>(run.firstColumn / halfW - 1.0);
        const float x1 = static_cast<float>(endColumn / halfW - 1.0);
        const float y0 = static_cast<float>(run.from / halfH - 1.0);
        const float y1 = static_cast<float>((run.to + 1) / halfH - 1.0);
        quads.insert(quads.end(), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    };
    const size_t start = quads.size();
    if (width <= 0 || height <= 0) return 0;
    // The wide bands first, from left to right: a band starts from the longest run of a
    // column and narrows to the rows that the next columns light too, as long as it stays
    // kWideBandRows high; of the bands met on the way, the one of the largest area is
    // taken. Its rows are then taken out of a copy of the marks, which the columns' runs
    // come from.
    std::vector<uint8_t> rest;
    for (int x = 0; x < width;) {
        const uint8_t* column = columns + static_cast<size_t>(x) * columnStride;
        const RowSpan first = LongestRun(column, height);
        if (first.size() < kWideBandRows) {
            ++x;
            continue;
        }
        RowSpan band = first, best = first;
        int end = x + 1, bestEnd = end;
        int64_t bestArea = first.size();
        for (; end < width; ++end) {
            const RowSpan next = LitAround(columns + static_cast<size_t>(end) * columnStride, band);
            if (next.size() < kWideBandRows) break;
            band = next;
            const int64_t area = static_cast<int64_t>(band.size()) * (end + 1 - x);
            if (area > bestArea) {
                bestArea = area;
                best = band;
                bestEnd = end + 1;
            }
        }
        if (bestEnd - x < kWideBandColumns) {
            // The columns gone over would give about the same narrow band again.
            x = end;
            continue;
        }
        if (rest.empty()) {
            rest.assign(columns, columns + static_cast<size_t>(width) * columnStride);
            columns = rest.data();
        }
        emit({best.from, best.to, x}, bestEnd);
        for (int c = x; c < bestEnd; ++c)
            std::memset(
                &rest[static_cast<size_t>(c) * columnStride + static_cast<size_t>(best.from)], 0,
                static_cast<size_t>(best.size()));
        x = bestEnd;
    }
    const size_t bandCorners = quads.size() - start;
    std::vector<Run> open, next;
    for (int x = 0; x <= width; ++x) {
        next.clear();
        if (x < width) {
            ForEachLitRun(columns + static_cast<size_t>(x) * columnStride, height,
                          [&next, x](const RowSpan& run) {
                              next.push_back({run.from, run.to, x});
                          });
        }
        // Runs are disjoint within a column, so each open run meets at most one.
        size_t k = 0;
        for (const Run& run : open) {
            while (k < next.size() && next[k].from < run.from) ++k;
            if (k < next.size() && next[k].from == run.from && next[k].to == run.to)
                next[k].firstColumn = run.firstColumn;
            else
                emit(run, x);
        }
        std::swap(open, next);
    }
    return bandCorners;
}
