#include "LayerOcclusion.h"

#include <algorithm>
#include <cmath>

namespace layer_occlusion {

void DepthTiles::Build(const std::vector<float>& depth, const screen_bounds::Viewport& viewport,
                       int depthBits) {
    tiles_.clear();
    squares_.clear();
    blocks_.clear();
    nearest_ = 1.0f;
    viewport_ = viewport;
    const long pixels = static_cast<long>(viewport.width) * viewport.height;
    if (viewport.width <= 0 || viewport.height <= 0 || static_cast<long>(depth.size()) != pixels) {
        return;
    }
    columns_ = (viewport.width + kTile - 1) / kTile;
    rows_ = (viewport.height + kTile - 1) / kTile;
    tiles_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0.0f);
    const auto width = static_cast<std::size_t>(viewport.width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(viewport.height); ++y) {
        const float* row = &depth[y * width];
        float* tileRow = &tiles_[y / kTile * static_cast<std::size_t>(columns_)];
        for (std::size_t x = 0; x < width; ++x) {
            // A value that is not a number, or beyond the far plane's, hides nothing.
            const float d = std::isnan(row[x]) ? 1.0f : std::min(row[x], 1.0f);
            float& tile = tileRow[x / kTile];
            tile = std::max(tile, d);
        }
    }
    nearest_ = *std::min_element(tiles_.begin(), tiles_.end());
    // Each square the deepest of a tile and its neighbours up and right; each block of a
    // square and the squares two tiles up and right.
    const auto deepestFrom = [this](const std::vector<float>& from, int step) {
        std::vector<float> to = from;
        for (int row = 0; row < rows_; ++row) {
            for (int column = 0; column < columns_; ++column) {
                float& v = to[static_cast<std::size_t>(row * columns_ + column)];
                for (int up = 0; up <= step && row + up < rows_; up += step)
                    for (int right = 0; right <= step && column + right < columns_; right += step)
                        v = std::max(
                            v,
                            from[static_cast<std::size_t>((row + up) * columns_ + column + right)]);
            }
        }
        return to;
    };
    squares_ = deepestFrom(tiles_, 1);
    blocks_ = deepestFrom(squares_, 2);
    // Four steps of the buffer's precision, and never less than many times what single
    // precision keeps of a value near 1.
    const int bits = std::max(8, std::min(depthBits, 24));
    margin_ = static_cast<float>(std::max(1e-5, 4.0 / static_cast<double>((1L << bits) - 1)));
}

namespace {

// A vertex's window position, its depth lessened by the margin, and the tiles of the pixels
// within one of it: a fragment lies at a pixel's centre inside the triangle, so within half
// a pixel of the vertices' box, and the rasteriser's positions are within a small part of a
// pixel of these. A vertex outside the space between the near and far planes gets a depth
// that nothing hides.
struct WindowPoint {
    float x, y, z;
    int column0, column1, row0, row1;
};

// Whether the triangle is surely a back face, its corners clockwise in the window: its
// signed area is negative by more than the rasteriser's snapping of the corners (to a small
// part of a pixel) and this computation's rounding can change it.
bool SurelyBackFacing(const WindowPoint& a, const WindowPoint& b, const WindowPoint& c) {
    const float e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - a.x, e2y = c.y - a.y;
    const float twiceArea = e1x * e2y - e2x * e1y;
    const float reach = std::fabs(e1x) + std::fabs(e1y) + std::fabs(e2x) + std::fabs(e2y);
    return twiceArea < -(0.05f * reach + 0.05f);
}

// The tile that offset v (pixels from the tiles' corner, above -kTile) falls in, cut to
// [0, count): adding a tile first makes the truncation a floor.
int TileOf(float v, int count) {
    const int tile = static_cast<int>((v + DepthTiles::kTile) / DepthTiles::kTile) - 1;
    return std::max(0, std::min(count - 1, tile));
}

}  // namespace

void VisibleTriangles(const std::vector<ModelVec3>& vertices, const std::vector<int>& cornerVertex,
                      const screen_bounds::Matrix& modelview,
                      const screen_bounds::Matrix& projection,
                      const screen_bounds::Viewport& viewport, const DepthTiles& layer,
                      bool backFacesCulled, std::vector<std::uint32_t>& visible) {
    const std::size_t corners = cornerVertex.size() - cornerVertex.size() % 3;
    visible.resize(corners);
    std::uint32_t* out = visible.data();
    const screen_bounds::Matrix product = screen_bounds::Multiply(projection, modelview);
    float m[16];
    for (std::size_t i = 0; i < 16; ++i) m[i] = static_cast<float>(product[i]);
    const float margin = layer.Margin();
    const screen_bounds::Viewport& tiled = layer.viewport();
    const int columns = layer.columns(), rows = layer.rows();
    // Offsets from the tiles' corner are kept a few pixels beyond the tiles, where the tiles
    // a box reaches are cut to them.
    const float xLimit = static_cast<float>(columns * DepthTiles::kTile + 2);
    const float yLimit = static_cast<float>(rows * DepthTiles::kTile + 2);
    const float xOffset = static_cast<float>(viewport.x - tiled.x);
    const float yOffset = static_cast<float>(viewport.y - tiled.y);
    const auto width = static_cast<float>(viewport.width);
    const auto height = static_cast<float>(viewport.height);
    static thread_local std::vector<WindowPoint> points;
    points.resize(layer.Empty() && !backFacesCulled ? 0 : vertices.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float x = vertices[i].x, y = vertices[i].y, z = vertices[i].z;
        const float cx = m[0] * x + m[4] * y + m[8] * z + m[12];
        const float cy = m[1] * x + m[5] * y + m[9] * z + m[13];
        const float cz = m[2] * x + m[6] * y + m[10] * z + m[14];
        const float cw = m[3] * x + m[7] * y + m[11] * z + m[15];
        WindowPoint& p = points[i];
        if (cw > 1e-6f && cz >= -cw && cz <= cw && std::isfinite(cx) && std::isfinite(cy)) {
            // The window position itself, for the facing; cut, for the tiles.
            p.x = xOffset + (cx / cw + 1) * 0.5f * width;
            p.y = yOffset + (cy / cw + 1) * 0.5f * height;
            const float wx = std::min(xLimit, std::max(-2.0f, p.x));
            const float wy = std::min(yLimit, std::max(-2.0f, p.y));
            p.z = (cz / cw + 1) * 0.5f - margin;
            p.column0 = TileOf(wx - 1, columns), p.column1 = TileOf(wx + 1, columns);
            p.row0 = TileOf(wy - 1, rows), p.row1 = TileOf(wy + 1, rows);
        } else {
            p = {0, 0, -HUGE_VALF, 0, 0, 0, 0};
        }
    }
    const float nearest = layer.Nearest();
    std::size_t kept = 0;
    for (std::size_t c = 0; c < corners; c += 3) {
        const auto v0 = static_cast<std::size_t>(cornerVertex[c]);
        const auto v1 = static_cast<std::size_t>(cornerVertex[c + 1]);
        const auto v2 = static_cast<std::size_t>(cornerVertex[c + 2]);
        // A corner that names no vertex would read past the object's arrays.
        if (v0 >= vertices.size() || v1 >= vertices.size() || v2 >= vertices.size()) continue;
        bool keep = points.empty();  // nothing known: nothing is left out
        if (!keep) {
            const WindowPoint& a = points[v0];
            const WindowPoint& b = points[v1];
            const WindowPoint& d = points[v2];
            const float zMin = std::min(a.z, std::min(b.z, d.z));
            // A corner out of the space between the planes has no window position to judge by.
            if (backFacesCulled && zMin != -HUGE_VALF && SurelyBackFacing(a, b, d)) continue;
            keep = zMin <= nearest;
            if (!keep) {
                const int c0 = std::min(a.column0, std::min(b.column0, d.column0));
                const int c1 = std::max(a.column1, std::max(b.column1, d.column1));
                const int r0 = std::min(a.row0, std::min(b.row0, d.row0));
                const int r1 = std::max(a.row1, std::max(b.row1, d.row1));
                if (c1 - c0 <= 1 && r1 - r0 <= 1) {
                    keep = zMin <= layer.Square(c0, r0);
                } else if (c1 - c0 <= 3 && r1 - r0 <= 3 && zMin > layer.Block(c0, r0)) {
                    keep = false;  // hidden behind the whole block around its box
                } else {
                    for (int r = r0; r <= r1 && !keep; ++r)
                        for (int t = c0; t <= c1; ++t) keep |= zMin <= layer.Tile(t, r);
                }
            }
        }
        if (keep) {
            out[kept] = static_cast<std::uint32_t>(v0);
            out[kept + 1] = static_cast<std::uint32_t>(v1);
            out[kept + 2] = static_cast<std::uint32_t>(v2);
            kept += 3;
        }
    }
    visible.resize(kept);
}

}  // namespace layer_occlusion
