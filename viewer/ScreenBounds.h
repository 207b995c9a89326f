// Where on the screen each object of the posed hand can draw: the transformations of the
// drawing repeated on the CPU, so that a new pose redraws only the parts of the picture that
// the objects which moved covered before or cover now. Pure logic, no OpenGL.
#pragma once

#include <array>
#include <vector>

#include "HandModel.h"

namespace screen_bounds {

using Matrix = std::array<double, 16>;  // column-major, as OpenGL holds matrices

Matrix Identity();
Matrix Multiply(const Matrix& a, const Matrix& b);
Matrix Translation(double x, double y, double z);
// A rotation by degrees about the axis (x, y, z), as glRotate makes it.
Matrix Rotation(double degrees, double x, double y, double z);
// The camera of gluLookAt from eye towards centre, with up.
Matrix LookAt(const double eye[3], const double centre[3], const double up[3]);

// A rectangle of window pixels: x0 <= x < x1, y0 <= y < y1 (from the bottom left).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    long Area() const { return Empty() ? 0 : static_cast<long>(x1 - x0) * (y1 - y0); }
    bool Intersects(const PixelRect& o) const {
        return !Empty() && !o.Empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    bool operator==(const PixelRect& o) const {
        return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
    }
};

PixelRect Union(const PixelRect& a, const PixelRect& b);

struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
};

// The pixels that an object's triangles can reach once its points (its vertices) are
// transformed by modelview and projection and mapped to the viewport: the rectangle of the
// projected points, widened by a margin for the rasteriser's rounding and wide lines, cut
// to the viewport. When a point reaches the eye's plane the projection bounds nothing: the
// whole viewport.
PixelRect ScreenRect(const std::vector<ModelVec3>& points, const Matrix& modelview,
                     const Matrix& projection, const Viewport& viewport);

// Rectangles that overlap (or nearly touch) become their union, until none do: every pixel
// of the input stays covered and the rectangles that come out are apart.
std::vector<PixelRect> MergeRects(std::vector<PixelRect> rects);

// What to copy to the screen for the rectangles drawn: MergeRects's, or their box alone when
// it adds fewer than kPixelsPerCopy pixels for each copy it saves. Each copy waits for the X
// server to take it (about 10 us on two cores), where a pixel more costs it a nanosecond.
constexpr long kPixelsPerCopy = 16384;
std::vector<PixelRect> CopiesFor(std::vector<PixelRect> drawn);

}  // namespace screen_bounds
