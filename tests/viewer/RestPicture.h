// Reading the test hand's parts in a picture of the 3D window, by where the camera at rest
// puts the hand's points.
#pragma once

#include "Hand3dsWriter.h"
#include "SceneProjection.h"
#include "ViewerHarness.h"

namespace viewer_test {

inline Vec3 Midpoint(const Vec3& a, const Vec3& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

// True when the part shows within a few pixels of p.
inline bool ShowsNear(const Picture& picture, WindowPoint p, Part part, int radius = 3) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = p.x + dx, y = p.y + dy;
            if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
            if (ClassifyPixel(picture.At(x, y)) == part) return true;
        }
    return false;
}

// Where the camera at rest puts a model point in a picture of that size.
inline WindowPoint ProjectRest(const Picture& picture, const Vec3& p) {
    return Project(RestScene(picture.width, picture.height), p.x, p.y, p.z, picture.width,
                   picture.height);
}

}  // namespace viewer_test
