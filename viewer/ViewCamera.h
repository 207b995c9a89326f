// Camera of the 3D window: where the eye stands and how far the scene is tilted.
#pragma once

struct ViewCamera {
    static constexpr int kRestEye[3] = {-3, 1, 8};
    static constexpr int kTiltStep = 10;  // sceneTilt change per key press
    static constexpr int kEyeStep = 1;    // eye coordinate change per key press

    int eye[3] = {kRestEye[0], kRestEye[1], kRestEye[2]};
    int sceneTilt = 40;  // degrees about X
};
