// The generated hand drawn the way the viewer draws it (camera at (-3, 1, 8),
// 40 degree tilt, joints turned about their pivots), read back from the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "HandPreview.h"
#include "ThreeDsTestReader.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

preview::HandRenderer& Renderer() {
    static bool opened = false;
    if (!opened) {
        preview::OpenPreviewWindow(kWidth, kHeight);
        opened = true;
    }
    static preview::HandRenderer renderer(CHIROLAB_DATA_DIR);
    return renderer;
}

const testreader::Model& Model() {
    static const testreader::Model model =
        testreader::ReadModelFile(std::string(CHIROLAB_DATA_DIR) + "/hand.3ds");
    return model;
}

// The farthest point of a fingertip object (smallest z: the fingers point to -Z).
testreader::V3 TipOf(int object) {
    const auto& v = Model().objects.at(object).vertices;
    return *std::min_element(v.begin(), v.end(), [](auto a, auto b) { return a.z < b.z; });
}

int Brightness(const preview::Picture& p, int x, int y) {
    const auto c = p.Pixel(std::clamp(x, 0, p.width - 1), std::clamp(y, 0, p.height - 1));
    return std::max({c[0], c[1], c[2]});
}

// Brightest pixel within radius of (x, y).
int BrightestAround(const preview::Picture& p, std::array<double, 2> at, int radius) {
    int best = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            best = std::max(
                best, Brightness(p, static_cast<int>(at[0]) + dx, static_cast<int>(at[1]) + dy));
    return best;
}

double LitFraction(const preview::Picture& p) {
    int lit = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) lit += Brightness(p, x, y) > 20;
    return static_cast<double>(lit) / (p.width * p.height);
}

TEST(HandPixels, RestingHandFillsTheViewLitFromTheFront) {
    const preview::Picture rest = Renderer().Render(preview::RestPose(), kWidth, kHeight);
    const double lit = LitFraction(rest);
    EXPECT_GT(lit, 0.15);
    EXPECT_LT(lit, 0.8);
    // Outward faces toward the camera catch the light: the back of the hand is bright.
    const auto palm = Renderer().Project(0, 0.3, 0.4, 2.0);
    EXPECT_GT(BrightestAround(rest, palm, 2), 150);
    // Each fingertip is on screen and drawn.
    for (int tip : {3, 7, 11, 15, 19}) {
        const testreader::V3 t = TipOf(tip);
        const auto at = Renderer().Project(tip, t.x, t.y, t.z);
        EXPECT_GT(at[0], 0) << tip;
        EXPECT_LT(at[0], kWidth) << tip;
        EXPECT_GT(at[1], 0) << tip;
        EXPECT_LT(at[1], kHeight) << tip;
        EXPECT_GT(BrightestAround(rest, at, 4), 60) << "tip of object " << tip;
    }
}

TEST(HandPixels, FingersCurlIntoAFistAboutTheirPivots) {
    const preview::Picture rest = Renderer().Render(preview::RestPose(), kWidth, kHeight);
    std::vector<std::array<double, 2>> restTips;
    for (int tip : {7, 11, 15}) {
        const testreader::V3 t = TipOf(tip);
        restTips.push_back(Renderer().Project(tip, t.x, t.y, t.z));
    }
    const preview::Picture fist = Renderer().Render(preview::FistPose(), kWidth, kHeight);
    for (const auto& at : restTips)
        EXPECT_LT(BrightestAround(fist, at, 3), 10) << "a tip left in place";
    // The curled fingers stay joined to the hand: the knuckles are still drawn.
    for (int knuckle : {4, 8, 12, 16}) {
        const auto& v = Model().objects.at(knuckle).vertices;
        const auto top =
            *std::max_element(v.begin(), v.end(), [](auto a, auto b) { return a.y < b.y; });
        EXPECT_GT(BrightestAround(fist, Renderer().Project(knuckle, top.x, top.y, top.z), 2), 60);
    }
    EXPECT_LT(LitFraction(fist), LitFraction(rest));
}

TEST(HandPixels, BendingOneFingerMovesOnlyThatFinger) {
    const preview::Picture rest = Renderer().Render(preview::RestPose(), kWidth, kHeight);
    const testreader::V3 indexTip = TipOf(7), middleTip = TipOf(11), littleTip = TipOf(19);
    const auto index = Renderer().Project(7, indexTip.x, indexTip.y, indexTip.z);
    const auto middle = Renderer().Project(11, middleTip.x, middleTip.y, middleTip.z);
    const auto little = Renderer().Project(19, littleTip.x, littleTip.y, littleTip.z);
    const preview::Picture bent = Renderer().Render(preview::PoseWith(5, 0, -90), kWidth, kHeight);
    EXPECT_LT(BrightestAround(bent, index, 3), 10);
    EXPECT_EQ(BrightestAround(bent, middle, 3), BrightestAround(rest, middle, 3));
    EXPECT_EQ(BrightestAround(bent, little, 3), BrightestAround(rest, little, 3));
}

}  // namespace
