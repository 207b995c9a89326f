// Which triangles of an object can show over the still layer. The layer is drawn first and
// the depth test passes only what is nearer (GL_LESS): a triangle whose every point lies
// deeper than the layer's pixels under it gives only fragments that fail, whatever is drawn
// after the layer, since depth only ever comes nearer. Such triangles are left out of the
// drawing: the pixels stay the same, and the software renderer does not rasterise them.
// Fingers curled behind the palm are most of what a frame draws otherwise. So are the back
// faces that OpenGL would cull, where their facing is sure. Pure logic, no OpenGL.
#pragma once

#include <cstdint>
#include <vector>

#include "HandModel.h"
#include "ScreenBounds.h"

namespace layer_occlusion {

// The deepest value of the layer's depth buffer over tiles of kTile × kTile pixels.
class DepthTiles {
public:
    static constexpr int kTile = 4;

    // depth: the layer's depth over the viewport, rows bottom first, values in [0, 1].
    // depthBits: the buffer's precision, which sets the margin of the comparisons. A depth
    // of the wrong size leaves the tiles empty: nothing is then known to hide.
    void Build(const std::vector<float>& depth, const screen_bounds::Viewport& viewport,
               int depthBits);
    bool Empty() const { return tiles_.empty(); }

    // How much nearer than computed a point may be once the rasteriser has computed it in
    // single precision and stored it at the buffer's precision.
    float Margin() const { return margin_; }
    // The nearest of the tiles' values: a point nearer than this lies in front everywhere.
    float Nearest() const { return nearest_; }

    const screen_bounds::Viewport& viewport() const { return viewport_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // The tiles from the viewport's lower left corner, rows bottom first.
    float Tile(int column, int row) const {
        return tiles_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                      static_cast<std::size_t>(column)];
    }
    // The deepest of the 2 × 2 tiles from this one up and right (those past the last
    // column or row left out): one look for a box within two tiles each way.
    float Square(int column, int row) const {
        return squares_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                        static_cast<std::size_t>(column)];
    }

    // And of the 4 × 4 tiles from this one.
    float Block(int column, int row) const {
        return blocks_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                       static_cast<std::size_t>(column)];
    }

private:
    screen_bounds::Viewport viewport_;
    int columns_ = 0, rows_ = 0;
    std::vector<float> tiles_, squares_, blocks_;
    float margin_ = 1e-4f;
    float nearest_ = 1.0f;
};

// The triangles of an object that can show over the layer, as the vertex indices of their
// corners, three per triangle, in drawing order. cornerVertex is the object's corner
// stream, three corners a triangle (a last incomplete triangle is not drawn). A triangle is
// left out when every point of it lies deeper than the layer everywhere a pixel of it can
// be. One that reaches the eye's plane or lies beyond the near or far plane is kept, since
// the clipping makes new points there. One that names a vertex that does not exist is
// never drawn. With backFacesCulled (OpenGL culls the back faces, the front ones being
// counter-clockwise), the triangles surely clockwise in the window are left out as well.
void VisibleTriangles(const std::vector<ModelVec3>& vertices, const std::vector<int>& cornerVertex,
                      const screen_bounds::Matrix& modelview,
                      const screen_bounds::Matrix& projection,
                      const screen_bounds::Viewport& viewport, const DepthTiles& layer,
                      bool backFacesCulled, std::vector<std::uint32_t>& visible);

}  // namespace layer_occlusion
