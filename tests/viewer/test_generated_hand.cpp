// The hand the build generates, as the viewer shows it: textures loaded without a word,
// the hand where the camera puts it at rest, a fist that changes the picture, and frames
// redrawn in part that match whole redraws over random poses.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "HandDrawing.h"
#include "SceneProjection.h"
#include "ViewerHarness.h"
#include "ViewerState.h"
#include "ViewerWindows.h"

namespace viewer_test {
namespace {

class GeneratedHand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartViewer([](const std::string& folder) {
            for (const char* file : {"hand.3ds", "skin.bmp"}) {
                std::filesystem::copy_file(std::string(CHIROLAB_DATA_DIR) + "/" + file,
                                           folder + "/" + file);
            }
        })) << "no X server (Xvfb) or the viewer did not draw";
        float rest[15] = {};
        manovis::SetAxe(rest);
    }
};

int DifferingPixels(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return a.width * a.height;
    int count = 0;
    for (std::size_t i = 0; i + 2 < a.rgb.size(); i += 3)
        count +=
            a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    return count;
}

bool Lit(const Picture& picture, WindowPoint p) {
    const uint8_t* c = picture.At(p.x, p.y);
    return c[0] + c[1] + c[2] > 60;
}

TEST_F(GeneratedHand, LoadsItsTwentyObjectsAndTexturesWithoutAMessage) {
    EXPECT_TRUE(ShownMessages().empty());
    ViewerState& viewer = Viewer();
    std::lock_guard<std::mutex> guard(viewer.lock);
    EXPECT_GE(viewer.model.objectCount, 20);
    bool anyTexture = false;
    for (int i = 0; i < viewer.model.materialCount && i < kTextureTableSize; ++i) {
        const bool hasFile =
            viewer.model.materials[static_cast<std::size_t>(i)].textureFile[0] != 0;
        EXPECT_EQ(viewer.textureTable[i] != 0, hasFile) << "material " << i;
        anyTexture = anyTexture || hasFile;
    }
    EXPECT_TRUE(anyTexture);
}

TEST_F(GeneratedHand, CoversThePivotsOfEveryChainAtRest) {
    const Picture picture = ReadMainWindow();
    const Mat4 scene = RestScene(picture.width, picture.height);
    // A point of each segment just beyond its pivot, towards the next one.
    const double pivots[5][3][3] = {
        {{-0.9, -0.2, 3}, {-1.86, -0.35, 1.45}, {-2.09, -0.43, 0.27}},
        {{-0.7, 0, 0}, {-0.9, 0, -1.46}, {-0.97, -0.3, -2.27}},
        {{0, 0, 0}, {0, 0, -1.85}, {-0.1, -0.27, -2.86}},
        {{0.65, 0, 0}, {0.86, 0, -1.65}, {0.78, -0.27, -2.65}},
        {{1.22, 0, 0.45}, {1.5, 0, -0.77}, {1.48, -0.23, -1.58}},
    };
    for (int chain = 0; chain < 5; ++chain) {
        for (int s = 1; s < 3; ++s) {
            const double* a = pivots[chain][s - 1];
            const double* b = pivots[chain][s];
            const WindowPoint p = Project(scene, (a[0] + b[0]) / 2, (a[1] + b[1]) / 2,
                                          (a[2] + b[2]) / 2, picture.width, picture.height);
            EXPECT_TRUE(Lit(picture, p))
                << "chain " << chain << " segment " << s << " at (" << p.x << ", " << p.y << ")";
        }
    }
    EXPECT_TRUE(Lit(picture, Project(scene, 0.2, 0, 2, picture.width, picture.height)));
    int lit = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) lit += Lit(picture, {x, y});
    EXPECT_GT(lit, picture.width * picture.height / 10);
    EXPECT_LT(lit, picture.width * picture.height / 2);
    EXPECT_FALSE(Lit(picture, {picture.width - 5, picture.height - 5}));
}

TEST_F(GeneratedHand, AFistEmptiesTheFingertipsAndRestBringsThemBack) {
    const Picture rest = ReadMainWindow();
    float fist[15];
    for (float& a : fist) a = -80;
    fist[14] = 0;
    manovis::SetAxe(fist);
    const Picture closed = ReadMainWindow();
    const Mat4 scene = RestScene(rest.width, rest.height);
    // The middle finger's last segment at rest is no longer there.
    const WindowPoint tip = Project(scene, -0.1, -0.27, -3.1, rest.width, rest.height);
    EXPECT_TRUE(Lit(rest, tip));
    EXPECT_FALSE(Lit(closed, tip));
    float zero[15] = {};
    manovis::SetAxe(zero);
    EXPECT_EQ(ReadMainWindow(), rest);
}

// Random poses of the real hand, whose fingers cross the palm and each other: every frame
// the viewer draws, in part or whole, from the still layer or not, gives the pixels of a
// whole redraw of its pose that draws every object itself. Now and then a key turns the
// wrist or the thumb's base (objects of the layer) or moves the camera, which the layer
// must follow.
TEST_F(GeneratedHand, RandomPosesRedrawnInPartGiveThePixelsOfWholeRedraws) {
    std::mt19937 random(20261220);
    std::uniform_real_distribution<float> bend(-120.0f, 25.0f), spread(-30.0f, 30.0f),
        nudge(-1.5f, 1.5f);
    std::uniform_int_distribution<int> joint(0, 14), kind(0, 3), count(1, 4), event(0, 19);
    const char keys[] = {'y', 'H', 'n', 'a', ',', '4', '8', '+', '-', '5'};
    std::uniform_int_distribution<std::size_t> key(0, sizeof keys - 1);
    float angles[15] = {};
    auto draw = [&](int i) { return i == 14 ? spread(random) : bend(random); };
    int partial = 0;
    const long layerBefore = Viewer().layerFrames.load();
    for (int pose = 0; pose < 200; ++pose) {
        switch (event(random)) {
            case 0: {
                const char k = keys[key(random)];
                OnViewerThread([k] { manovis::OnViewKey(static_cast<unsigned char>(k), 0, 0); });
                break;
            }
            case 1:
                OnViewerThread([] { RedrawWholeNextFrame(); });
                break;
            default:
                break;
        }
        switch (kind(random)) {
            case 0:  // every joint somewhere new
                for (int i = 0; i < 15; ++i) angles[i] = draw(i);
                break;
            case 1:  // a small step of one joint, as a glove that moves slowly sends
                angles[joint(random)] += nudge(random);
                break;
            default:  // a few joints at once
                for (int n = count(random); n > 0; --n) {
                    const int i = joint(random);
                    angles[i] = draw(i);
                }
                break;
        }
        const PoseFrames frames = DrawPoseBothWays(angles);
        partial += frames.partial;
        ASSERT_TRUE(frames.drawn == frames.whole)
            << "pose " << pose << (frames.partial ? " (partial frame)" : " (whole frame)") << ": "
            << DifferingPixels(frames.drawn, frames.whole) << " pixels differ";
    }
    EXPECT_GT(partial, 100) << "most of these frames should redraw in part";
    EXPECT_GT(Viewer().layerFrames.load(), layerBefore + 100) << "the still layer went unused";
}

}  // namespace
}  // namespace viewer_test
