// Triangle meshes of the hand in the viewer's model axes (fingers toward -Z,
// back of the hand toward +Y), and the closed lofted surfaces they are made of.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Vec3.h"

namespace assets {

struct Mesh {
    std::string name;
    std::string material;
    std::vector<Vec3> positions;
    std::vector<std::array<double, 2>> uvs;      // one per position, within [0, 1]
    std::vector<std::array<uint16_t, 3>> faces;  // counter-clockwise seen from outside
};

// Orthonormal frame of a lofted surface: `axis` runs from the first ring to the
// last, and (side, up, axis) is right-handed.
struct Frame {
    Vec3 origin;
    Vec3 side;
    Vec3 up;
    Vec3 axis;
};

// A frame along axis whose up vector is as close to upHint as possible.
Frame FrameAlong(Vec3 origin, Vec3 axis, Vec3 upHint);

// One cross-section of a lofted surface: its centre along and across the axis,
// half-width (side) and half-height (up), and the superellipse exponent of its
// outline (2: ellipse, larger: squarer). A ring of zero size is a pole.
struct Ring {
    double along = 0;
    double acrossSide = 0;
    double acrossUp = 0;
    double halfWidth = 0;
    double halfHeight = 0;
    double exponent = 2;
};

// Appends to mesh a closed surface through the rings, `around` vertices per ring,
// the first and last rings being poles. `shape` may move each vertex afterwards
// (in model axes), given its ring index and angle; it must keep the surface
// free of folds. Texture coordinates: u follows the angle from the top, mirrored
// so the surface has no seam (0 on top, 1 underneath, kept a texel inside the
// image so the wrapping never blends the two); v follows the rings' arc length
// from vBand[0] at the first pole to vBand[1] at the last.
using VertexShaper = std::function<Vec3(Vec3 position, int ring, double angle)>;
void AddLoft(Mesh& mesh, const Frame& frame, const std::vector<Ring>& rings, int around,
             std::array<double, 2> vBand, const VertexShaper& shape = nullptr);

// Rings of a tapered capsule from along = -r0 to along = length + r1*tipStretch:
// half-spheres centred at 0 (radius r0) and at length (radius r1, stretched
// along the axis by tipStretch), flattened to heightRatio, the middle narrowed
// by `waist` (fraction of the radius).
std::vector<Ring> CapsuleRings(double length, double r0, double r1, double heightRatio,
                               double waist, double tipStretch, int capRings, int bodyRings);

}  // namespace assets
