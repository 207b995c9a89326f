// Where a model point lands in the 3D window, computed apart from OpenGL: the camera of
// the viewer at rest (perspective 45 degrees, eye (-3, 1, 8) towards the origin, the
// scene tilted 40 degrees about X and moved by (1, 1, 0)).
#pragma once

#include <array>
#include <cmath>

namespace viewer_test {

using Mat4 = std::array<double, 16>;  // column-major, as OpenGL holds matrices

inline Mat4 Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) r[c * 4 + row] += a[k * 4 + row] * b[c * 4 + k];
    return r;
}

inline Mat4 Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

inline Mat4 Translation(double x, double y, double z) {
    Mat4 m = Identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

inline Mat4 RotationX(double degrees) {
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

inline Mat4 RotationY(double degrees) {
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

inline Mat4 Perspective(double fovy, double aspect, double near, double far) {
    const double f = 1 / std::tan(fovy * M_PI / 360);
    return {f / aspect,
            0,
            0,
            0,
            0,
            f,
            0,
            0,
            0,
            0,
            (far + near) / (near - far),
            -1,
            0,
            0,
            2 * far * near / (near - far),
            0};
}

inline Mat4 LookAtOrigin(double ex, double ey, double ez) {
    // Forward f towards the origin, side s = f x up, up u = s x f.
    double f[3] = {-ex, -ey, -ez};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& v : f) v /= fl;
    double s[3] = {-f[2], 0, f[0]};  // f x (0, 1, 0)
    const double sl = std::sqrt(s[0] * s[0] + s[2] * s[2]);
    for (double& v : s) v /= sl;
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2],
                         s[0] * f[1] - s[1] * f[0]};
    Mat4 m = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
    return Multiply(m, Translation(-ex, -ey, -ez));
}

// The matrix from model to clip coordinates at rest, for a window of width x height.
inline Mat4 RestScene(int width, int height) {
    Mat4 m = Perspective(45, static_cast<double>(width) / height, 0.5, 150);
    m = Multiply(m, LookAtOrigin(-3, 1, 8));
    m = Multiply(m, RotationX(40));
    return Multiply(m, Translation(1, 1, 0));
}

struct WindowPoint {
    int x, y;  // pixels from the bottom left
};

inline WindowPoint Project(const Mat4& m, double x, double y, double z, int width, int height) {
    double clip[4];
    for (int row = 0; row < 4; ++row) {
        clip[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    }
    return {static_cast<int>(std::lround((clip[0] / clip[3] + 1) / 2 * width)),
            static_cast<int>(std::lround((clip[1] / clip[3] + 1) / 2 * height))};
}

}  // namespace viewer_test
