// Renders the generated hand with the viewer's camera and joint transforms into
// an RGB image, so tests can read pixels and people can look at the pose.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace preview {

// Joint values of the 20 objects (degrees about X, Y, Z), as the viewer holds them.
using Pose = std::array<std::array<float, 3>, 20>;

Pose RestPose();
Pose FistPose();
// rest pose with one value changed
Pose PoseWith(int object, int axis, float degrees);

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // top row first
    std::array<uint8_t, 3> Pixel(int x, int y) const {
        const size_t at = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
};

// Needs a current OpenGL context of at least width x height (see OpenPreviewWindow).
// Loads hand.3ds and the textures its materials name from folder.
class HandRenderer {
public:
    explicit HandRenderer(const std::string& folder);
    // tilt: the scene's rotation about X (the viewer starts at 40 degrees).
    Picture Render(const Pose& pose, int width, int height, double tilt = 40);
    // Where a model point of object k lands in the last picture (pixels, top-left origin).
    std::array<double, 2> Project(int object, double x, double y, double z) const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// A GLUT window that gives the context; call once per process.
void OpenPreviewWindow(int width, int height);

bool WritePpm(const std::string& path, const Picture& picture);

}  // namespace preview
