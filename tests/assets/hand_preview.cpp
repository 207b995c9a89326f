// Renders the generated hand as the viewer shows it and writes PPM pictures:
//   hand_preview DATA_FOLDER OUTPUT_PREFIX
// gives OUTPUT_PREFIX-rest.ppm, -fist.ppm, -thumb.ppm and -wrist.ppm with the
// viewer's 40 degree tilt, and -top, -side and -palm from other tilts.
//   hand_preview DATA_FOLDER --time FRAMES
// prints the mean time of one 800 x 600 frame, its read-back included.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "HandPreview.h"

// Returns 0 on success, 1 when loading or writing fails and 2 for wrong arguments.
int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s DATA_FOLDER (OUTPUT_PREFIX | --time FRAMES)\n", argv[0]);
        return 2;
    }
    try {
        constexpr int kWidth = 800, kHeight = 600;
        // The window must come first: the renderer uploads textures while it is built and needs a
        // current context.
        preview::OpenPreviewWindow(kWidth, kHeight);
        preview::HandRenderer renderer(argv[1]);
        const std::string prefix = argv[2];
        if (prefix == "--time") {
            // atoi gives 0 for text that is not a number, so a missing, bad or negative count all
            // end in the message below.
            const int frames = argc > 3 ? std::atoi(argv[3]) : 0;
            if (frames <= 0) {
                std::fprintf(stderr, "--time needs a number of frames\n");
                return 2;
            }
            const preview::Pose poses[2] = {preview::RestPose(), preview::FistPose()};
            // One frame is drawn before the clock starts, so one-time costs of the first frame
            // stay out of the mean.
            renderer.Render(poses[0], kWidth, kHeight);
            const auto start = std::chrono::steady_clock::now();
            // Alternates between the two poses. 200 frames in 1000 ms would print as 5.00 ms per
            // frame.
            for (int i = 0; i < frames; ++i) renderer.Render(poses[i % 2], kWidth, kHeight);
            const std::chrono::duration<double, std::milli> spent =
                std::chrono::steady_clock::now() - start;
            std::printf("%d frames, %.2f ms per frame\n", frames, spent.count() / frames);
            return 0;
        }
        preview::Pose thumb = preview::RestPose();
        // Objects 2 and 3 are the outer two joints of the first chain; object 1 stays at rest.
        thumb[2][1] = -50;
        thumb[3][1] = -80;
        preview::Pose wrist = preview::RestPose();
        wrist[0][0] = 40;
        wrist[0][1] = -30;
        // Each picture has its own pose and tilt. The palm's -140 is the usual 40 turned by 180
        // degrees, which shows the other side of the hand.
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
            // The first picture that cannot be written ends the run; those already written stay.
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
