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
            const size_t at = (static_cast<size_t>(y) * size + x) * 3;
            image.rgb[at + 0] = ToByte(kBase[0] * light * red);
            image.rgb[at + 1] = ToByte(kBase[1] * light);
            image.rgb[at + 2] = ToByte(kBase[2] * light * (2.0 - red));
        }
    }
    return image;
}

}  // namespace assets
