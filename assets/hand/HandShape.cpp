#include "HandShape.h"

#include <algorithm>
#include <cmath>

#include "SkinTexture.h"

namespace assets {
namespace {

constexpr int kAround = 16;  // vertices per ring: smooth under flat-ish lighting
constexpr Vec3 kUp{0, 1, 0};

std::array<double, 2> PlainBand() {
    return {kPlainBand[0], kPlainBand[1]};
}
std::array<double, 2> TipBand() {
    return {kTipBand[0], kTipBand[1]};
}

// Pivots of the drawing code (model axes): a segment turns about its own pivot.
struct Finger {
    const char* name;
    Vec3 pivots[3];
    double radii[4];  // at the three pivots and at the tip
    double tipLength;
};

const Finger kThumb{"Pouce",
                    {{-0.9, -0.2, 3.0}, {-1.86, -0.35, 1.45}, {-2.09, -0.43, 0.27}},
                    {0.50, 0.36, 0.32, 0.27},
                    0.80};
const Finger kFingers[4] = {
    {"Index",
     {{-0.7, 0, 0}, {-0.9, 0, -1.46}, {-0.97, -0.3, -2.27}},
     {0.325, 0.305, 0.28, 0.24},
     0.66},
    {"Majeur", {{0, 0, 0}, {0, 0, -1.85}, {-0.1, -0.27, -2.86}}, {0.335, 0.315, 0.29, 0.25}, 0.72},
    {"Annulaire",
     {{0.65, 0, 0}, {0.86, 0, -1.65}, {0.78, -0.27, -2.65}},
     {0.315, 0.295, 0.27, 0.235},
     0.68},
    {"Auriculaire",
     {{1.22, 0, 0.45}, {1.5, 0, -0.77}, {1.48, -0.23, -1.58}},
     {0.275, 0.255, 0.235, 0.205},
     0.56},
};

// Direction of the last segment: it carries on from the middle segment, bent
// a little less toward the palm so the fingertip does not droop.
Vec3 TipDirection(const Finger& f) {
    Vec3 d = Normalised(f.pivots[2] - f.pivots[1]);
    d.y *= 0.5;
    return Normalised(d);
}

Mesh Segment(const Finger& f, int k) {
    Mesh mesh;
    mesh.name = std::string(f.name) + std::to_string(k + 1);
    mesh.material = kSkinMaterial;
    const Vec3 start = f.pivots[k];
    const bool tip = k == 2;
    const Vec3 axis = tip ? TipDirection(f) : f.pivots[k + 1] - start;
    const double length = tip ? f.tipLength : Length(axis);
    const double r0 = f.radii[k], r1 = f.radii[k + 1];
    // The fingertip is a flatter, longer pad; the joints are round.
    const double heightRatio = tip ? 0.78 : 0.86;
    const double stretch = tip ? 1.25 : 1.0;
    const Frame frame = FrameAlong(start, axis, kUp);
    AddLoft(mesh, frame, CapsuleRings(length, r0, r1, heightRatio, 0.06, stretch, 6, 6), kAround,
            tip ? TipBand() : PlainBand());
    return mesh;
}

// The thumb's first segment is the fleshy mound at the base of the thumb: wide,
// flattened, its lower half sunk into the palm.
Mesh ThumbBase() {
    Mesh mesh;
    mesh.name = std::string(kThumb.name) + "1";
    mesh.material = kSkinMaterial;
    const Vec3 start = kThumb.pivots[0];
    const Vec3 axis = kThumb.pivots[1] - start;
    const Frame frame = FrameAlong(start, axis, kUp);
    AddLoft(mesh, frame,
            CapsuleRings(Length(axis), kThumb.radii[0], kThumb.radii[1], 0.78, 0.0, 1.0, 6, 7),
            kAround, PlainBand());
    return mesh;
}

// The bump of the knuckle over the joint at the base of a finger, fixed to the
// palm: it stays put when the finger bends and fills the joint's top.
Mesh Knuckle(const Finger& f) {
    Mesh mesh;
    mesh.name = std::string(f.name) + "0";
    mesh.material = kKnuckleMaterial;
    const double r = f.radii[0];
    // The head of the metacarpal: round over the joint, running back into the
    // palm as a low ridge.
    const Vec3 towardWrist = Normalised(f.pivots[0] - f.pivots[1]);
    const Vec3 centre = f.pivots[0] + kUp * (0.08 * r / 0.3);
    const Frame frame = FrameAlong(centre, towardWrist, kUp);
    std::vector<Ring> rings = CapsuleRings(0.5, r * 0.97, r * 0.72, 0.78, 0.0, 1.0, 6, 4);
    AddLoft(mesh, frame, rings, kAround, PlainBand());
    return mesh;
}

// The palm: a rounded slab from the wrist (z = 4.5) to the knuckles, wider at the
// knuckles, its knuckle edge slanting back toward the little finger.
Mesh Palm() {
    Mesh mesh;
    mesh.name = "Paume";
    mesh.material = kSkinMaterial;
    const double wristZ = 4.55, frontZ = -0.14;
    const double length = wristZ - frontZ;
    // Along -Z from the wrist; side = -X with up = +Y, so acrossSide is negated.
    const Frame frame = FrameAlong({0, 0, wristZ}, {0, 0, -1}, kUp);

    struct Station {
        double t, centreX, centreY, halfWidth, halfHeight;
    };
    // t: 0 at the wrist end, 1 at the knuckle end.
    const Station stations[] = {
        {0.00, 0.20, -0.06, 0.92, 0.34}, {0.18, 0.20, -0.05, 1.00, 0.37},
        {0.40, 0.22, -0.04, 1.18, 0.41}, {0.65, 0.25, -0.02, 1.28, 0.41},
        {0.85, 0.26, 0.00, 1.30, 0.34},  {1.00, 0.26, -0.03, 1.27, 0.24},
    };
    auto at = [&](double t) {
        const Station* a = &stations[0];
        const Station* b = &stations[1];
        for (size_t i = 1; i < std::size(stations); ++i) {
            a = &stations[i - 1];
            b = &stations[i];
            if (t <= b->t) break;
        }
        const double s = Smoothstep(0, 1, (t - a->t) / (b->t - a->t));
        Station r;
        r.t = t;
        r.centreX = a->centreX + (b->centreX - a->centreX) * s;
        r.centreY = a->centreY + (b->centreY - a->centreY) * s;
        r.halfWidth = a->halfWidth + (b->halfWidth - a->halfWidth) * s;
        r.halfHeight = a->halfHeight + (b->halfHeight - a->halfHeight) * s;
        return r;
    };

    const double capBack = 0.30, capFront = 0.40;
    const int capRings = 6, bodyRings = 14;
    std::vector<Ring> rings;
    auto add = [&](double along, double t, double scale) {
        const Station s = at(t);
        Ring ring;
        ring.along = along;
        ring.acrossSide = -s.centreX;  // side points to -X
        ring.acrossUp = s.centreY;
        ring.halfWidth = s.halfWidth * std::pow(scale, 0.6);  // squarish ends
        ring.halfHeight = s.halfHeight * scale;
        ring.exponent = 2.4;
        rings.push_back(ring);
    };
    const double pi = 3.14159265358979323846;
    add(0, 0, 0);
    for (int k = 1; k <= capRings; ++k) {
        const double a = pi / 2 * (1.0 - static_cast<double>(k) / capRings);
        add(capBack * (1 - std::sin(a)), 0, std::cos(a));
    }
    for (int k = 1; k < bodyRings; ++k) {
        const double t = static_cast<double>(k) / bodyRings;
        add(capBack + (length - capBack - capFront) * t, t, 1.0);
    }
    for (int k = 0; k < capRings; ++k) {
        const double a = pi / 2 * static_cast<double>(k) / capRings;
        add(length - capFront + capFront * std::sin(a), 1, std::cos(a));
    }
    add(length, 1, 0);

    // The knuckle edge recedes toward the little finger, whose base sits 0.45
    // nearer the wrist; the shift fades in over the front half of the palm.
    const double frontStart = 0.5 * length;
    // The back of the hand is domed across, highest over the middle metacarpals.
    auto shape = [&](Vec3 p, int ring, double angle) {
        const Ring& r = rings[ring];
        if (r.halfWidth > 0 && std::cos(angle) > 0) {
            const double across = (p.x + r.acrossSide) / r.halfWidth;
            p.y += 0.07 * r.halfHeight / 0.4 * std::max(0.0, 1 - across * across);
        }
        const double along = wristZ - p.z;
        const double w = Smoothstep(frontStart, length, along);
        const double shift = 0.42 * Smoothstep(0.45, 1.35, p.x);
        p.z += shift * w;
        return p;
    };
    AddLoft(mesh, frame, rings, 20, PlainBand(), shape);
    return mesh;
}

}  // namespace

std::vector<Mesh> BuildHand() {
    std::vector<Mesh> hand;
    hand.push_back(Palm());
    hand.push_back(ThumbBase());
    hand.push_back(Segment(kThumb, 1));
    hand.push_back(Segment(kThumb, 2));
    for (const Finger& f : kFingers) {
        hand.push_back(Knuckle(f));
        for (int k = 0; k < 3; ++k) hand.push_back(Segment(f, k));
    }
    return hand;
}

}  // namespace assets
