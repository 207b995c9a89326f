#include "SkinTexture.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace assets {
namespace {

// Integer hash to [0, 1): deterministic on every platform, unlike rand().
double Hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / 16777216.0;
}

// Value noise on a grid of `cells` per side, wrapping so the texture tiles.
double Noise(double x, double y, int cells, uint32_t seed) {
    const double fx = x * cells, fy = y * cells;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const double tx = fx - ix, ty = fy - iy;
    auto corner = [&](int cx, int cy) {
        return Hash(((cx % cells) + cells) % cells, ((cy % cells) + cells) % cells, seed);
    };
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const double a = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * sx;
    const double b = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * sx;
    return a + (b - a) * sy;
}

uint8_t ToByte(double v) {
    const double c = std::round(v);
    return static_cast<uint8_t>(c < 0 ? 0 : (c > 255 ? 255 : c));
}

constexpr double kBase[3] = {226, 178, 152};

double Smooth(double e0, double e1, double x) {
    double t = (x - e0) / (e1 - e0);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return t * t * (3 - 2 * t);
}

// How much of the texel at (u, v) the nail covers, 0 to 1, with an edge soft
// over about one texel. The nail's root is rounded, its sides straight.
double NailCover(double u, double v, double texel) {
    const double q =
        ((v - kTipBand[0]) / (kTipBand[1] - kTipBand[0]) - kNailStart) / (kNailEnd - kNailStart);
    if (q < -0.1 || q > 1.0) return 0;
    const double root = 0.3;  // the rounded part, as a fraction of the length
    double halfWidth = kNailHalfWidth;
    if (q < root) {
        const double r = (root - q) / root;
        halfWidth *= r < 1 ? std::sqrt(1 - r * r) : 0;
    }
    const double side = Smooth(halfWidth + texel, halfWidth - texel, u);
    const double end = Smooth(1.0, 1.0 - 0.02, q);
    return side * end;
}

}  // namespace

Rgb SkinBaseTone() {
    return {ToByte(kBase[0]), ToByte(kBase[1]), ToByte(kBase[2])};
}

RgbImage MakeSkinTexture(int size) {
    if (size < 16 || (size & (size - 1)) != 0)
        throw std::invalid_argument("texture size must be a power of two");
    RgbImage image;
    image.width = image.height = size;
    image.rgb.resize(static_cast<size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double u = static_cast<double>(x) / size, v = static_cast<double>(y) / size;
            // Broad blotches of tone, then a redder flush, then pores.
            const double blotch = 0.55 * Noise(u, v, 4, 1) + 0.30 * Noise(u, v, 8, 2) +
                                  0.15 * Noise(u, v, 16, 3) - 0.5;
            const double flush = Noise(u, v, 6, 4) - 0.5;
            const double pores = Noise(u, v, 64, 5) - 0.5;
            // Faint creases across the length of the fingers (along v).
            const double wave =
                std::sin(2 * 3.14159265358979 * (v * 12 + 0.15 * Noise(u, v, 8, 6)));
            const double crease = std::pow(std::fabs(wave), 24.0);
            const double light = 1.0 + 0.07 * blotch + 0.035 * pores - 0.012 * crease;
            const double red = 1.0 + 0.05 * flush;
            double colour[3] = {kBase[0] * light * red, kBase[1] * light,
                                kBase[2] * light * (2.0 - red)};
            const double t = 1.0 - (y + 0.5) / size;  // texture v of this row
            const double nail = NailCover((x + 0.5) / size, t, 1.0 / size);
            if (nail > 0) {
                const double q = ((t - kTipBand[0]) / (kTipBand[1] - kTipBand[0]) - kNailStart) /
                                 (kNailEnd - kNailStart);
                // Pink nail bed, a pale half-moon at its root, a whiter free edge.
                const double moon = 1.0 - Smooth(0.08, 0.22, q);
                const double edge = 0.35 * Smooth(0.9, 1.0, q);
                const double sheen = 0.02 * (pores + blotch);
                const double pale[3] = {246, 226, 220}, bed[3] = {236, 178, 168},
                             tip[3] = {250, 240, 232};
                for (int c = 0; c < 3; ++c) {
                    double n = bed[c] + (pale[c] - bed[c]) * moon;
                    n = n + (tip[c] - n) * edge;
                    n *= 1.0 + sheen;
                    colour[c] += (n - colour[c]) * nail;
                }
            }
            const size_t at = (static_cast<size_t>(y) * size + x) * 3;
            for (int c = 0; c < 3; ++c) image.rgb[at + c] = ToByte(colour[c]);
        }
    }
    return image;
}

}  // namespace assets
