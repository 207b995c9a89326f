/*
 * Repeats OpenGL's vertex transformation on the CPU to find which window pixels a set of points
 * can touch, then reduces lists of such rectangles to a few worth copying. The matrix builders
 * give column-major matrices that Multiply chains; ScreenRect feeds each point through a
 * Projector, which keeps running extremes and turns them into a clipped pixel rectangle.
 * MergeRects joins rectangles that are close, and CopiesFor weighs its result against one
 * enclosing box. Nothing is kept between calls.
 */
#include "ScreenBounds.h"

#include <algorithm>
#include <cmath>

namespace screen_bounds {
namespace {

// Pixels added around a projected box: the rasteriser's rounding of vertex positions
// computed in single precision, and lines of the wireframe view.
constexpr int kMargin = 3;
// Rectangles closer than this are merged: a second pass over the model costs more than
// the few pixels between them.
constexpr int kMergeGap = 16;

}  // namespace

Matrix Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Element (row, c) sits at c * 4 + row, so the product applies b to a point first and a second.
// The order of arguments therefore matters, as with successive OpenGL matrix calls.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = sum;
        }
    return r;
}

Matrix Translation(double x, double y, double z) {
    Matrix m = Identity();
    // Elements 12 to 14 are the top of the fourth column, which a point's implicit w of 1 adds to
    // its coordinates.
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

Matrix Rotation(double degrees, double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction and would divide by zero below; it means no rotation here.
    if (length == 0) return Identity();
    x /= length, y /= length, z /= length;
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
    // Listed column by column, so each group of four is the image of one axis. With 90 degrees
    // about z, c is 0 and s is 1: the first column becomes (0, 1, 0, 0), turning x into y.
    return {t * x * x + c,
            t * x * y + s * z,
            t * x * z - s * y,
            0,
            t * x * y - s * z,
            t * y * y + c,
            t * y * z + s * x,
            0,
            t * x * z + s * y,
            t * y * z - s * x,
            t * z * z + c,
            0,
            0,
            0,
            0,
            1};
}

Matrix LookAt(const double eye[3], const double centre[3], const double up[3]) {
    double f[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    // An eye on its centre, or below an up vector parallel to the view, leaves a direction
    // undefined. Both cases return the identity, without the translation to the eye.
    if (fl == 0) return Identity();
    for (double& v : f) v /= fl;
    double s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2],
                   f[0] * up[1] - f[1] * up[0]};
    const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    if (sl == 0) return Identity();
    for (double& v : s) v /= sl;
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2],
                         s[0] * f[1] - s[1] * f[0]};
    // The rows are side, up and reversed forward, because the camera looks along negative z. The
    // translation is on the right so that the eye reaches the origin before the axes are turned.
    const Matrix m = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
    return Multiply(m, Translation(-eye[0], -eye[1], -eye[2]));
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
    // An empty rectangle must not contribute its corners: a default one at 0, 0 would otherwise
    // stretch the result to the window's origin. CopiesFor relies on this to grow its box from
    // nothing.
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

namespace {

// Gathers the window positions of points given in model axes; false as soon as one of them
// lies at or behind the eye's plane, where its projection bounds nothing.
class Projector {
public:
    Projector(const Matrix& modelview, const Matrix& projection, const Viewport& viewport)
        : m_(Multiply(projection, modelview)), viewport_(viewport) {}

    bool Add(double x, double y, double z) {
        double clip[4];
        for (int row = 0; row < 4; ++row) {
            clip[row] = m_[row] * x + m_[4 + row] * y + m_[8 + row] * z + m_[12 + row];
        }
        // The negated comparison also rejects a NaN w, which a plain clip[3] <= 1e-6 would let
        // through.
        if (!(clip[3] > 1e-6) || !std::isfinite(clip[0]) || !std::isfinite(clip[1])) return false;
        // Maps -1..1 after the division by w to the viewport: with x 0 and width 800, a value of
        // 0.5 lands at 600.
        const double wx = viewport_.x + (clip[0] / clip[3] + 1) / 2 * viewport_.width;
        const double wy = viewport_.y + (clip[1] / clip[3] + 1) / 2 * viewport_.height;
        xMin_ = std::min(xMin_, wx), xMax_ = std::max(xMax_, wx);
        yMin_ = std::min(yMin_, wy), yMax_ = std::max(yMax_, wy);
        any_ = true;
        return true;
    }

    PixelRect Whole() const {
        return {viewport_.x, viewport_.y, viewport_.x + viewport_.width,
                viewport_.y + viewport_.height};
    }

    PixelRect Rect() const {
        // Without points there is nothing to cover, and the infinite starting extremes must not
        // reach the conversion to int.
        if (!any_) return {};
        const double limit = 1e7;  // far outside any window, still an int
        auto clamp = [limit](double v) { return std::max(-limit, std::min(limit, v)); };
        // Clamping comes before the casts, since converting a double outside int's range is
        // undefined. The extra 1 makes the upper edge exclusive: extremes 10.2 and 20.4 give 10 -
        // 3 = 7 and 21 + 3 + 1 = 25.
        PixelRect rect{static_cast<int>(std::floor(clamp(xMin_))) - kMargin,
                       static_cast<int>(std::floor(clamp(yMin_))) - kMargin,
                       static_cast<int>(std::ceil(clamp(xMax_))) + kMargin + 1,
                       static_cast<int>(std::ceil(clamp(yMax_))) + kMargin + 1};
        const PixelRect whole = Whole();
        rect.x0 = std::max(rect.x0, whole.x0), rect.y0 = std::max(rect.y0, whole.y0);
        rect.x1 = std::min(rect.x1, whole.x1), rect.y1 = std::min(rect.y1, whole.y1);
        if (rect.Empty()) return {};
        return rect;
    }

private:
    Matrix m_;
    Viewport viewport_;
    // The extremes start inverted so that the first point sets both ends.
    double xMin_ = HUGE_VAL, xMax_ = -HUGE_VAL, yMin_ = HUGE_VAL, yMax_ = -HUGE_VAL;
    bool any_ = false;
};

}  // namespace

PixelRect ScreenRect(const std::vector<ModelVec3>& points, const Matrix& modelview,
                     const Matrix& projection, const Viewport& viewport) {
    Projector projector(modelview, projection, viewport);
    for (const ModelVec3& p : points) {
        // One unusable point is enough to give up the bounds; the points already gathered are
        // dropped for the whole viewport.
        if (!projector.Add(p.x, p.y, p.z)) return projector.Whole();
    }
    return projector.Rect();
}

std::vector<PixelRect> MergeRects(std::vector<PixelRect> rects) {
    rects.erase(
        std::remove_if(rects.begin(), rects.end(), [](const PixelRect& r) { return r.Empty(); }),
        rects.end());
    // A union can reach rectangles already passed over, so the search restarts after each merge.
    // It ends because every merge removes one rectangle.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                // Only one side is grown, so the gap counts once: with x1 at 100 the grown edge is
                // 116, and a neighbour starting at 115 merges while one at 116 does not.
                const PixelRect grown{rects[i].x0 - kMergeGap, rects[i].y0 - kMergeGap,
                                      rects[i].x1 + kMergeGap, rects[i].y1 + kMergeGap};
                if (!grown.Intersects(rects[j])) continue;
                rects[i] = Union(rects[i], rects[j]);
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
                break;
            }
        }
    }
    return rects;
}

std::vector<PixelRect> CopiesFor(std::vector<PixelRect> drawn) {
    std::vector<PixelRect> copies = MergeRects(std::move(drawn));
    if (copies.size() < 2) return copies;
    PixelRect box;
    long area = 0;
    for (const PixelRect& r : copies) {
        box = Union(box, r);
        area += r.Area();
    }
    // One box replaces all the copies, saving one less than their number. Two 100 by 100 squares
    // with 100 pixels between them side by side have a 30000 pixel box and 20000 drawn; the extra
    // 10000 is under 16384, so the box wins.
    const long saved = static_cast<long>(copies.size()) - 1;
    if (box.Area() - area <= saved * kPixelsPerCopy) return {box};
    return copies;
}

}  // namespace screen_bounds
