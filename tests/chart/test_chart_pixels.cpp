#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChartRenderer.h"
#include "GlCanvas.h"

namespace {

constexpr int kWidth = 280;
constexpr int kHeight = 300;

// One canvas for the whole program: contexts are costly under software GL.
GlCanvas& Canvas() {
    static GlCanvas canvas(kWidth, kHeight);
    return canvas;
}

Frame Draw(ChartRenderer& renderer, const ChartSource* source) {
    Canvas().MakeCurrent();
    renderer.Paint(kWidth, kHeight, source);
    return Canvas().Read();
}

Frame DrawReduced(const ChartSource& source) {
    ChartRenderer renderer(TraceDrawing::kKept);
    return Draw(renderer, &source);
}

Frame DrawEverySample(const ChartSource& source) {
    ChartRenderer renderer(TraceDrawing::kEverySample);
    return Draw(renderer, &source);
}

// A second canvas, for the drawing compared with frames kept in the first one's back buffer.
GlCanvas& OtherCanvas() {
    static GlCanvas canvas(kWidth, kHeight);
    return canvas;
}

ChartSource Source(const std::vector<int32_t>& samples, int32_t position, int32_t amplitude) {
    ChartSource source;
    source.sliderPosition = position;
    source.amplitude = amplitude;
    source.sampleCount = static_cast<int32_t>(samples.size());
    source.samples = samples.data();
    return source;
}

// Window column (or row) of a clip coordinate: the grid lines and vertices fall on
// pixel edges, where the rasteriser's tie rule picks one of the two pixels beside it.
int EdgeOf(float ndc, int size) {
    return static_cast<int>(std::lround((ndc + 1.0f) * size / 2));
}

std::set<int> BlueRows(const Frame& f) {
    std::set<int> rows;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (f.IsBlue(x, y)) rows.insert(y);
    return rows;
}

int CountBlue(const Frame& f) {
    int n = 0;
    for (const Rgb& p : f.pixels) n += p == Rgb{0, 0, 255};
    return n;
}

class ChartPixels : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Canvas().ok()) << "no GL window: run under xvfb-run"; }
};

TEST_F(ChartPixels, GridIsTenDashedLinesEachWayAndNoneAtTheLeftOrBottom) {
    ChartRenderer renderer;
    const Frame f = Draw(renderer, nullptr);
    std::set<int> lineColumns, lineRows;
    for (int n = 10; n >= -8; n -= 2) {
        // The line at x = n / 10 lies on the edge between two columns: exactly one of
        // them carries it, dashed 3 lit, 3 dark from the top. The line at 1 falls in the
        // last column.
        const int edge = EdgeOf(static_cast<float>(n) * 0.1f, kWidth);
        int found = 0;
        for (int c : {edge - 1, edge}) {
            if (c >= kWidth) continue;
            int lit = 0;
            for (int y = 0; y < kHeight; ++y) lit += f.IsWhite(c, y);
            if (lit < kHeight / 3) continue;
            ++found;
            lineColumns.insert(c);
            // Top to bottom: the pattern 0xAAAA starts with a dark bit, each bit 3 pixels.
            for (int k = 0; k < 30; ++k) {
                const int y = kHeight - 1 - k;
                const bool expectLit = (k / 3) % 2 == 1;
                const bool onHorizontal = (y % 30 == 0 || y % 30 == 29);
                if (onHorizontal) continue;
                EXPECT_EQ(f.IsWhite(c, y), expectLit) << "column " << c << " row " << y;
            }
        }
        EXPECT_EQ(found, 1) << "vertical line n=" << n;
        found = 0;
        const int rowEdge = EdgeOf(static_cast<float>(n) * 0.1f, kHeight);
        for (int r : {rowEdge - 1, rowEdge}) {
            if (r >= kHeight) continue;
            int lit = 0;
            for (int x = 0; x < kWidth; ++x) lit += f.IsWhite(x, r);
            if (lit < kWidth / 3) continue;
            ++found;
            lineRows.insert(r);
            // Right to left: the first 3 pixels from the right edge dark, then 3 lit.
            for (int k = 0; k < 28; ++k) {
                const int x = kWidth - 1 - k;
                if (lineColumns.count(x) || x % 28 == 0 || x % 28 == 27) continue;
                EXPECT_EQ(f.IsWhite(x, r), (k / 3) % 2 == 1) << "row " << r << " column " << x;
            }
        }
        EXPECT_EQ(found, 1) << "horizontal line n=" << n;
    }
    // Nothing white outside the lines: in particular no line at -1 (column 0, row 0).
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (!f.IsWhite(x, y)) {
                EXPECT_TRUE(f.IsBlack(x, y)) << x << "," << y;
                continue;
            }
            const bool onLine = lineColumns.count(x) || lineRows.count(y);
            EXPECT_TRUE(onLine) << "stray white pixel at " << x << "," << y;
        }
    // The horizontal lines end at the left edge and the vertical ones at the bottom, but
    // no line runs along them.
    for (int y = 0; y < kHeight; ++y)
        EXPECT_TRUE(lineRows.count(y) || !f.IsWhite(0, y)) << "left edge row " << y;
    for (int x = 0; x < kWidth; ++x)
        EXPECT_TRUE(lineColumns.count(x) || !f.IsWhite(x, 0)) << "bottom edge column " << x;
    EXPECT_EQ(lineColumns.size(), 10u);
    EXPECT_EQ(lineRows.size(), 10u);
    EXPECT_EQ(*lineColumns.rbegin(), kWidth - 1);
    EXPECT_EQ(*lineRows.rbegin(), kHeight - 1);
    EXPECT_GE(*lineColumns.begin(), 27) << "the leftmost line is at -0.8";
    EXPECT_GE(*lineRows.begin(), 29) << "the lowest line is at -0.8";
    EXPECT_EQ(CountBlue(f), 0);
}

// The grid's kept picture, drawn from a texture over the lines' columns and rows, gives
// the dashed drawing's every pixel, at the chart's size and at others, on the paint that
// keeps it, on the next ones, and after the picture was freed.
TEST_F(ChartPixels, KeptGridGivesThePixelsOfTheDashedLines) {
    const struct {
        int width, height;
    } sizes[] = {{kWidth, kHeight}, {200, 150}, {37, 299}, {kWidth, 7}, {1, 1}};
    ChartRenderer kept(TraceDrawing::kKept);
    ChartRenderer dashed(TraceDrawing::kEverySample);
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        Canvas().MakeCurrent();
        dashed.Paint(size.width, size.height, nullptr);
        const Frame expected = Canvas().Read();
        EXPECT_FALSE(dashed.LastPaintKeptGrid());
        for (int paint = 0; paint < 3; ++paint) {
            if (paint == 2) kept.ReleaseGl();
            kept.Paint(size.width, size.height, nullptr);
            const Frame frame = Canvas().Read();
            EXPECT_TRUE(kept.LastPaintKeptGrid()) << "paint " << paint;
            EXPECT_TRUE(frame.pixels == expected.pixels) << "paint " << paint;
        }
    }
}

TEST_F(ChartPixels, HalfTheAmplitudeLiesOnTheCentreLine) {
    struct Case {
        int32_t amplitude, sample;
    } cases[] = {{1000, 500}, {1022, 511}, {2046, 1023}, {500, 250}};
    for (const Case& c : cases) {
        const std::vector<int32_t> samples(400, c.sample);
        const Frame f = DrawReduced(Source(samples, 25000, c.amplitude));
        const std::set<int> rows = BlueRows(f);
        ASSERT_EQ(rows.size(), 1u) << "amplitude " << c.amplitude;
        EXPECT_TRUE(*rows.begin() == 149 || *rows.begin() == 150) << *rows.begin();
        // From the first vertex (x = 5/1250 - 1) to the 400th (x = 0.6).
        int blue = 0;
        for (int x = 0; x < kWidth; ++x) blue += f.IsBlue(x, *rows.begin());
        EXPECT_NEAR(blue, (0.6 + 0.996) * kWidth / 2, 1.5) << "amplitude " << c.amplitude;
    }
}

TEST_F(ChartPixels, Sample250LiesAtTheCentreWithTheDefaultLength) {
    std::vector<int32_t> samples(390, 100);
    samples[249] = 900;  // sample number 250: a spike whose tip is the vertex
    const Frame f = DrawReduced(Source(samples, 25000, 1023));
    int topRow = -1, topColumn = -1;
    for (int y = kHeight - 1; y >= 0 && topRow < 0; --y)
        for (int x = 0; x < kWidth; ++x)
            if (f.IsBlue(x, y)) {
                topRow = y;
                topColumn = x;
                break;
            }
    EXPECT_NEAR(topRow, 900.0 * 300 / 1023, 1.0);
    EXPECT_TRUE(topColumn == 139 || topColumn == 140) << topColumn;
}

TEST_F(ChartPixels, SampleAboveTheAmplitudeIsClippedAtTheTop) {
    std::vector<int32_t> samples(300, 200);
    samples[149] = 5000;  // ten times the amplitude
    const Frame f = DrawReduced(Source(samples, 25000, 500));
    int topBlue = 0;
    for (int x = 0; x < kWidth; ++x) topBlue += f.IsBlue(x, kHeight - 1);
    EXPECT_GE(topBlue, 1) << "the spike reaches the top edge";
    EXPECT_LE(topBlue, 2) << "and leaves the chart there";
    // The flat parts stay at 200 / 500 of the height.
    EXPECT_TRUE(f.IsBlue(10, 120) || f.IsBlue(10, 119));
}

TEST_F(ChartPixels, ScaleThatDividesByZeroDrawsTheGridAlone) {
    ChartRenderer gridRenderer;
    const Frame grid = Draw(gridRenderer, nullptr);
    std::vector<int32_t> samples(1000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int32_t>(1 + i % 1000);
    struct Case {
        int32_t position, amplitude;
    } cases[] = {{0, 1023}, {19, 1023}, {-19, 1023}, {25000, 0}, {0, 0}};
    for (const Case& c : cases) {
        for (TraceDrawing drawing : {TraceDrawing::kKept, TraceDrawing::kEverySample}) {
            ChartRenderer renderer(drawing);
            const ChartSource source = Source(samples, c.position, c.amplitude);
            const Frame f = Draw(renderer, &source);
            EXPECT_TRUE(f.pixels == grid.pixels) << c.position << " " << c.amplitude;
        }
    }
    // A position of 1000 (d = 50) is a real scale again.
    const Frame f = DrawReduced(Source(samples, 1000, 1023));
    EXPECT_GT(CountBlue(f), 0);
}

TEST_F(ChartPixels, EveryRecordedSampleIsDrawn) {
    ChartRenderer gridRenderer;
    const Frame grid = Draw(gridRenderer, nullptr);
    // One sample: a strip of one vertex shows nothing.
    EXPECT_TRUE(DrawReduced(Source({600}, 25000, 1023)).pixels == grid.pixels);
    EXPECT_TRUE(DrawReduced(Source({}, 25000, 1023)).pixels == grid.pixels);
    // Two samples: one segment, here 14 pixels long.
    EXPECT_NEAR(CountBlue(DrawReduced(Source({300, 300}, 1000, 1023))), 14, 1);
    // The last sample is part of the trace: a rise at the very end reaches its height.
    std::vector<int32_t> samples(390, 100);
    samples.back() = 1000;
    const std::set<int> rows = BlueRows(DrawReduced(Source(samples, 25000, 1023)));
    EXPECT_GE(*rows.rbegin(), 280);
}

// Data sets for the comparison of the reduced trace with the strip through every sample.
struct Pattern {
    const char* name;
    std::function<int32_t(int32_t i, std::mt19937& rng)> value;
};

const std::vector<Pattern>& Patterns() {
    static const std::vector<Pattern> patterns = {
        {"uniform", [](int32_t, std::mt19937& g) { return int32_t(1 + g() % 1022); }},
        {"walk",
         [](int32_t i, std::mt19937& g) {
             static int32_t v = 500;
             if (i == 1) v = 500;
             v = std::clamp<int32_t>(v + int32_t(g() % 21) - 10, 1, 1022);
             return v;
         }},
        {"sine",
         [](int32_t i, std::mt19937&) { return int32_t(511 + 400 * std::sin(i * 0.0007)); }},
        {"fast sine",
         [](int32_t i, std::mt19937&) { return int32_t(511 + 500 * std::sin(i * 0.9)); }},
        {"alternating", [](int32_t i, std::mt19937&) { return i % 2 ? 1 : 1022; }},
        {"constant centre", [](int32_t, std::mt19937&) { return int32_t(511); }},
        {"two levels", [](int32_t i, std::mt19937&) { return (i / 3) % 2 ? 511 : 512; }},
        {"sawtooth", [](int32_t i, std::mt19937&) { return int32_t(1 + i % 1022); }},
        {"rare spikes",
         [](int32_t i, std::mt19937& g) { return g() % 97 == 0 ? 1000 : 100 + i % 3; }},
        {"noise on a step",
         [](int32_t i, std::mt19937& g) {
             return int32_t((i / 5000) % 2 ? 700 : 300) + int32_t(g() % 4);
         }},
        {"far above",
         [](int32_t i, std::mt19937& g) { return i % 50 ? int32_t(200 + g() % 5) : 9000; }},
        {"uniform small", [](int32_t, std::mt19937& g) { return int32_t(1 + g() % 12); }},
        {"bursts",
         [](int32_t i, std::mt19937& g) { return (i / 700) % 3 ? 300 : int32_t(1 + g() % 1022); }},
        {"below zero",
         [](int32_t i, std::mt19937& g) { return i % 7 ? int32_t(g() % 40) - 20 : 600; }},
    };
    return patterns;
}

TEST_F(ChartPixels, ReducedTraceLightsTheSamePixelsAsEverySample) {
    struct Scale {
        int32_t position, amplitude, count;
    } scales[] = {
        {25000, 1023, 390},
        {25000, 1023, 100000},
        {1000, 1023, 2000},
        {500000, 1023, 100000},
        {5000000, 1023, 100000},
        {5000000, -1023, 100000},
        {40000000, 1023, 100000},
        {1400000, 1023, 100000},
        // Amplitudes that put the samples on row edges and row centres.
        {2000000, 300, 70000},
        {5000000, 600, 100000},
    };
    std::vector<int32_t> samples;
    for (const Pattern& p : Patterns()) {
        for (const Scale& s : scales) {
            std::mt19937 rng(12345);
            samples.resize(static_cast<size_t>(s.count));
            for (int32_t i = 1; i <= s.count; ++i)
                samples[static_cast<size_t>(i - 1)] = p.value(i, rng);
            const ChartSource source = Source(samples, s.position, s.amplitude);
            ChartRenderer reduced(TraceDrawing::kKept);
            const Frame a = Draw(reduced, &source);
            const Frame b = DrawEverySample(source);
            int differ = 0;
            std::ostringstream where;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    if (!(a.At(x, y) == b.At(x, y)) && differ++ < 8)
                        where << " (" << x << "," << y << (a.IsBlue(x, y) ? " extra" : " missing")
                              << ")";
            EXPECT_EQ(differ, 0) << p.name << " position " << s.position << " amplitude "
                                 << s.amplitude << " count " << s.count << ":" << where.str();
            std::printf("%-16s pos %9d amp %5d count %6d: %6d vertices instead of %d\n", p.name,
                        s.position, s.amplitude, s.count, reduced.LastTraceVertexCount(), s.count);
        }
    }
}

int DifferingPixels(const Frame& a, const Frame& b, std::string& where) {
    int differ = 0;
    std::ostringstream out;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (!(a.At(x, y) == b.At(x, y)) && differ++ < 8)
                out << " (" << x << "," << y << (a.IsBlue(x, y) ? " extra" : " missing") << ")";
    where = out.str();
    return differ;
}

// 100000 samples of a finger bending to and fro, depth around the middle of the scale at
// this rate (radians per sample), with uniform noise of up to noise either way drawn from
// rng.
std::vector<int32_t> NoisyBend(std::mt19937& rng, double depth, double rate, int noise) {
    std::vector<int32_t> buffer(100000);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = int32_t(500 + depth * std::sin(double(i) * rate)) +
                    int32_t(rng() % unsigned(2 * noise + 1)) - noise;
    return buffer;
}

// One renderer over a recording that grows between paints, as the chart repaints at
// every tick: the kept trace plus the new segments give the pixels of every sample.
TEST_F(ChartPixels, KeptTraceFollowsAGrowingRecordingAndEveryChange) {
    std::mt19937 rng(99);
    std::vector<int32_t> buffer = NoisyBend(rng, 300, 0.01, 4);
    ChartRenderer kept(TraceDrawing::kKept);
    ChartSource source = Source(buffer, 25000, 1023);
    std::string where;
    int redraws = 0, paints = 0;
    auto check = [&](const char* what) {
        const Frame a = Draw(kept, &source);
        redraws += kept.LastPaintRedrewTrace();
        ++paints;
        const Frame b = DrawEverySample(source);
        EXPECT_EQ(DifferingPixels(a, b, where), 0)
            << what << " count " << source.sampleCount << " position " << source.sliderPosition
            << " amplitude " << source.amplitude << ":" << where;
    };
    // A recording at the default scale, one to three samples per paint, past the right edge.
    for (source.sampleCount = 0; source.sampleCount < 700; source.sampleCount += 1 + rng() % 3)
        check("growing");
    EXPECT_LE(redraws, 2) << "only the first paint with a trace draws it whole";
    // Nothing new: the same picture.
    check("unchanged");
    // "Go" and a new recording overwriting the old one from the start.
    for (int i = 0; i < 40; ++i) buffer[size_t(i)] = 1000 - i;
    source.sampleCount = 40;
    check("restarted");
    // Same count, a value rewritten in the middle.
    buffer[20] = 3;
    check("rewritten");
    // Another scale and another amplitude.
    source.sliderPosition = 10000;
    check("slider");
    source.amplitude = 2046;
    check("amplitude");
    // Every sample visible, then more of them each paint.
    source.sliderPosition = 5000000;
    for (source.sampleCount = 90000; source.sampleCount <= 100000; source.sampleCount += 2500)
        check("dense");
    // The loop leaves the count one step past the buffer: back to the full buffer.
    source.sampleCount = 100000;
    // The grid alone and back.
    source.amplitude = 0;
    check("amplitude 0");
    source.amplitude = 1023;
    check("amplitude back");
}

// A repaint is left out only when it would draw the frame of the last paint again: each
// change below is made after a paint of the same starting record; the renderer must say
// whether the picture stays, and the picture painted then must agree with it.
TEST_F(ChartPixels, RepaintOfTheSameFrameIsToldApartFromAChange) {
    std::vector<int32_t> start(1000);
    for (size_t i = 0; i < start.size(); ++i)
        start[i] = int32_t(500 + 300 * std::sin(double(i) * 0.02));
    struct Case {
        const char* what;
        std::function<void(std::vector<int32_t>&, ChartSource&, int&)> change;
        bool same;
    };
    // At the default scale samples 1 to 500 span the width; 501, just past the right edge,
    // is the last one drawn.
    const Case cases[] = {
        {"nothing", [](auto&, auto&, int&) {}, true},
        {"a sample recorded past the right edge",
         [](auto&, ChartSource& s, int&) { s.sampleCount = 1001; }, true},
        {"a sample past the right edge rewritten", [](auto& b, auto&, int&) { b[700] = 3; }, true},
        {"a visible sample rewritten", [](auto& b, auto&, int&) { b[300] = 3; }, false},
        {"the first sample rewritten", [](auto& b, auto&, int&) { b[0] = 1000; }, false},
        {"a shorter recording", [](auto&, ChartSource& s, int&) { s.sampleCount = 200; }, false},
        {"the slider moved", [](auto&, ChartSource& s, int&) { s.sliderPosition = 10000; }, false},
        {"another amplitude", [](auto&, ChartSource& s, int&) { s.amplitude = 2046; }, false},
        {"a scale that divides by zero", [](auto&, ChartSource& s, int&) { s.amplitude = 0; },
         false},
        {"another width", [](auto&, auto&, int& width) { width = 200; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> buffer = start;
        ChartSource source = Source(buffer, 25000, 1023);
        int width = kWidth;
        ChartRenderer renderer(TraceDrawing::kKept);
        Canvas().MakeCurrent();
        renderer.Paint(width, kHeight, &source);
        const Frame before = Canvas().Read();
        c.change(buffer, source, width);
        EXPECT_EQ(renderer.WouldRepaintTheSame(width, kHeight, &source), c.same);
        // Asked twice, the answer holds: the changes noted the first time are kept.
        EXPECT_EQ(renderer.WouldRepaintTheSame(width, kHeight, &source), c.same);
        renderer.Paint(width, kHeight, &source);
        const Frame after = Canvas().Read();
        EXPECT_EQ(after.pixels == before.pixels, c.same);
        // Once painted, the new frame is the one a repaint would draw again.
        EXPECT_TRUE(renderer.WouldRepaintTheSame(width, kHeight, &source));
    }
    // A recording at the default scale: each visible sample recorded needs its paint.
    std::vector<int32_t> buffer = start;
    ChartSource source = Source(buffer, 25000, 1023);
    ChartRenderer renderer(TraceDrawing::kKept);
    Canvas().MakeCurrent();
    for (source.sampleCount = 2; source.sampleCount <= 600; ++source.sampleCount) {
        const bool visible = source.sampleCount <= 501;
        ASSERT_EQ(renderer.WouldRepaintTheSame(kWidth, kHeight, &source), !visible)
            << source.sampleCount;
        renderer.Paint(kWidth, kHeight, &source);
    }
    // The comparison drawing keeps no record of its samples: it always paints.
    ChartRenderer every(TraceDrawing::kEverySample);
    every.Paint(kWidth, kHeight, &source);
    EXPECT_FALSE(every.WouldRepaintTheSame(kWidth, kHeight, &source));
}

// Frames drawn over the last one, as the chart window shows them by copies of its back
// buffer: during recordings at two scales, with a change of scale, a rewritten sample and
// a restart between them, each frame has the pixels of every sample drawn afresh, and
// differs from the last one only inside the pixels said to change.
TEST_F(ChartPixels, FramesDrawnOverTheLastGiveThePixelsOfEverySample) {
    std::mt19937 rng(5);
    std::vector<int32_t> buffer = NoisyBend(rng, 400, 0.013, 20);
    ChartRenderer renderer(TraceDrawing::kKept);
    ChartSource source = Source(buffer, 25000, 1023);
    source.sampleCount = 2;
    int over = 0, whole = 0;
    Frame last;
    auto paint = [&](const char* what, bool expectOver) {
        SCOPED_TRACE(testing::Message() << what << ", count " << source.sampleCount);
        Canvas().MakeCurrent();
        PixelBox changed;
        const bool drawnOver = renderer.PaintOver(kWidth, kHeight, &source, changed);
        if (!drawnOver) renderer.Paint(kWidth, kHeight, &source);
        EXPECT_EQ(drawnOver, expectOver);
        over += drawnOver;
        whole += !drawnOver;
        const Frame frame = Canvas().Read();
        OtherCanvas().MakeCurrent();
        ChartRenderer every(TraceDrawing::kEverySample);
        every.Paint(kWidth, kHeight, &source);
        const Frame expected = OtherCanvas().Read();
        std::string where;
        EXPECT_EQ(DifferingPixels(frame, expected, where), 0) << where;
        if (drawnOver && !last.pixels.empty()) {
            int outside = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const bool inside = x >= changed.x && x < changed.x + changed.width &&
                                        y >= changed.y && y < changed.y + changed.height;
                    outside += !inside && !(frame.At(x, y) == last.At(x, y));
                }
            EXPECT_EQ(outside, 0) << "pixels changed outside the box said to change";
        }
        last = frame;
    };
    paint("first", false);
    // A recording at the default scale, one to three samples a paint, past the right edge.
    while (source.sampleCount < 700) {
        source.sampleCount += 1 + int32_t(rng() % 3);
        paint("recording", true);
    }
    source.sliderPosition = 5000000;
    paint("every sample visible", false);
    for (source.sampleCount = 90000; source.sampleCount < 91500; source.sampleCount += 37)
        paint("dense recording", true);
    buffer[500] = 1023 - buffer[500];
    paint("a drawn sample rewritten", false);
    // "Go": a new recording from the start over the old samples.
    for (int i = 0; i < 30; ++i) buffer[size_t(i)] = 100 + 20 * i;
    source.sampleCount = 30;
    paint("restarted", false);
    source.sampleCount = 90;
    paint("restarted and growing", true);
    EXPECT_GT(over, 250);
    EXPECT_EQ(whole, 4);
}

TEST_F(ChartPixels, AmplitudeOf2046DrawsTheTraceAtHalfTheHeight) {
    const std::vector<int32_t> samples(300, 900);
    auto rowOf = [&](int32_t amplitude) {
        const std::set<int> rows = BlueRows(DrawReduced(Source(samples, 25000, amplitude)));
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? -1 : *rows.begin();
    };
    const int full = rowOf(1023), half = rowOf(2046);
    EXPECT_NEAR(full, 900.0 * 300 / 1023, 1.0);
    EXPECT_NEAR(half, 900.0 * 150 / 1023, 1.0);
}

// The frame of renderer for source against the frame of a strip through every sample;
// false (with the first pixels that differ) when they differ.
::testing::AssertionResult SameAsEverySample(ChartRenderer& renderer, const ChartSource& source) {
    const Frame a = Draw(renderer, &source);
    const Frame b = DrawEverySample(source);
    std::string where;
    const int differ = DifferingPixels(a, b, where);
    if (differ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " pixels differ:" << where;
}

// Recordings as the glove gives them: a finger at rest with the sensor's noise, the
// simulated glove's smooth grip cycles (runs of equal values at each turn), and a slow
// bend with noise.
std::vector<int32_t> GloveRecord(int kind, size_t size) {
    std::mt19937 rng(31);
    std::vector<int32_t> v(size);
    for (size_t i = 0; i < size; ++i) {
        const double t = double(i);
        switch (kind) {
            case 0:
                v[i] = 300 + int32_t(rng() % 3);
                break;
            case 1:
                v[i] = int32_t(std::lround(180 + 720 * (0.5 - 0.5 * std::cos(t * 2 * M_PI / 420))));
                break;
            default:
                v[i] = int32_t(500 + 380 * std::sin(t * 0.004)) + int32_t(rng() % 5) - 2;
                break;
        }
    }
    return v;
}

// A single sample apart from its neighbours (a spike of one pixel or of half the chart,
// up or down) where a summary of the buffer could lose it: the first and the last
// sample, their neighbours, a sample whose vertex lies on a pixel column's edge or at
// its centre, and one in the middle; at every kind of scale, the default one, one that
// shows every sample and one where a column holds thousands.
TEST_F(ChartPixels, SingleSamplesAndTheEndsLightTheSamePixelsAsEverySample) {
    struct Scale {
        int32_t position, amplitude, count;
    } scales[] = {{25000, 1023, 390},       {25000, 1023, 100000},  {500000, 1023, 100000},
                  {5000000, 1023, 100000},  {5000000, 1000, 99999}, {5000000, 600, 100000},
                  {40000000, 1023, 100000}, {1400000, 2046, 73001}};
    for (const Scale& sc : scales) {
        const TraceScale scale = TraceScaleOf(sc.position, sc.amplitude);
        const SampleSpan span = VisibleSamples(scale, sc.count);
        // Sample numbers whose vertex lies nearest a column edge and a column centre.
        auto nearest = [&](double column) {
            int32_t best = span.first;
            for (int32_t i = span.first; i <= span.last; ++i)
                if (std::fabs((TraceX(i, scale.sx) + 1.0) * kWidth / 2 - column) <
                    std::fabs((TraceX(best, scale.sx) + 1.0) * kWidth / 2 - column))
                    best = i;
            return best;
        };
        const int32_t where[] = {
            1, 2, span.last - 1, span.last, nearest(97), nearest(97.5), span.last / 2};
        for (int kind = 0; kind < 3; ++kind) {
            const std::vector<int32_t> base = GloveRecord(kind, size_t(sc.count));
            for (int32_t at : where) {
                for (int32_t jump : {4, -4, 450}) {
                    std::vector<int32_t> samples = base;
                    samples[size_t(at - 1)] += jump;
                    const ChartSource source = Source(samples, sc.position, sc.amplitude);
                    ChartRenderer renderer;
                    // Drawn at once after the change of scale, then kept at the next paint.
                    for (int paint = 0; paint < 2; ++paint)
                        EXPECT_TRUE(SameAsEverySample(renderer, source))
                            << "kind " << kind << " sample " << at << " moved by " << jump
                            << " position " << sc.position << " amplitude " << sc.amplitude
                            << " count " << sc.count << " paint " << paint;
                }
            }
        }
    }
}

// A buffer filled only in part holds the values of an older recording past the count:
// none of them is drawn, whatever the chart drew before.
TEST_F(ChartPixels, PartlyFilledBufferDrawsOnlyTheRecordedSamples) {
    std::vector<int32_t> buffer = GloveRecord(1, 100000);
    std::mt19937 rng(4);
    for (size_t i = 30000; i < buffer.size(); ++i) buffer[i] = int32_t(1 + rng() % 1022);
    for (int32_t position : {25000, 5000000}) {
        ChartRenderer renderer;
        ChartSource source = Source(buffer, position, 1023);
        EXPECT_TRUE(SameAsEverySample(renderer, source)) << "whole buffer " << position;
        // "Go": a new recording over the old one, a sample at a time and then by more.
        for (int32_t count : {0, 1, 2, 3, 250, 251, 30000, 30001, 30100, 64000}) {
            for (int32_t i = 0; i < count && i < 30000; ++i) buffer[size_t(i)] = 200 + i % 300;
            source.sampleCount = count;
            for (int paint = 0; paint < 2; ++paint)
                EXPECT_TRUE(SameAsEverySample(renderer, source))
                    << "count " << count << " position " << position << " paint " << paint;
        }
    }
}

// One renderer through changes of amplitude: scales that put samples on pixel edges and
// centre lines, a negative amplitude, one so large that the trace is a line, one so small
// that it leaves the chart, and back.
TEST_F(ChartPixels, AmplitudeChangesLightTheSamePixelsAsEverySample) {
    for (int kind = 0; kind < 3; ++kind) {
        const std::vector<int32_t> samples = GloveRecord(kind, 100000);
        for (int32_t position : {25000, 5000000}) {
            ChartRenderer renderer;
            ChartSource source = Source(samples, position, 1023);
            for (int32_t amplitude : {1023, 1000, 600, 2046, 511, 300, 7, 100000, -1023, 0, 1023}) {
                source.amplitude = amplitude;
                for (int paint = 0; paint < 2; ++paint)
                    EXPECT_TRUE(SameAsEverySample(renderer, source))
                        << "kind " << kind << " amplitude " << amplitude << " position " << position
                        << " paint " << paint;
            }
        }
    }
}

// The slider dragged across every scale while a recording goes on: a new sample at each
// paint, a new scale at most paints, the same scale for a few paints now and then.
TEST_F(ChartPixels, SliderDraggedDuringARecordingLightsTheSamePixelsAsEverySample) {
    std::vector<int32_t> buffer = GloveRecord(2, 100000);
    ChartRenderer renderer;
    ChartSource source = Source(buffer, 25000, 1023);
    source.sampleCount = 99000;
    std::mt19937 rng(6);
    int32_t position = 25000;
    for (int paint = 0; paint < 90; ++paint) {
        if (paint % 9 < 6) position = paint < 45 ? position * 5 / 4 + 20 : position * 4 / 5;
        source.sliderPosition = position;
        if (source.sampleCount < 100000) ++source.sampleCount;
        EXPECT_TRUE(SameAsEverySample(renderer, source))
            << "paint " << paint << " position " << position << " count " << source.sampleCount;
    }
}

}  // namespace
