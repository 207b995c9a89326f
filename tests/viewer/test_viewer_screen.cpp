// What the screen shows of the running viewer, read back through the X server: a new pose
// appears without any other event, a frame that redraws only where objects moved gives
// the pixels of a whole redraw, the picture is whole again after a resize or an exposure,
// the panel's lines drawn in one piece give the pixels of glyph-by-glyph drawing, and the
// panel redrawn only where its text changed gives the pixels of a whole panel, on the
// screen too.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <thread>

#include "AnglePanel.h"
#include "Hand3dsWriter.h"
#include "HandDrawing.h"
#include "PanelText.h"
#include "RestPicture.h"
#include "ViewerHarness.h"
#include "ViewerState.h"
#include "ViewerWindows.h"
#include "XWindows.h"

namespace viewer_test {
namespace {

class ViewerScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartViewer([](const std::string& folder) { WriteTestHand(folder); }))
            << "no X server (Xvfb) or the viewer did not draw";
        float rest[15] = {};
        manovis::SetAxe(rest);
    }
};

// What the screen shows of the 3D window, its panel included.
Picture ScreenPicture(XDisplay* display, XWindow window) {
    Picture picture;
    picture.rgb = GrabWindow(display, window, picture.width, picture.height);
    return picture;
}

// The first pixel, outside the panel (5, 5, 175 x 590 from the top left), where the screen
// differs from what the viewer draws; empty when there is none.
std::string FirstDifference(const Picture& screen, const Picture& drawn) {
    if (screen.width != drawn.width || screen.height != drawn.height) {
        return "screen " + std::to_string(screen.width) + "x" + std::to_string(screen.height) +
               ", drawing " + std::to_string(drawn.width) + "x" + std::to_string(drawn.height);
    }
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const int fromTop = screen.height - 1 - y;
            if (x >= 5 && x < 180 && fromTop >= 5 && fromTop < 595) continue;
            const uint8_t *a = screen.At(x, y), *b = drawn.At(x, y);
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") differs from the drawing";
            }
        }
    }
    return "";
}

// Why the screen's picture is not the whole rest picture at width x height: empty when it is.
std::string WholeAtSize(const Picture& screen, int width, int height) {
    if (screen.width != width || screen.height != height) {
        return "window of " + std::to_string(screen.width) + "x" + std::to_string(screen.height);
    }
    for (const TestChain& chain : kTestChains) {
        for (int s = 0; s < 3; ++s) {
            const WindowPoint p =
                ProjectRest(screen, Midpoint(chain.points[s], chain.points[s + 1]));
            if (!ShowsNear(screen, p, chain.parts[s])) {
                return std::string(chain.name) + " segment " + std::to_string(s + 1) + " not at (" +
                       std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
            }
        }
    }
    // Pixel for pixel what the viewer draws at that size.
    return FirstDifference(screen, ReadMainWindow());
}

// Waits (a bounded while, for a loaded machine) until check(screen) has nothing to say.
template <typename Check>
std::string WaitForScreen(XDisplay* display, XWindow window, Check check) {
    std::string why = "never looked";
    for (int i = 0; i < 60; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        why = check(ScreenPicture(display, window));
        if (why.empty()) return why;
    }
    return why;
}

TEST_F(ViewerScreen, AfterAResizeAloneTheScreenShowsTheWholePictureAtTheNewSize) {
    XDisplay* display = TestDisplay();
    ASSERT_NE(display, nullptr);
    const XWindow window = MainXWindow();
    auto whole = [](int width, int height) {
        return
            [width, height](const Picture& screen) { return WholeAtSize(screen, width, height); };
    };
    ASSERT_EQ(WaitForScreen(display, window, whole(800, 600)), "");
    // Both ways, more than once: every reshape, not only the first one, shows it whole.
    const int sizes[][2] = {{900, 650}, {640, 480}, {910, 660}, {800, 600}};
    for (const auto& size : sizes) {
        ResizeWindow(display, window, size[0], size[1]);
        EXPECT_EQ(WaitForScreen(display, window, whole(size[0], size[1])), "")
            << "after the resize to " << size[0] << "x" << size[1];
    }
}

TEST_F(ViewerScreen, ANewPoseReachesTheScreenWithNothingElseHappening) {
    XDisplay* display = TestDisplay();
    ASSERT_NE(display, nullptr);
    const XWindow window = MainXWindow();
    const auto showsTheDrawing = [](const Picture& screen) {
        return FirstDifference(screen, ReadMainWindow());
    };
    ASSERT_EQ(WaitForScreen(display, window, showsTheDrawing), "");
    const Picture rest = ScreenPicture(display, window);
    const float poses[][15] = {
        {0, 0, 0, 0, 0, 0, -60, -40, -20, 0, 0, 0, 0, 0, 0},                        // middle finger
        {-30, -30, -30, -70, -70, -70, -60, -40, -20, -90, -90, -90, -30, -40, 8},  // all of them
        {-30, -30, -30, -70, -70, -70, -60, -40, -20.5f, -90, -90, -90, -30, -40, 8},  // a tip
        {},
    };
    for (const auto& pose : poses) {
        float angles[15];
        std::copy(std::begin(pose), std::end(pose), angles);
        manovis::SetAxe(angles);
        EXPECT_EQ(WaitForScreen(display, window, showsTheDrawing), "");
    }
    EXPECT_EQ(FirstDifference(ScreenPicture(display, window), rest), "");
}

// The incremental frame after each new pose, and a whole redraw of the same pose.
void ExpectPartialFramesAsWholeOnes(const float (&angles)[15], const char* what) {
    const PoseFrames frames = DrawPoseBothWays(angles);
    EXPECT_TRUE(frames.drawn == frames.whole)
        << what << (frames.partial ? " (partial frame)" : " (whole frame)");
}

TEST_F(ViewerScreen, AFrameThatRedrawsWhereObjectsMovedGivesThePixelsOfAWholeRedraw) {
    const long partialBefore = Viewer().partialFrames.load();
    float angles[15] = {};
    ExpectPartialFramesAsWholeOnes(angles, "rest");
    // Each joint alone, then back, then several at once, then a fraction of a degree.
    for (int joint = 0; joint < 15; ++joint) {
        angles[joint] = joint == 14 ? 9.0f : -55.0f;
        ExpectPartialFramesAsWholeOnes(angles, ("joint " + std::to_string(joint)).c_str());
    }
    for (int joint = 0; joint < 15; joint += 2) {
        angles[joint] = 0;
        ExpectPartialFramesAsWholeOnes(angles, ("joint back " + std::to_string(joint)).c_str());
    }
    angles[4] += 0.25f;
    ExpectPartialFramesAsWholeOnes(angles, "a quarter of a degree");
    // Where a finger turns far enough to face the other way, and past the palm.
    angles[9] = -170;
    angles[10] = 40;
    ExpectPartialFramesAsWholeOnes(angles, "the index folded back");
    const float rest[15] = {};
    ExpectPartialFramesAsWholeOnes(rest, "rest again");
    EXPECT_GT(Viewer().partialFrames.load(), partialBefore + 10) << "no frame redrew in part";
}

TEST_F(ViewerScreen, AnExposedViewIsShownWholeAgainWithoutANewPose) {
    XDisplay* display = TestDisplay();
    ASSERT_NE(display, nullptr);
    const XWindow window = MainXWindow();
    const auto showsTheDrawing = [](const Picture& screen) {
        return FirstDifference(screen, ReadMainWindow());
    };
    ASSERT_EQ(WaitForScreen(display, window, showsTheDrawing), "");
    // What the frames drawn so far left to show is shown now: reading the window back may
    // have drawn the still layer's first frame, which is drawn whole and so shown whole at
    // the next show, exposure or not. After this, only the exposure brings the view back.
    OnViewerThread([] {
        glutSetWindow(Viewer().mainWindow);
        DrawHandFrame();
        ShowHandFrame();
    });
    // A white window over the whole view, then gone: the view must come back, hand and all.
    const XWindow cover = MapPlainWindow(display, 50, 50, 900, 700);
    Sync(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    DestroyWindow(display, cover);
    EXPECT_EQ(WaitForScreen(display, window, showsTheDrawing), "");
}

// The panel as its drawing is defined: each line formatted into panelText, then drawn one
// character after the other, its colour the one current when its raster position is set.
Picture ReadPanelDrawnGlyphByGlyph() {
    Picture picture;
    OnViewerThread([&picture] {
        const HandPose pose = TakePose();
        glutSetWindow(Viewer().panelWindow);
        glClearColor(0.25f, 0.25f, 0.25f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(0, 1, 0);
        glBegin(GL_LINE_LOOP);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(0.0f, 0.99f);
        glVertex2f(0.999f, 0.99f);
        glVertex2f(0.999f, 0.0f);
        glEnd();
        glColor3f(1, 0, 1);
        glRasterPos2f(0.3f, 0.92f);
        std::snprintf(panelText, sizeof panelText, " Angles ");
        DrawTitleText(panelText);
        glColor3f(1, 1, 1);
        for (std::size_t i = 0; i < kPanelLineCount; ++i) {
            const PanelLine& line = kPanelLines[i];
            if (line.heading == nullptr && line.object >= pose.objectCount) continue;
            glRasterPos2f(kPanelTextX, line.y);
            FormatPanelLine(line, pose.rotation[line.object], panelText, sizeof panelText);
            DrawSmallText(panelText);
        }
        picture = ReadCurrentWindow();
        // This drawing replaced the panel's kept picture.
        RedrawWholePanelNextFrame();
        glutSetWindow(Viewer().mainWindow);
    });
    return picture;
}

TEST_F(ViewerScreen, PanelLinesInOnePieceGiveThePixelsOfGlyphByGlyphDrawing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float poses[][15] = {
        {},
        {-90, -45.5f, -2.5f, 5, 10.25f, -110, 0.004f, -0.005f, 30, -89.999f, 1, -1, -60, 20, 10},
        {123456.78f, -9876543.0f, nan, -nan, inf, -inf, 1e30f, -1e-30f, 7, 8, 9, 10, 11, 12, 13},
    };
    for (const auto& pose : poses) {
        float angles[15];
        std::copy(std::begin(pose), std::end(pose), angles);
        manovis::SetAxe(angles);
        // Twice: the second frame draws the lines composed for the first one.
        for (int frame = 0; frame < 2; ++frame) {
            const Picture composed = ReadPanel();
            EXPECT_TRUE(composed == ReadPanelDrawnGlyphByGlyph())
                << "pose with angle 0 = " << pose[0] << ", frame " << frame;
        }
    }
    float rest[15] = {};
    manovis::SetAxe(rest);
}

// Why the screen's panel (the sub-window at 5, 5 from the top left of the 3D window) is
// not panel: empty when it is.
std::string PanelDifference(const Picture& screen, const Picture& panel) {
    if (screen.width < panel.width + 5 || screen.height < panel.height + 5) {
        return "no room for the panel in a window of " + std::to_string(screen.width) + "x" +
               std::to_string(screen.height);
    }
    for (int y = 0; y < panel.height; ++y) {
        for (int x = 0; x < panel.width; ++x) {
            const uint8_t* a = screen.At(x + 5, screen.height - 5 - panel.height + y);
            const uint8_t* b = panel.At(x, y);
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
                return "panel pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") differs from the drawing";
            }
        }
    }
    return "";
}

// The panel as DrawPanelFrame leaves it after the current pose, and a whole panel of the same
// pose.
struct PanelFrames {
    Picture drawn;
    Picture whole;
    bool partial = false;
};

PanelFrames DrawPanelBothWays() {
    PanelFrames frames;
    const long partial = Viewer().panelPartialFrames.load();
    frames.drawn = ReadPanel();
    frames.partial = Viewer().panelPartialFrames.load() > partial;
    OnViewerThread([] { RedrawWholePanelNextFrame(); });
    frames.whole = ReadPanel();
    return frames;
}

// Random values, small steps and values whose text is much longer or shorter: each panel
// that redrew only the rows of the lines whose text changed, or only the pixels where it
// changed, must be the whole panel.
TEST_F(ViewerScreen, PanelRedrawnWhereItsTextChangedGivesThePixelsOfAWholePanel) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float odd[] = {nan, -inf, inf, -9876543.0f, 123456.78f, -0.004f, 0.005f, -0.0f};
    std::mt19937 random(20261221);
    std::uniform_real_distribution<float> bend(-120.0f, 25.0f), nudge(-0.02f, 0.02f);
    std::uniform_int_distribution<int> joint(0, 14), kind(0, 3);
    std::uniform_int_distribution<std::size_t> oddValue(0, sizeof odd / sizeof odd[0] - 1);
    float angles[15] = {};
    manovis::SetAxe(angles);
    DrawPanelBothWays();
    int partial = 0;
    const long patchesBefore = Viewer().panelPatchFrames.load();
    for (int pose = 0; pose < 150; ++pose) {
        switch (kind(random)) {
            case 0:  // every value somewhere new
                for (float& a : angles) a = bend(random);
                break;
            case 1:  // a value far longer or shorter than before
                angles[joint(random)] = odd[oddValue(random)];
                break;
            default:  // one small step, which may leave the text as it was
                angles[joint(random)] += nudge(random);
                break;
        }
        manovis::SetAxe(angles);
        const PanelFrames frames = DrawPanelBothWays();
        partial += frames.partial;
        ASSERT_TRUE(frames.drawn == frames.whole)
            << "pose " << pose << (frames.partial ? " (rows redrawn)" : " (whole panel)");
    }
    EXPECT_GT(partial, 75) << "most of these panels should redraw only rows";
    EXPECT_GT(Viewer().panelPatchFrames.load() - patchesBefore, 50)
        << "most of those should write only the pixels where a line's text changed";
    float rest[15] = {};
    manovis::SetAxe(rest);
}

// A new value of the index finger's base redraws the rows of its line and nothing else:
// marks put into the panel's back buffer far from that line stay.
TEST_F(ViewerScreen, ANewValueRedrawsOnlyTheRowsOfItsLine) {
    float angles[15] = {};
    manovis::SetAxe(angles);
    const int marks[][2] = {{150, 20}, {150, 570}};  // below the lines, above the title
    OnViewerThread([&marks] {
        RedrawWholePanelNextFrame();
        DrawPanelFrame();
        glEnable(GL_SCISSOR_TEST);
        glClearColor(1, 0, 0, 0);
        for (const auto& mark : marks) {
            glScissor(mark[0], mark[1], 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        glutSetWindow(Viewer().mainWindow);
    });
    angles[9] = -42.5f;  // the index finger's base: the line at 0.625
    manovis::SetAxe(angles);
    const PanelFrames frames = DrawPanelBothWays();
    EXPECT_TRUE(frames.partial);
    for (const auto& mark : marks) {
        const uint8_t* kept = frames.drawn.At(mark[0], mark[1]);
        EXPECT_TRUE(kept[0] == 255 && kept[1] == 0 && kept[2] == 0)
            << "the mark at (" << mark[0] << ", " << mark[1] << ") was drawn over";
    }
    // Everywhere else, the whole panel of the new value.
    int differing = 0;
    for (int y = 0; y < frames.whole.height; ++y) {
        for (int x = 0; x < frames.whole.width; ++x) {
            const uint8_t *a = frames.drawn.At(x, y), *b = frames.whole.At(x, y);
            differing += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
        }
    }
    EXPECT_EQ(differing, 2) << "pixels other than the two marks differ from the whole panel";
    angles[9] = 0;
    manovis::SetAxe(angles);
}

TEST_F(ViewerScreen, ThePanelOnTheScreenFollowsNewValuesAndComesBackAfterAnExposure) {
    XDisplay* display = TestDisplay();
    ASSERT_NE(display, nullptr);
    const XWindow window = MainXWindow();
    const auto showsThePanel = [](const Picture& screen) {
        return PanelDifference(screen, ReadPanel());
    };
    ASSERT_EQ(WaitForScreen(display, window, showsThePanel), "");
    const long partialBefore = Viewer().panelPartialFrames.load();
    const float poses[][15] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, -12.5f, 0, 0, 0, 0, 0},                         // one line
        {-30, -30, -30, -70, -70, -70, -60, -40, -20, -90, -90, -90, -30, -40, 8},  // all of them
        {-30, -30, -30, -70, -70, -70, -60, -40, -20, -90, -90, -90, -30, -40, 8.01f},  // one digit
        {},
    };
    for (const auto& pose : poses) {
        float angles[15];
        std::copy(std::begin(pose), std::end(pose), angles);
        manovis::SetAxe(angles);
        EXPECT_EQ(WaitForScreen(display, window, showsThePanel), "")
            << "after a pose with joint 9 at " << pose[9];
    }
    EXPECT_GT(Viewer().panelPartialFrames.load(), partialBefore) << "no panel redrew only rows";
    // A window over the whole view, then gone: the panel must come back with its text.
    const XWindow cover = MapPlainWindow(display, 50, 50, 900, 700);
    Sync(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    DestroyWindow(display, cover);
    EXPECT_EQ(WaitForScreen(display, window, showsThePanel), "");
}

}  // namespace
}  // namespace viewer_test
