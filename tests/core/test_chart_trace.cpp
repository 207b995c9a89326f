#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "ChartTrace.h"
#include "SampleSummary.h"

namespace {

TEST(ChartTrace, ScalesFollowTheSliderAndTheAmplitude) {
    struct Case {
        int32_t position, amplitude;
        bool valid;
        float sx, sy;
    } cases[] = {
        {25000, 1023, true, 4.0f, static_cast<float>(1000.0 / 1023)},
        {10000, 2046, true, 10.0f, static_cast<float>(1000.0 / 2046)},
        {5000000, 1000, true, 0.02f, 1.0f},
        {20, 1, true, 5000.0f, 1000.0f},
        {39, 1023, true, 5000.0f, static_cast<float>(1000.0 / 1023)},  // d = 1
        {-40, -500, true, -2500.0f, -2.0f},
        // A scale that would divide by zero: the grid alone.
        {19, 1023, false, 0.0f, 0.0f},
        {0, 1023, false, 0.0f, 0.0f},
        {-19, 1023, false, 0.0f, 0.0f},
        {25000, 0, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const TraceScale s = TraceScaleOf(c.position, c.amplitude);
        EXPECT_EQ(s.valid, c.valid) << c.position << " " << c.amplitude;
        if (!c.valid) continue;
        EXPECT_FLOAT_EQ(s.sx, c.sx) << c.position;
        EXPECT_FLOAT_EQ(s.sy, c.sy) << c.amplitude;
    }
}

TEST(ChartTrace, VerticesUseTheSinglePrecisionMilli) {
    const TraceScale s = TraceScaleOf(25000, 1023);
    EXPECT_EQ(TraceX(250, s.sx), 0.0f) << "sample 250 on the centre line";
    EXPECT_EQ(TraceX(500, s.sx), 1.0f) << "the right edge after pos / 50 samples";
    EXPECT_EQ(TraceY(0, s.sy), -1.0f);
    // The constant is 0.001f widened, not 0.001: (i * sx - 1000) times 0.0010000000474974513.
    EXPECT_EQ(TraceX(1, s.sx), static_cast<float>((1.0 * 4.0 - 1000.0) * 0.0010000000474974513));
    EXPECT_EQ(TraceY(1023, s.sy),
              static_cast<float>((1023.0 * static_cast<double>(s.sy) * 2.0 - 1000.0) *
                                 0.0010000000474974513));
    EXPECT_NEAR(TraceY(1023, s.sy), 1.0f, 1e-6);
    const TraceScale half = TraceScaleOf(25000, 1000);
    EXPECT_EQ(TraceY(500, half.sy), 0.0f) << "half the amplitude on the centre line";
}

TEST(ChartTrace, VisibleSamplesAreThoseInsideAndOneEachSide) {
    struct Case {
        int32_t position, amplitude, count;
        int32_t first, last;
    } cases[] = {
        {25000, 1023, 390, 1, 390},     // all inside
        {25000, 1023, 100000, 1, 501},  // 500 at x = 1, 501 beyond
        {50000, 1023, 100000, 1, 1001},
        {5000000, 1023, 100000, 1, 100000},
        {40000000, 1023, 100000, 1, 100000},
        {1000, 1023, 100000, 1, 21},  // x steps of 0.1
        {20, 1023, 50, 1, 1},         // every vertex right of the chart: one, no line
        {25000, 1023, 0, 1, 0},
        {25000, 1023, 1, 1, 1},
        {-25000, 1023, 100000, 1, 0},  // a negative scale puts every vertex left
        {19, 1023, 100000, 1, 0},
    };
    for (const Case& c : cases) {
        const SampleSpan span = VisibleSamples(TraceScaleOf(c.position, c.amplitude), c.count);
        EXPECT_EQ(span.first, c.first) << c.position << " " << c.count;
        EXPECT_EQ(span.last, c.last) << c.position << " " << c.count;
    }
}

TEST(ChartTrace, VisibleSamplesMatchAScanOfEveryVertex) {
    for (int32_t position : {1000, 7777, 25000, 123456, 999999, 5000000}) {
        const TraceScale s = TraceScaleOf(position, 1023);
        const int32_t count = 100000;
        int32_t firstInside = count + 1, lastInside = 0;
        for (int32_t i = 1; i <= count; ++i) {
            const float x = TraceX(i, s.sx);
            if (x >= -1.0f && x <= 1.0f) {
                firstInside = std::min(firstInside, i);
                lastInside = i;
            }
        }
        const SampleSpan span = VisibleSamples(s, count);
        EXPECT_EQ(span.first, std::max(1, firstInside - 1)) << position;
        EXPECT_EQ(span.last, std::min(count, lastInside + 1)) << position;
    }
}

// Window row of a clip-space y over a viewport of height pixels.
double WindowY(float y, int height) {
    return (y + 1.0) * height / 2.0;
}
double WindowX(float x, int width) {
    return (x + 1.0) * width / 2.0;
}

TEST(ChartTrace, ColumnSpansRunThroughPixelCentresAwayFromTies) {
    struct Case {
        int column, from, to;
    } cases[] = {{0, 0, 0}, {10, 5, 20}, {279, 0, 299}, {100, 299, 299}, {50, 298, 299}};
    for (const Case& c : cases) {
        std::vector<TracePoint> pairs;
        AppendColumnSpan(c.column, c.from, c.to, 280, 300, pairs);
        ASSERT_FALSE(pairs.empty());
        ASSERT_EQ(pairs.size() % 2, 0u);
        std::set<int> rows;
        for (size_t k = 0; k < pairs.size(); k += 2) {
            EXPECT_NEAR(WindowX(pairs[k].x, 280), c.column + 0.5, 1e-4);
            EXPECT_EQ(pairs[k].x, pairs[k + 1].x);
            const double y0 = WindowY(pairs[k].y, 300), y1 = WindowY(pairs[k + 1].y, 300);
            // Both ends a quarter pixel from a row centre, on screen.
            for (double y : {y0, y1}) {
                EXPECT_NEAR(std::fabs(y - std::floor(y) - 0.5), 0.25, 1e-4) << y;
                EXPECT_GT(y, 0.0);
                EXPECT_LT(y, 300.0);
            }
            // The rows whose diamonds the pair leaves: from its first row to the one before
            // its end row.
            const int start = static_cast<int>(std::floor(y0)),
                      end = static_cast<int>(std::floor(y1));
            const int step = y1 > y0 ? 1 : -1;
            for (int r = start; r != end; r += step) rows.insert(r);
        }
        std::set<int> expected;
        for (int r = c.from; r <= c.to; ++r) expected.insert(r);
        EXPECT_EQ(rows, expected) << c.column << " " << c.from << "-" << c.to;
    }
}

// The reduction keeps original segments as they are and adds only vertical spans at
// pixel centres; dense data comes down to a few pairs per column.
TEST(ChartTrace, ReductionKeepsOriginalSegmentsAndAddsColumnSpans) {
    std::mt19937 rng(5);
    std::vector<int32_t> samples(100000);
    for (int32_t& v : samples) v = static_cast<int32_t>(1 + rng() % 1022);
    const TraceScale s = TraceScaleOf(5000000, 1023);
    std::set<std::pair<float, float>> vertices;
    for (int32_t i = 1; i <= 100000; ++i)
        vertices.insert({TraceX(i, s.sx), TraceY(samples[i - 1], s.sy)});
    TraceReducer reducer;
    const std::vector<TracePoint>& pairs = reducer.Reduce(samples.data(), 100000, s, 280, 300);
    ASSERT_EQ(pairs.size() % 2, 0u);
    EXPECT_LT(pairs.size(), 4000u) << "bounded by the width, not by the 100000 samples";
    int spans = 0;
    for (size_t k = 0; k < pairs.size(); k += 2) {
        const bool original = vertices.count({pairs[k].x, pairs[k].y}) &&
                              vertices.count({pairs[k + 1].x, pairs[k + 1].y});
        const double x = WindowX(pairs[k].x, 280);
        const bool span = pairs[k].x == pairs[k + 1].x && std::fabs(x - std::floor(x) - 0.5) < 1e-4;
        EXPECT_TRUE(original || span) << k;
        spans += span && !original;
    }
    EXPECT_GE(spans, 280) << "every column holds samples";
    // Fewer than two visible vertices: nothing at all.
    EXPECT_TRUE(reducer.Reduce(samples.data(), 1, s, 280, 300).empty());
    EXPECT_TRUE(reducer.Reduce(samples.data(), 100000, TraceScaleOf(19, 1023), 280, 300).empty());
}

// The rectangles of the lit pixels cover each lit pixel's centre once and no other
// centre; rows shared by neighbouring columns come out as one rectangle, and so do the
// rows that a dense trace lights in every column. The wide bands come first, and their
// corners are counted: the renderer draws them apart from the others.
TEST(ChartTrace, LitRectanglesCoverExactlyTheLitPixels) {
    constexpr int kW = 280, kH = 300;
    std::mt19937 rng(8);
    // For the dense traces: per column the lowest and highest lit row.
    std::vector<int> low(kW), high(kW);
    for (int pattern = 0; pattern < 6; ++pattern) {
        for (int x = 0; x < kW; ++x) {
            low[size_t(x)] = int(rng() % 12);
            high[size_t(x)] = kH - 1 - int(rng() % 12);
        }
        std::vector<uint8_t> lit(size_t(kW) * kH, 0);  // column by column
        for (int x = 0; x < kW; ++x)
            for (int y = 0; y < kH; ++y) {
                bool on = false;
                switch (pattern) {
                    case 0:  // scattered pixels
                        on = rng() % 5 == 0;
                        break;
                    case 1:  // one band across the chart, the top and bottom rows included
                        on = y < 3 || y >= kH - 2 || (y > 100 && y < 140);
                        break;
                    case 2:  // a trace a few rows tall
                        on = std::abs(y - (150 + int(100 * std::sin(x * 0.05)))) < 3;
                        break;
                    case 3:  // everything
                        on = true;
                        break;
                    case 4:  // a dense noisy trace: each column lit from near the bottom to
                             // near the top
                        on = y >= low[size_t(x)] && y <= high[size_t(x)];
                        break;
                    default:  // the same, broken by a column lit only at the ends, by
                              // one with a hole in its middle, and by narrow groups
                        on = y >= low[size_t(x)] && y <= high[size_t(x)] && x != 100 &&
                             !(x == 200 && y > 140 && y < 160) && !(x > 230 && x % 20 == 0);
                        on = on || ((x == 100) && (y < 20 || y > 280));
                        break;
                }
                lit[size_t(x) * kH + size_t(y)] = on;
            }
        std::vector<TracePoint> quads;
        const size_t bandCorners = AppendLitRectangles(lit.data(), kH, kW, kH, quads);
        ASSERT_EQ(quads.size() % 4, 0u);
        // Scattered pixels and a thin trace have no band; the band of 39 rows across the
        // chart is one (the 3 and 2 rows at the edges are too low), the full chart one, the
        // dense trace one, and the broken one a band on each side of column 100 at least.
        const size_t bandsExpected[] = {0, 1, 0, 1, 1, 2};
        if (pattern < 5)
            EXPECT_EQ(bandCorners, 4 * bandsExpected[pattern]) << "pattern " << pattern;
        else
            EXPECT_GE(bandCorners, 4 * bandsExpected[pattern]);
        ASSERT_EQ(bandCorners % 4, 0u);
        ASSERT_LE(bandCorners, quads.size());
        for (size_t q = 0; q < bandCorners; q += 4) {
            EXPECT_GE(WindowX(quads[q + 2].x, kW) - WindowX(quads[q].x, kW), 32 - 1e-3)
                << "pattern " << pattern << ": a band as narrow as a column's piece";
            EXPECT_GE(WindowY(quads[q + 2].y, kH) - WindowY(quads[q].y, kH), 32 - 1e-3)
                << "pattern " << pattern << ": a band as low as a column's piece";
        }
        std::vector<int> covered(size_t(kW) * kH, 0);
        for (size_t q = 0; q < quads.size(); q += 4) {
            const double x0 = WindowX(quads[q].x, kW), x1 = WindowX(quads[q + 2].x, kW);
            const double y0 = WindowY(quads[q].y, kH), y1 = WindowY(quads[q + 2].y, kH);
            // Edges on pixel edges, half a pixel from every centre.
            for (double e : {x0, x1, y0, y1}) EXPECT_NEAR(e, std::round(e), 1e-3);
            for (int x = int(std::round(x0)); x < int(std::round(x1)); ++x)
                for (int y = int(std::round(y0)); y < int(std::round(y1)); ++y)
                    ++covered[size_t(x) * kH + size_t(y)];
        }
        for (size_t i = 0; i < covered.size(); ++i)
            ASSERT_EQ(covered[i], lit[i] ? 1 : 0) << "pattern " << pattern << " pixel " << i;
        if (pattern == 3) {
            EXPECT_EQ(quads.size(), 4u) << "one rectangle for a full chart";
        }
        if (pattern == 1) {
            EXPECT_EQ(quads.size(), 12u) << "three bands, each one rectangle";
        }
        if (pattern == 4) {
            // The rows lit in every column as one rectangle, the rest a piece above and
            // one below in each column at most.
            bool across = false;
            for (size_t q = 0; q < bandCorners; q += 4)
                across = across || (std::round(WindowX(quads[q].x, kW)) == 0 &&
                                    std::round(WindowX(quads[q + 2].x, kW)) == kW &&
                                    std::round(WindowY(quads[q].y, kH)) == 11 &&
                                    std::round(WindowY(quads[q + 2].y, kH)) == kH - 11);
            EXPECT_TRUE(across) << "no rectangle across the chart";
            EXPECT_LE(quads.size(), size_t(4 * (1 + 2 * kW)));
        }
    }
}

// 100000 samples of a random walk inside the scale, each step up to step either way.
std::vector<int32_t> RandomWalk(unsigned seed, int32_t step) {
    std::mt19937 rng(seed);
    std::vector<int32_t> samples(100000);
    int32_t walk = 500;
    for (int32_t& v : samples)
        v = walk =
            std::clamp<int32_t>(walk + int32_t(rng() % unsigned(2 * step + 1)) - step, 1, 1022);
    return samples;
}

// The reduction asks the summary only; from the samples or from a summary of them it
// gives the same pairs, also when the summary holds other values past the count.
TEST(ChartTrace, ReductionFromASummaryIsTheReductionOfTheSamples) {
    const std::vector<int32_t> samples = RandomWalk(21, 4);
    SampleSummary summary;
    summary.Sync(samples.data(), 100000);
    for (int32_t position : {25000, 1000000, 5000000}) {
        const TraceScale s = TraceScaleOf(position, 1023);
        TraceReducer fromSamples, fromSummary;
        const std::vector<TracePoint> a = fromSamples.Reduce(samples.data(), 60000, s, 280, 300);
        const std::vector<TracePoint>& b = fromSummary.Reduce(summary, 60000, s, 280, 300);
        ASSERT_EQ(a.size(), b.size()) << position;
        for (size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].x, b[k].x) << position << " " << k;
            EXPECT_EQ(a[k].y, b[k].y) << position << " " << k;
        }
    }
}

// The segments come in batches that cover them in order. A batch with a scissor box holds
// long segments only, each crossing its box, and the boxes let through far fewer of their
// rows than the segments cross: a noisy trace at a narrow scale has its segments needed
// for a few rows near their ends. A trace of short segments gets one batch, unclipped.
TEST(ChartTrace, SegmentBatchesCoverTheSegmentsAndClipLongOnesToTheirRows) {
    std::mt19937 rng(9);
    std::vector<int32_t> noise(100000);
    for (int32_t& v : noise) v = static_cast<int32_t>(1 + rng() % 1022);
    const std::vector<int32_t> walk = RandomWalk(8, 3);
    struct Case {
        const std::vector<int32_t>* samples;
        int32_t position;
        bool clipped;  // whether some batch has a box
    } cases[] = {
        {&noise, 25000, true},   {&noise, 50000, true}, {&noise, 250000, true},
        {&noise, 5000000, true}, {&walk, 25000, false}, {&walk, 5000000, false},
    };
    constexpr int kW = 280, kH = 300;
    for (const Case& c : cases) {
        SampleSummary summary;
        summary.Sync(c.samples->data(), 100000);
        TraceReducer reducer;
        reducer.ReduceToRectangles(summary, 100000, TraceScaleOf(c.position, 1023), kW, kH);
        const std::vector<TracePoint>& segments = reducer.Segments();
        const std::vector<SegmentBatch>& batches = reducer.Batches();
        ASSERT_FALSE(segments.empty()) << c.position;
        size_t next = 0, clippedBatches = 0;
        double crossed = 0.0, through = 0.0;
        for (const SegmentBatch& b : batches) {
            EXPECT_EQ(b.first, next) << c.position;
            EXPECT_EQ(b.count % 2, 0u) << c.position;
            EXPECT_GT(b.count, 0u) << c.position;
            next = b.first + b.count;
            if (!b.clipped) continue;
            ++clippedBatches;
            EXPECT_GE(b.x, 0);
            EXPECT_GE(b.y, 0);
            EXPECT_GT(b.width, 0);
            EXPECT_GT(b.height, 0);
            EXPECT_LE(b.x + b.width, kW);
            EXPECT_LE(b.y + b.height, kH);
            for (size_t k = b.first; k < b.first + b.count; k += 2) {
                const double y0 =
                    std::min(WindowY(segments[k].y, kH), WindowY(segments[k + 1].y, kH));
                const double y1 =
                    std::max(WindowY(segments[k].y, kH), WindowY(segments[k + 1].y, kH));
                const double x0 =
                    std::min(WindowX(segments[k].x, kW), WindowX(segments[k + 1].x, kW));
                const double x1 =
                    std::max(WindowX(segments[k].x, kW), WindowX(segments[k + 1].x, kW));
                EXPECT_GE(y1 - y0, 20.0) << c.position << " " << k;
                // Within the margin of the rasteriser's rounding: a segment along the
                // chart's edge may light the pixels beside it.
                constexpr double kNear = 1.0 / 32;
                EXPECT_TRUE(y1 > b.y - kNear && y0 < b.y + b.height + kNear && x1 > b.x - kNear &&
                            x0 < b.x + b.width + kNear)
                    << c.position << " " << k;
                crossed += y1 - y0;
                through += std::min(y1, double(b.y + b.height)) - std::max(y0, double(b.y));
            }
        }
        EXPECT_EQ(next, segments.size()) << c.position;
        EXPECT_EQ(clippedBatches > 0, c.clipped) << c.position;
        EXPECT_LE(clippedBatches, 8u) << c.position;
        if (c.clipped) {
            EXPECT_LT(through, crossed / 2) << c.position;
        }
    }
}

// A reducer keeps what depends only on the vertical scale and the height from one paint
// to the next: kept across changes of the slider, the amplitude, the width and the
// height, back and forth, it gives what a new reducer gives.
TEST(ChartTrace, ReducerKeptAcrossChangesGivesWhatANewOneGives) {
    const std::vector<int32_t> samples = RandomWalk(34, 5);
    SampleSummary summary;
    summary.Sync(samples.data(), 100000);
    struct Paint {
        int32_t position, amplitude;
        int width, height;
    } paints[] = {
        {5000000, 1023, 280, 300}, {5000020, 1023, 280, 300},   // the slider
        {5000020, 1024, 280, 300}, {5000020, 1023, 280, 300},   // the amplitude, and back
        {5000020, 1023, 280, 301}, {5000020, 1023, 280, 300},   // the height, and back
        {5000020, 1023, 279, 300}, {1000000, -1023, 280, 300},  // the width; a negative scale
        {1000000, 1023, 280, 300}, {1000000, 1023, 280, 2},    {25000, 1023, 280, 300},
    };
    TraceReducer kept;
    for (const Paint& p : paints) {
        const TraceScale s = TraceScaleOf(p.position, p.amplitude);
        TraceReducer fresh;
        const std::vector<TracePoint> a = kept.Reduce(summary, 100000, s, p.width, p.height);
        const std::vector<TracePoint> b = fresh.Reduce(summary, 100000, s, p.width, p.height);
        ASSERT_EQ(a.size(), b.size()) << p.position << " " << p.amplitude << " " << p.height;
        for (size_t k = 0; k < a.size(); ++k) {
            ASSERT_EQ(a[k].x, b[k].x) << p.position << " " << p.amplitude << " " << k;
            ASSERT_EQ(a[k].y, b[k].y) << p.position << " " << p.amplitude << " " << k;
        }
        kept.ReduceToRectangles(summary, 100000, s, p.width, p.height);
        fresh.ReduceToRectangles(summary, 100000, s, p.width, p.height);
        ASSERT_EQ(kept.Rectangles().size(), fresh.Rectangles().size()) << p.position;
        for (size_t k = 0; k < kept.Rectangles().size(); ++k) {
            ASSERT_EQ(kept.Rectangles()[k].x, fresh.Rectangles()[k].x) << p.position << " " << k;
            ASSERT_EQ(kept.Rectangles()[k].y, fresh.Rectangles()[k].y) << p.position << " " << k;
        }
        ASSERT_EQ(kept.Segments().size(), fresh.Segments().size()) << p.position;
        for (size_t k = 0; k < kept.Segments().size(); ++k) {
            ASSERT_EQ(kept.Segments()[k].x, fresh.Segments()[k].x) << p.position << " " << k;
            ASSERT_EQ(kept.Segments()[k].y, fresh.Segments()[k].y) << p.position << " " << k;
        }
    }
}

}  // namespace
