// Where the moved objects can draw: the projection of their points, bounded and widened,
// and the merging of the rectangles a frame redraws.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SceneProjection.h"
#include "ScreenBounds.h"

namespace {

using screen_bounds::Matrix;
using screen_bounds::PixelRect;
using screen_bounds::Viewport;
// gluPerspective's matrix, computed apart from the code under test.
using viewer_test::Perspective;

bool Inside(const PixelRect& outer, const PixelRect& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && inner.x1 <= outer.x1 &&
           inner.y1 <= outer.y1;
}

TEST(ScreenBounds, MatricesAreOpenGLs) {
    // A turn of 90 degrees about Z takes X to Y; about X takes Y to Z.
    const Matrix z = screen_bounds::Rotation(90, 0, 0, 1);
    EXPECT_NEAR(z[1], 1, 1e-12);  // first column: the image of X
    EXPECT_NEAR(z[0], 0, 1e-12);
    const Matrix x = screen_bounds::Rotation(90, 1, 0, 0);
    EXPECT_NEAR(x[6], 1, 1e-12);  // second column: the image of Y
    // Translation then rotation, in the order of glTranslate then glRotate.
    const Matrix m = screen_bounds::Multiply(screen_bounds::Translation(1, 2, 3), z);
    EXPECT_NEAR(m[12], 1, 1e-12);
    EXPECT_NEAR(m[4], -1, 1e-12);  // Y goes to -X
    // gluLookAt from (0, 0, 5) at the origin: the origin lands 5 in front of the eye.
    const double eye[3] = {0, 0, 5}, centre[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    const Matrix look = screen_bounds::LookAt(eye, centre, up);
    EXPECT_NEAR(look[14], -5, 1e-12);
    EXPECT_NEAR(look[0], 1, 1e-12);
}

TEST(ScreenBounds, APointsRectangleHoldsItsProjectionsWithAMargin) {
    const Viewport viewport{0, 0, 800, 600};
    const Matrix projection = Perspective(45, 800.0 / 600, 0.5, 150);
    const double eye[3] = {0, 0, 10}, centre[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    const Matrix view = screen_bounds::LookAt(eye, centre, up);
    // The origin lands at the window's centre; a point beside it to the right and above.
    const std::vector<ModelVec3> centreOnly = {{0, 0, 0}};
    const PixelRect c = screen_bounds::ScreenRect(centreOnly, view, projection, viewport);
    EXPECT_LE(c.x0, 400);
    EXPECT_GE(c.x1, 401);
    EXPECT_LE(c.y0, 300);
    EXPECT_GE(c.y1, 301);
    EXPECT_LE(c.Area(), 10 * 10) << "the margin stays a few pixels";
    const std::vector<ModelVec3> two = {{0, 0, 0}, {1, 1, 0}};
    const PixelRect r = screen_bounds::ScreenRect(two, view, projection, viewport);
    EXPECT_TRUE(Inside(r, c));
    EXPECT_GT(r.x1, 400 + 50);
    EXPECT_GT(r.y1, 300 + 50);
}

TEST(ScreenBounds, WhatReachesTheEyesPlaneMayBeAnywhereAndWhatLiesOutsideNowhere) {
    const Viewport viewport{0, 0, 800, 600};
    const PixelRect whole{0, 0, 800, 600};
    const Matrix projection = Perspective(45, 800.0 / 600, 0.5, 150);
    const double eye[3] = {0, 0, 10}, centre[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    const Matrix view = screen_bounds::LookAt(eye, centre, up);
    const std::vector<ModelVec3> throughTheEye = {{0, 0, 0}, {0, 0, 12}};
    EXPECT_EQ(screen_bounds::ScreenRect(throughTheEye, view, projection, viewport), whole);
    const std::vector<ModelVec3> notANumber = {{0, 0, 0}, {NAN, 0, 0}};
    EXPECT_EQ(screen_bounds::ScreenRect(notANumber, view, projection, viewport), whole);
    const std::vector<ModelVec3> farRight = {{100, 0, 0}, {101, 0, 0}};
    EXPECT_TRUE(screen_bounds::ScreenRect(farRight, view, projection, viewport).Empty());
    EXPECT_TRUE(screen_bounds::ScreenRect({}, view, projection, viewport).Empty());
    // Cut to the viewport.
    const std::vector<ModelVec3> wide = {{-50, 0, 0}, {50, 0, 0}};
    const PixelRect cut = screen_bounds::ScreenRect(wide, view, projection, viewport);
    EXPECT_EQ(cut.x0, 0);
    EXPECT_EQ(cut.x1, 800);
}

TEST(ScreenBounds, MergedRectanglesCoverTheirInputsAndStayApart) {
    const std::vector<PixelRect> rects = {{10, 10, 50, 50},
                                          {40, 40, 90, 90},      // overlap
                                          {95, 10, 120, 30},     // near
                                          {300, 300, 310, 310},  // apart
                                          {0, 0, 0, 0}};         // empty
    const std::vector<PixelRect> merged = screen_bounds::MergeRects(rects);
    ASSERT_EQ(merged.size(), 2u);
    for (const PixelRect& in : rects) {
        if (in.Empty()) continue;
        bool covered = false;
        for (const PixelRect& out : merged) covered = covered || Inside(out, in);
        EXPECT_TRUE(covered) << in.x0 << "," << in.y0;
    }
    EXPECT_FALSE(merged[0].Intersects(merged[1]));
    EXPECT_TRUE(screen_bounds::MergeRects({}).empty());
}

// The panel's changed lines are small rectangles apart: one copy of their box costs the X
// server less than a copy each. Two fingers far apart are copied apart, their box would be
// most of the window.
TEST(ScreenBounds, CopiesAreOneBoxWhenTheCopiesSavedOutweighTheAddedPixels) {
    struct Case {
        const char* what;
        std::vector<PixelRect> drawn;
        std::vector<PixelRect> copies;
    };
    static_assert((screen_bounds::kPixelsPerCopy + 256) % 16 == 0, "a whole number of rows");
    const int y = static_cast<int>((screen_bounds::kPixelsPerCopy + 256) / 16);
    const std::vector<Case> cases = {
        {"nothing drawn", {}, {}},
        {"one rectangle", {{5, 5, 20, 20}}, {{5, 5, 20, 20}}},
        {"overlapping, merged first", {{0, 0, 50, 50}, {40, 40, 90, 90}}, {{0, 0, 90, 90}}},
        {"five panel lines",
         {{100, 10, 140, 22}, {100, 50, 130, 62}, {100, 90, 140, 102}, {100, 130, 140, 142},
          {100, 170, 140, 182}},
         {{100, 10, 140, 182}}},
        {"two fingers apart", {{0, 0, 100, 100}, {600, 400, 700, 500}},
         {{0, 0, 100, 100}, {600, 400, 700, 500}}},
        // Two 16 x 16 squares, one above the other, y apart: their box adds 16 y - 256 pixels.
        {"box adds as many pixels as one copy is worth", {{0, 0, 16, 16}, {0, y, 16, y + 16}},
         {{0, 0, 16, y + 16}}},
        {"one row more", {{0, 0, 16, 16}, {0, y + 1, 16, y + 17}},
         {{0, 0, 16, 16}, {0, y + 1, 16, y + 17}}},
    };
    for (const Case& c : cases) EXPECT_EQ(screen_bounds::CopiesFor(c.drawn), c.copies) << c.what;
}

}  // namespace
