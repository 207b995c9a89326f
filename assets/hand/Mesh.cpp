/*
 * Builds closed, textured triangle surfaces from lists of cross-sections. FrameAlong supplies the
 * axes that place a surface in the model, CapsuleRings computes the cross-sections of a rounded,
 * tapered limb, and AddLoft joins such rings into vertices, texture coordinates and faces. The
 * functions keep no state: AddLoft appends to the caller's mesh and offsets its indices by the
 * vertices already there, so one mesh can hold several surfaces.
 */
#include "Mesh.h"

#include <cmath>
#include <stdexcept>

namespace assets {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kUMargin = 1.0 / 256;

// Signed power used by superellipse outlines.
double SignedPow(double v, double p) {
    const double magnitude = std::pow(std::fabs(v), p);
    return v < 0 ? -magnitude : magnitude;
}

// The exact comparison works because CapsuleRings passes a literal 0 for its poles; a cosine of a
// rounded pi / 2 would leave a tiny non-zero size.
bool IsPole(const Ring& ring) {
    return ring.halfWidth == 0 && ring.halfHeight == 0;
}

}  // namespace

Frame FrameAlong(Vec3 origin, Vec3 axis, Vec3 upHint) {
    Frame f;
    f.origin = origin;
    f.axis = Normalised(axis);
    // Removes the part of the hint that lies along the axis. The hint must not be parallel to the
    // axis, or nothing is left to give a direction.
    f.up = Normalised(upHint - f.axis * Dot(upHint, f.axis));
    // The order of the product sets the handedness: up +Y with axis -Z gives side -X.
    f.side = Cross(f.up, f.axis);
    return f;
}

void AddLoft(Mesh& mesh, const Frame& frame, const std::vector<Ring>& rings, int around,
             std::array<double, 2> vBand, const VertexShaper& shape) {
    const int ringCount = static_cast<int>(rings.size());
    if (ringCount < 3 || around < 3 || !IsPole(rings.front()) || !IsPole(rings.back()))
        throw std::invalid_argument("a loft needs two poles and a ring between them");
    for (int i = 1; i + 1 < ringCount; ++i)
        if (IsPole(rings[i])) throw std::invalid_argument("inner rings must have a size");

    // v runs along the arc length of the profile so the texture is not stretched.
    std::vector<double> arc(ringCount, 0.0);
    for (int i = 1; i < ringCount; ++i) {
        const double da = rings[i].along - rings[i - 1].along;
        const double dr = rings[i].halfWidth - rings[i - 1].halfWidth;
        arc[i] = arc[i - 1] + std::sqrt(da * da + dr * dr);
    }

    const size_t base = mesh.positions.size();
    auto place = [&](const Ring& ring, int i, double angle) {
        // angle 0 is the top (up side); it increases counter-clockwise about the axis.
        const double c = std::cos(angle), s = std::sin(angle);
        // Exponent 2 leaves sine and cosine unchanged; 2.4 gives a power of 0.833, which lifts
        // 0.707 at 45 degrees to about 0.749 and squares the outline.
        const double q = 2.0 / ring.exponent;
        Vec3 p = frame.origin + frame.axis * ring.along +
                 frame.up * (ring.acrossUp + ring.halfHeight * SignedPow(c, q)) -
                 frame.side * (ring.acrossSide + ring.halfWidth * SignedPow(s, q));
        if (shape) p = shape(p, i, angle);
        mesh.positions.push_back(p);
        // Folds the angle so both flanks share u: with 16 vertices, j = 4 and j = 12 both give
        // 0.5.
        const double u = std::fabs(std::remainder(angle, 2 * kPi)) / kPi;
        mesh.uvs.push_back({kUMargin + (1 - 2 * kUMargin) * u,
                            vBand[0] + (vBand[1] - vBand[0]) * arc[i] / arc.back()});
    };

    place(rings.front(), 0, 0.0);
    for (int i = 1; i + 1 < ringCount; ++i)
        for (int j = 0; j < around; ++j) place(rings[i], i, 2 * kPi * j / around);
    place(rings.back(), ringCount - 1, kPi);

    // Faces store 16-bit indices, so the limit covers the whole mesh, earlier surfaces included.
    if (mesh.positions.size() > 0xFFFF) throw std::length_error("too many vertices");
    const uint16_t first = static_cast<uint16_t>(base);
    const uint16_t last = static_cast<uint16_t>(mesh.positions.size() - 1);
    auto at = [&](int ring, int j) {
        // The front pole sits at base, hence the + 1; the modulo joins a ring's last vertex back
        // to its first.
        return static_cast<uint16_t>(base + 1 + (ring - 1) * around + (j % around));
    };
    // With angle increasing from up toward -side, (p(j+1) - p(j)) x (next ring - p)
    // points outward, which makes these triangles counter-clockwise from outside.
    for (int j = 0; j < around; ++j) mesh.faces.push_back({first, at(1, j + 1), at(1, j)});
    // With just three rings this loop does not run, and the two pole fans share the middle ring.
    for (int i = 1; i + 2 < ringCount; ++i)
        for (int j = 0; j < around; ++j) {
            mesh.faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
            mesh.faces.push_back({at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
        }
    for (int j = 0; j < around; ++j)
        mesh.faces.push_back({at(ringCount - 2, j), at(ringCount - 2, j + 1), last});
}

std::vector<Ring> CapsuleRings(double length, double r0, double r1, double heightRatio,
                               double waist, double tipStretch, int capRings, int bodyRings) {
    std::vector<Ring> rings;
    auto add = [&](double along, double r) {
        Ring ring;
        ring.along = along;
        ring.halfWidth = r;
        ring.halfHeight = r * heightRatio;
        rings.push_back(ring);
    };
    add(-r0, 0);
    for (int k = 1; k <= capRings; ++k) {
        // The last step reaches a = 0, the full r0 ring at along = 0, so the body loop starts at 1
        // to avoid a duplicate.
        const double a = kPi / 2 * (1.0 - static_cast<double>(k) / capRings);  // pole to equator
        add(-r0 * std::sin(a), r0 * std::cos(a));
    }
    for (int k = 1; k < bodyRings; ++k) {
        const double t = static_cast<double>(k) / bodyRings;
        // The sine is zero at both ends, so the waist meets the caps without a step; a waist of
        // 0.06 narrows the middle to 0.94.
        const double r = (r0 + (r1 - r0) * t) * (1.0 - waist * std::sin(kPi * t));
        add(length * t, r);
    }
    for (int k = 0; k < capRings; ++k) {
        const double a = kPi / 2 * static_cast<double>(k) / capRings;  // equator to pole
        add(length + r1 * tipStretch * std::sin(a), r1 * std::cos(a));
    }
    add(length + r1 * tipStretch, 0);
    return rings;
}

}  // namespace assets
