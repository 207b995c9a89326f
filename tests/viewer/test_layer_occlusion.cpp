// Which triangles can show over the still layer: those hidden behind its depth everywhere
// they can reach are left out, and nothing else.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "LayerOcclusion.h"
#include "SceneProjection.h"

namespace {

using layer_occlusion::DepthTiles;
using screen_bounds::Matrix;
using screen_bounds::Viewport;

constexpr int kWidth = 800, kHeight = 600;
constexpr double kNear = 0.5, kFar = 150;
const Viewport kViewport{0, 0, kWidth, kHeight};

// The eye at z = 10 looking down -Z; gluPerspective's matrix computed apart from the code.
const Matrix kView = screen_bounds::Translation(0, 0, -10);
const Matrix kProjection = viewer_test::Perspective(45, double(kWidth) / kHeight, kNear, kFar);

// The window depth of a point at distance d in front of the eye.
double WindowDepth(double d) {
    const double ndc = (kFar + kNear) / (kFar - kNear) - 2 * kFar * kNear / ((kFar - kNear) * d);
    return (ndc + 1) / 2;
}

// A depth buffer: a wall at model z = 0 over the left half of the window, nothing (the
// cleared depth, 1) over the right half.
std::vector<float> HalfWall() {
    std::vector<float> depth(std::size_t(kWidth) * kHeight, 1.0f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth / 2; ++x)
            depth[std::size_t(y) * kWidth + std::size_t(x)] = float(WindowDepth(10));
    return depth;
}

DepthTiles Tiles(const std::vector<float>& depth, int bits = 24) {
    DepthTiles tiles;
    tiles.Build(depth, kViewport, bits);
    return tiles;
}

// A small triangle around (x, y, z), and whether it is kept over the layer.
bool Kept(const DepthTiles& layer, std::vector<ModelVec3> vertices) {
    std::vector<std::uint32_t> visible;
    layer_occlusion::VisibleTriangles(vertices, {0, 1, 2}, kView, kProjection, kViewport, layer,
                                      false, visible);
    return !visible.empty();
}

std::vector<ModelVec3> Around(float x, float y, float z, float size = 0.2f) {
    return {{x - size, y - size, z}, {x + size, y - size, z}, {x, y + size, z}};
}

TEST(LayerOcclusion, OnlyWhatLiesBehindTheLayerEverywhereIsLeftOut) {
    const DepthTiles wall = Tiles(HalfWall());
    struct Case {
        const char* what;
        std::vector<ModelVec3> triangle;
        bool kept;
    } cases[] = {
        // 26, 7 and 1 pixels wide: each size is looked up its own way.
        {"behind the wall", Around(-3, 0, -1), false},
        {"a small one behind the wall", Around(-3, 0, -1, 0.05f), false},
        {"a tiny one behind the wall", Around(-3, 0, -1, 0.01f), false},
        {"a tiny one behind, across the wall's edge", Around(0, 0, -1, 0.01f), true},
        {"far behind the wall, near the far plane", Around(-20, 0, -100, 5), false},
        {"in front of the wall", Around(-3, 0, 1), true},
        {"at the wall's own depth", Around(-3, 0, 0), true},
        {"behind, over the open half", Around(3, 0, -1), true},
        {"behind, across the wall's edge", Around(0, 0, -1, 0.05f), true},
        {"behind the wall, one corner past the eye",
         {{-3, 0, -1}, {-2.8f, 0, -1}, {-3, 0.2f, 11}},
         true},
        {"behind the wall, one corner past the far plane",
         {{-3, 0, -1}, {-2.8f, 0, -1}, {-3, 0.2f, -200}},
         true},
    };
    for (const Case& c : cases) EXPECT_EQ(Kept(wall, c.triangle), c.kept) << c.what;
}

TEST(LayerOcclusion, AHairBehindTheLayerIsKeptForTheRasterisersRounding) {
    // 1e-4 behind the wall is a depth step far below the margin; 0.1 behind is far above it.
    const DepthTiles wall =
        Tiles(std::vector<float>(std::size_t(kWidth) * kHeight, float(WindowDepth(10))));
    EXPECT_TRUE(Kept(wall, Around(0, 0, -1e-4f)));
    EXPECT_FALSE(Kept(wall, Around(0, 0, -0.1f)));
    // A 16-bit buffer's step is wider than that hair many times over: the margin follows.
    const DepthTiles coarse =
        Tiles(std::vector<float>(std::size_t(kWidth) * kHeight, float(WindowDepth(10))), 16);
    EXPECT_GT(coarse.Margin(), wall.Margin());
    EXPECT_GE(coarse.Margin(), 4.0f / 65535);
}

TEST(LayerOcclusion, WhatIsNotKnownHidesNothing) {
    // A buffer of the wrong size, and values that are not numbers.
    std::vector<float> depth = HalfWall();
    depth.pop_back();
    EXPECT_TRUE(Tiles(depth).Empty());
    EXPECT_TRUE(Kept(Tiles(depth), Around(-3, 0, -1)));
    std::vector<float> unknown(std::size_t(kWidth) * kHeight,
                               std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(Kept(Tiles(unknown), Around(-3, 0, -1)));
}

TEST(LayerOcclusion, TheKeptTrianglesComeInDrawingOrderAsTheirVertices) {
    const DepthTiles wall = Tiles(HalfWall());
    // Vertices 0-2 in front, 3-5 behind, 6-8 over the open half; the corners name them out
    // of order, and a last incomplete triangle and a corner naming no vertex are not drawn.
    std::vector<ModelVec3> vertices = Around(-3, 0, 1);
    for (const ModelVec3& v : Around(-3, 0, -1)) vertices.push_back(v);
    for (const ModelVec3& v : Around(3, 0, -1)) vertices.push_back(v);
    const std::vector<int> corners = {8, 7, 6, 3, 4, 5, 2, 1, 0, 0, 1, 99, 5, 4};
    std::vector<std::uint32_t> visible;
    layer_occlusion::VisibleTriangles(vertices, corners, kView, kProjection, kViewport, wall, false,
                                      visible);
    EXPECT_EQ(visible, (std::vector<std::uint32_t>{8, 7, 6, 2, 1, 0}));
    // With no layer known, every whole triangle that names its vertices is drawn.
    layer_occlusion::VisibleTriangles(vertices, corners, kView, kProjection, kViewport,
                                      DepthTiles(), false, visible);
    EXPECT_EQ(visible, (std::vector<std::uint32_t>{8, 7, 6, 3, 4, 5, 2, 1, 0}));
}

TEST(LayerOcclusion, BackFacesAreLeftOutOnlyWhenCulledAndSurelyClockwise) {
    // Over the open half, in front of everything: only the facing decides.
    const DepthTiles wall = Tiles(HalfWall());
    const std::vector<ModelVec3> front = Around(3, 0, 1);  // counter-clockwise in the window
    const std::vector<ModelVec3> back = {front[0], front[2], front[1]};
    // Clockwise by a hair: its facing is the rasteriser's to decide.
    const std::vector<ModelVec3> flat = {{3, 0, 1}, {3.2f, 0.00001f, 1}, {3.1f, 0, 1}};
    struct Case {
        const char* what;
        std::vector<ModelVec3> triangle;
        bool culled, layer, kept;
    } cases[] = {
        {"a front face, culling", front, true, true, true},
        {"a back face, culling", back, true, true, false},
        {"a back face, no culling", back, false, true, true},
        {"a back face, culling, no layer known", back, true, false, false},
        {"a flat triangle clockwise by a hair, culling", flat, true, true, true},
        {"a back face through the eye's plane",
         {back[0], back[1], {3, 0.2f, 11}},
         true,
         true,
         true},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> visible;
        layer_occlusion::VisibleTriangles(c.triangle, {0, 1, 2}, kView, kProjection, kViewport,
                                          c.layer ? wall : DepthTiles(), c.culled, visible);
        EXPECT_EQ(!visible.empty(), c.kept) << c.what;
    }
}

}  // namespace
