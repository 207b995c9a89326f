// Renders the generated hand as the viewer shows it and writes PPM pictures:
//   hand_preview DATA_FOLDER OUTPUT_PREFIX
// gives OUTPUT_PREFIX-rest.ppm, -fist.ppm, -thumb.ppm and -wrist.ppm with the
// viewer's 40 degree tilt, and -top, -side and -palm from other tilts.
#include <cstdio>
#include <exception>
#include <string>

#include "HandPreview.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATA_FOLDER OUTPUT_PREFIX\n", argv[0]);
        return 2;
    }
    try {
        constexpr int kWidth = 800, kHeight = 600;
        preview::OpenPreviewWindow(kWidth, kHeight);
        preview::HandRenderer renderer(argv[1]);
        const std::string prefix = argv[2];
        preview::Pose thumb = preview::RestPose();
        thumb[2][1] = -50;
        thumb[3][1] = -80;
        preview::Pose wrist = preview::RestPose();
        wrist[0][0] = 40;
        wrist[0][1] = -30;
        const struct {
            const char* name;
            preview::Pose pose;
            double tilt;
        } shots[] = {{"rest", preview::RestPose(), 40},
                     {"fist", preview::FistPose(), 40},
                     {"thumb", thumb, 40},
                     {"wrist", wrist, 40},
                     {"top", preview::RestPose(), 90},
                     {"side", preview::FistPose(), 0},
                     {"palm", preview::RestPose(), -140}};
        for (const auto& shot : shots) {
            const std::string path = prefix + "-" + shot.name + ".ppm";
            if (!preview::WritePpm(path, renderer.Render(shot.pose, kWidth, kHeight, shot.tilt))) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
