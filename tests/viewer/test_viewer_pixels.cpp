// The viewer's pictures, read back from its own thread while it runs on a private X
// server: the hand at rest, the joint feed, the render menu, the keys, the panel.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include "Hand3dsWriter.h"
#include "HandDrawing.h"
#include "RenderOptions.h"
#include "RestPicture.h"
#include "ViewerHarness.h"
#include "ViewerState.h"
#include "ViewerWindows.h"
#include "XWindows.h"

namespace viewer_test {
namespace {

// Runs the real viewer on an X server and compares the pictures it draws with projected positions,
// expected colours or earlier pictures. A test changes the pose with SetAxe, or runs menu, key and
// reshape handlers through OnViewerThread, then reads the result with ReadMainWindow or ReadPanel.
// SetUp starts the viewer on a written test hand and sets the fifteen angles to zero. It does not
// reset the camera, the render options or the window size, so the tests that change those put them
// back before they end.
class ViewerPixels : public ::testing::Test {
protected:
    void SetUp() override {
        // Fatal, so that without a viewer the test body is skipped and not run against windows
        // that do not exist.
        ASSERT_TRUE(StartViewer([](const std::string& folder) { WriteTestHand(folder); }))
            << "no X server (Xvfb) or the viewer did not draw";
        float rest[15] = {};
        manovis::SetAxe(rest);
    }
};

// A part that covers no pixel gets no entry at all. For such a part at() throws, which is why
// callers ask count() first where a part may be absent.
std::map<Part, int> CountParts(const Picture& picture) {
    std::map<Part, int> counts;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) ++counts[ClassifyPixel(picture.At(x, y))];
    return counts;
}

// Centre of object 4, the grey square that faces away from the camera.
const Vec3 kBackFaceCentre = {2.9f, 0.0f, 1.0f};

TEST_F(ViewerPixels, AtRestEverySegmentShowsWhereTheCameraPutsIt) {
    const Picture picture = ReadMainWindow();
    // The size is checked first because the distances and pixel counts below are meant for an 800
    // by 600 picture.
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);
    for (const TestChain& chain : kTestChains) {
        for (int s = 0; s < 3; ++s) {
            // A chain has four points and three segments, so segment s runs from point s to point
            // s + 1. Its midpoint keeps the probe away from the joints, where two parts meet.
            const WindowPoint p =
                ProjectRest(picture, Midpoint(chain.points[s], chain.points[s + 1]));
            EXPECT_TRUE(ShowsNear(picture, p, chain.parts[s]))
                << chain.name << " segment " << s + 1 << " not at (" << p.x << ", " << p.y << ")";
        }
    }
    EXPECT_TRUE(ShowsNear(picture, ProjectRest(picture, {0.2f, 0.3f, 2.5f}), Part::Palm));
    // The fingers point away from the wrist: up the picture after the tilt.
    const WindowPoint wrist = ProjectRest(picture, {0, 0, 4});
    const WindowPoint tip = ProjectRest(picture, kTestChains[2].points[3]);
    // Rows count upwards from the bottom of the picture, so a larger y is higher up.
    EXPECT_GT(tip.y, wrist.y + 100);
    // Thumb on the left, little finger on the right.
    EXPECT_LT(ProjectRest(picture, kTestChains[0].points[2]).x,
              ProjectRest(picture, kTestChains[4].points[2]).x);
    // The square that faces away is culled: black where it stands.
    const WindowPoint square = ProjectRest(picture, kBackFaceCentre);
    const uint8_t* behind = picture.At(square.x, square.y);
    // The channels are unsigned, so a sum of 0 means that all three are 0.
    EXPECT_EQ(behind[0] + behind[1] + behind[2], 0);
    const std::map<Part, int> counts = CountParts(picture);
    // The hand must leave more than 240000 of the 480000 pixels empty. A drawing that floods the
    // window fails here even if every segment was found.
    EXPECT_GT(counts.at(Part::None), picture.width * picture.height / 2);
    const uint8_t* corner = picture.At(picture.width - 1, picture.height - 1);
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
}

TEST_F(ViewerPixels, TexturesThatLoadTextureAndTheOthersDrawInColour) {
    const Picture picture = ReadMainWindow();
    const Vec3* middle = kTestChains[2].points;
    const uint8_t* texel = nullptr;
    const WindowPoint p = ProjectRest(picture, Midpoint(middle[1], middle[2]));
    texel = picture.At(p.x, p.y);
    // The white material modulated by its blue texture.
    EXPECT_EQ(ClassifyPixel(texel), Part::Middle);
    // The blue channel is checked by itself, beyond the classification, so that a nearly black
    // pixel does not pass for a textured one.
    EXPECT_GT(texel[2], 100);
    // The ring's texture is missing: one "Error" box, then its material's yellow.
    std::vector<Message> failures;
    for (const Message& m : ShownMessages()) {
        if (m.caption == "Error") failures.push_back(m);
    }
    // Fatal because the next line reads the first element. Exactly one also means that the failed
    // load is not reported again with each frame.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].text.find("absent.bmp"), std::string::npos) << failures[0].text;
    const std::map<Part, int> counts = CountParts(picture);
    EXPECT_GT(counts.count(Part::Ring) ? counts.at(Part::Ring) : 0, 200);
    // Material 100 has no texture entry: the little finger keeps its magenta; the tip's
    // last face-material name matched nothing (-1) and draws white.
    EXPECT_GT(counts.count(Part::Little) ? counts.at(Part::Little) : 0, 200);
    EXPECT_GT(counts.count(Part::Neutral) ? counts.at(Part::Neutral) : 0, 50);
    // OpenGL keeps texture name 0 for "no texture". Slot 3 holds a loaded texture; the other slots
    // looked at here must have stayed at 0.
    const GLuint* table = Viewer().textureTable;
    EXPECT_NE(table[3], 0u);
    EXPECT_EQ(table[4], 0u);
    for (int i : {0, 1, 2, 5, 99}) EXPECT_EQ(table[i], 0u) << i;
}

TEST_F(ViewerPixels, IndexSegmentOneBentMovesTheIndexAndNothingElse) {
    const Picture rest = ReadMainWindow();
    float angles[15] = {};
    // Angle 9 of the feed drives object 5, axis 0, as the check after SetAxe confirms.
    angles[9] = -90;
    manovis::SetAxe(angles);
    EXPECT_FLOAT_EQ(JointValues(5)[0], -90);
    const Picture bent = ReadMainWindow();

    int indexChanged = 0;
    for (int y = 0; y < rest.height; ++y) {
        for (int x = 0; x < rest.width; ++x) {
            const bool indexBefore = ClassifyPixel(rest.At(x, y)) == Part::Index;
            const bool indexAfter = ClassifyPixel(bent.At(x, y)) == Part::Index;
            // A pixel that shows the index in either picture is exempt, since the finger uncovers
            // or hides what lies behind it. All the rest must match exactly, colour for colour.
            if (indexBefore || indexAfter) {
                indexChanged += indexBefore != indexAfter;
                continue;
            }
            const uint8_t* a = rest.At(x, y);
            const uint8_t* b = bent.At(x, y);
            // Fatal at the first difference; otherwise one wrong shift of the picture could print
            // hundreds of thousands of messages.
            ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2])
                << "pixel (" << x << ", " << y << ") away from the index changed";
        }
    }
    // Without this the comparison above would also pass if the finger had not moved at all.
    EXPECT_GT(indexChanged, 500);

    // Segments 2 and 3 followed segment 1 down behind the palm: their places are empty.
    for (int s = 1; s < 3; ++s) {
        const WindowPoint p =
            ProjectRest(rest, Midpoint(kTestChains[1].points[s], kTestChains[1].points[s + 1]));
        EXPECT_TRUE(ShowsNear(rest, p, Part::Index, 0));
        EXPECT_FALSE(ShowsNear(bent, p, Part::Index, 2)) << "segment " << s + 1;
    }

    // Lifted by 30 degrees instead, segments 2 and 3 show where the turn about the pivot
    // (-0.7, 0, 0) takes them.
    angles[9] = 30;
    manovis::SetAxe(angles);
    const Picture lifted = ReadMainWindow();
    const Vec3 pivot = kTestChains[1].points[0];
    // A turn about the x axis: x stays, y and z are rotated around the pivot. A point 2 units
    // ahead of it (dy = 0, dz = -2) goes to dy = 1, dz = -1.73, so a positive angle lifts the
    // finger.
    const double c = std::cos(30 * M_PI / 180), sn = std::sin(30 * M_PI / 180);
    for (int s = 1; s < 3; ++s) {
        const Vec3 m = Midpoint(kTestChains[1].points[s], kTestChains[1].points[s + 1]);
        const double dy = m.y - pivot.y, dz = m.z - pivot.z;
        const WindowPoint p =
            Project(RestScene(lifted.width, lifted.height), m.x, pivot.y + dy * c - dz * sn,
                    pivot.z + dy * sn + dz * c, lifted.width, lifted.height);
        EXPECT_TRUE(ShowsNear(lifted, p, Part::Index))
            << "segment " << s + 1 << " not at (" << p.x << ", " << p.y << ")";
        // The old place is checked too, so that a finger drawn in both positions does not pass.
        const WindowPoint old = ProjectRest(rest, m);
        EXPECT_FALSE(ShowsNear(lifted, old, Part::Index, 0)) << "segment " << s + 1;
    }

    float rest15[15] = {};
    manovis::SetAxe(rest15);
    // Back at zero the picture must be identical, pixel for pixel: no turn may build up from one
    // frame to the next.
    EXPECT_EQ(ReadMainWindow(), rest);
}

TEST_F(ViewerPixels, EveryFrameShowsOneWholePoseWhileSetAxeRunsMeanwhile) {
    float open[15] = {}, closed[15];
    for (float& a : closed) a = -60;
    // Each pose is first drawn alone, before the feeder exists, to get the two pictures that a
    // whole frame may look like.
    manovis::SetAxe(closed);
    const Picture closedPicture = ReadMainWindow();
    manovis::SetAxe(open);
    const Picture openPicture = ReadMainWindow();
    // If the two poses looked alike, the comparison in the loop would prove nothing.
    ASSERT_FALSE(closedPicture == openPicture);

    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        // Odd rounds send the closed pose and even ones the open pose, without a pause, so that a
        // change can fall at any moment of a frame.
        for (long i = 0; !stop.load(); ++i) manovis::SetAxe(i % 2 ? closed : open);
    });
    int seen[2] = {0, 0};
    for (int i = 0; i < 12; ++i) {
        const Picture picture = ReadMainWindow();
        const bool isOpen = picture == openPicture;
        // Not fatal on purpose: a fatal check would leave the function while the feeder is still
        // joinable, and destroying such a thread ends the process.
        EXPECT_TRUE(isOpen || picture == closedPicture) << "frame " << i << " mixes two poses";
        ++seen[isOpen ? 0 : 1];
    }
    // The flag must be set before join, or join would wait forever. The open pose is sent after
    // it, when the feeder can no longer overwrite it.
    stop.store(true);
    feeder.join();
    manovis::SetAxe(open);
    EXPECT_GT(seen[0] + seen[1], 0);
}

struct MenuCase {
    int value;
    const char* name;
};

// Joins the viewer fixture with the parameter, so SetUp runs before each menu entry is tried.
class RenderMenuChoice : public ViewerPixels, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(RenderMenuChoice, ChangesThePictureAndTheSecondChoiceBringsItBack) {
    const Picture rest = ReadMainWindow();
    // The handler changes OpenGL state, and the context is current on the viewer's thread, so the
    // call has to run there. GetParam is static, which is why the lambda needs no capture.
    OnViewerThread([] { manovis::OnRenderMenu(GetParam().value); });
    const Picture changed = ReadMainWindow();
    EXPECT_FALSE(changed == rest);
    const std::map<Part, int> before = CountParts(rest), after = CountParts(changed);
    switch (GetParam().value) {
        case kMenuWireframe:  // outlines only: far fewer pixels covered
            EXPECT_GT(after.at(Part::None), before.at(Part::None) + 10000);
            break;
        case kMenuLighting: {  // unlit: every index pixel has the material's own red
            // Lighting is one menu entry but three OpenGL switches, which must go off together.
            OnViewerThread([] {
                EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
                EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
                EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
            });
            const WindowPoint p =
                ProjectRest(changed, Midpoint(kTestChains[1].points[1], kTestChains[1].points[2]));
            const uint8_t* c = changed.At(p.x, p.y);
            // Exact values are possible because without lighting no shading depends on the angle
            // of the surface.
            EXPECT_EQ(c[0], 230);
            EXPECT_EQ(c[1], 0);
            EXPECT_EQ(c[2], 0);
            break;
        }
        case kMenuCulling: {  // the square that faces away shows
            const WindowPoint p = ProjectRest(changed, kBackFaceCentre);
            EXPECT_EQ(ClassifyPixel(changed.At(p.x, p.y)), Part::Neutral);
            break;
        }
    }
    // The entries are toggles, so the same value sent again must undo the first choice. It also
    // leaves the viewer as the next test expects it.
    OnViewerThread([] { manovis::OnRenderMenu(GetParam().value); });
    EXPECT_EQ(ReadMainWindow(), rest);
    OnViewerThread([] {
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
        EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        // GL_POLYGON_MODE returns two values, one for front faces and one for back faces, so the
        // array needs room for both.
        GLint modes[2];
        glGetIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(modes[0], GL_FILL);
        EXPECT_EQ(modes[1], GL_FILL);
    });
}

INSTANTIATE_TEST_SUITE_P(Entries, RenderMenuChoice,
                         ::testing::Values(MenuCase{kMenuWireframe, "WireFrame"},
                                           MenuCase{kMenuLighting, "Lumiere"},
                                           MenuCase{kMenuCulling, "FacesCachees"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewerPixels, TitleAndSeparatorEntriesChangeNothing) {
    const Picture rest = ReadMainWindow();
    OnViewerThread([] { manovis::OnRenderMenu(kMenuNothing); });
    EXPECT_EQ(ReadMainWindow(), rest);
}

// The colour of the panel at a point given in panel coordinates (0..1).
const uint8_t* PanelAt(const Picture& panel, double x, double y) {
    // The product is cut to a whole pixel: 0.7 of 175 is column 122. A coordinate of 1.0 would
    // give a column or row just past the end, so callers stay below it.
    return panel.At(static_cast<int>(x * panel.width), static_cast<int>(y * panel.height));
}

// True as soon as one pixel in the rectangle has exactly this colour. Both ends of the ranges are
// included.
bool PanelRegionHas(const Picture& panel, double x0, double x1, double y0, double y1, uint8_t r,
                    uint8_t g, uint8_t b) {
    for (int y = static_cast<int>(y0 * panel.height); y <= static_cast<int>(y1 * panel.height); ++y)
        for (int x = static_cast<int>(x0 * panel.width); x <= static_cast<int>(x1 * panel.width);
             ++x) {
            // An upper end of 1.0 maps to one past the last pixel, such as row 590 of a panel
            // whose last row is 589.
            if (x >= panel.width || y >= panel.height) continue;
            const uint8_t* c = panel.At(x, y);
            if (c[0] == r && c[1] == g && c[2] == b) return true;
        }
    return false;
}

TEST_F(ViewerPixels, PanelShowsFrameTitleAndHeadingsInTheirColours) {
    const Picture panel = ReadPanel();
    ASSERT_EQ(panel.width, 175);
    ASSERT_EQ(panel.height, 590);
    // Dark grey ground (0.25 of full scale).
    const uint8_t* ground = PanelAt(panel, 0.7, 0.1);
    // A quarter of 255 is 63.75; the tolerance of 1 allows for either way of rounding.
    EXPECT_NEAR(ground[0], 64, 1);
    EXPECT_EQ(ground[0], ground[1]);
    EXPECT_EQ(ground[1], ground[2]);
    // Green frame: its top line at y = 0.99 and its right line at x = 0.999. The left and
    // bottom lines lie on the panel's very edge (x = 0, y = 0), where the rasteriser may
    // put them just outside.
    int rightGreen = 0, topGreen = 0;
    // Ends at row 577, below the top line near row 584, so that the top line does not count
    // towards the right one.
    for (int y = 0; y < panel.height * 98 / 100; ++y) {
        const uint8_t* c = panel.At(panel.width - 1, y);
        rightGreen += c[0] == 0 && c[1] == 255 && c[2] == 0;
    }
    // 0.99 * 590 gives row 584. The rows 583 to 585 are searched because the line may be drawn one
    // pixel off, and the break counts a column once even if several of them are green.
    const int top = static_cast<int>(0.99 * panel.height);
    for (int x = 0; x < panel.width; ++x) {
        for (int y = top - 1; y <= top + 1; ++y) {
            const uint8_t* c = panel.At(x, y);
            if (c[0] == 0 && c[1] == 255 && c[2] == 0) {
                ++topGreen;
                break;
            }
        }
    }
    // Nine tenths of the length is enough, which leaves room for the corners: 531 rows here and
    // 157 columns for the top line.
    EXPECT_GT(rightGreen, panel.height * 9 / 10);
    EXPECT_GT(topGreen, panel.width * 9 / 10);
    // Nowhere else green inside the frame.
    EXPECT_FALSE(PanelRegionHas(panel, 0.01, 0.98, 0.01, 0.98, 0, 255, 0));
    // Above the frame's top line nothing green.
    EXPECT_FALSE(PanelRegionHas(panel, 0.2, 0.8, 0.995, 1.0, 0, 255, 0));
    // Magenta title to the right of x = 0.3, just above y = 0.92.
    EXPECT_TRUE(PanelRegionHas(panel, 0.3, 0.75, 0.92, 0.96, 255, 0, 255));
    // Shows that the title starts at x = 0.3 and not merely that it reaches past it.
    EXPECT_FALSE(PanelRegionHas(panel, 0.0, 0.29, 0.9, 0.97, 255, 0, 255));
    // White text at every line: headings and values from x = 0.05, a few pixels above y.
    struct Row {
        double y;
        const char* what;
    };
    // Coordinates of the text baselines, from top to bottom. The search covers 0.015 of the height
    // above each, about nine pixels: rows 501 to 510 for the line at 0.85.
    const Row rows[] = {{0.85, "Poignet"}, {0.825, "wrist"},      {0.775, "Pouce"},
                        {0.75, "thumb 1"}, {0.65, "Index"},       {0.575, "index 3"},
                        {0.525, "Majeur"}, {0.45, "middle 3"},    {0.4, "Annulaire"},
                        {0.325, "ring 3"}, {0.275, "Oriculaire"}, {0.2, "little 3"}};
    for (const Row& row : rows) {
        EXPECT_TRUE(PanelRegionHas(panel, 0.05, 0.4, row.y, row.y + 0.015, 255, 255, 255))
            << row.what;
        // Text starts at column 8 (0.05 * 175 = 8.75), and this region ends at column 7.
        EXPECT_FALSE(PanelRegionHas(panel, 0.0, 0.045, row.y, row.y + 0.015, 255, 255, 255))
            << row.what << " starts left of x = 0.05";
    }
    // Between the groups, no text.
    EXPECT_FALSE(PanelRegionHas(panel, 0.05, 0.9, 0.1, 0.19, 255, 255, 255));
}

// Columns of the line at y that hold text pixels: how wide the line is drawn.
int TextWidth(const Picture& panel, double y) {
    // The result is the rightmost white column, or -1 for a line without text. Lines start at the
    // same x, so comparing these columns compares their lengths.
    int right = -1;
    for (int row = static_cast<int>(y * panel.height);
         row <= static_cast<int>((y + 0.015) * panel.height); ++row)
        for (int x = 0; x < panel.width - 2; ++x) {
            const uint8_t* c = panel.At(x, row);
            if (c[0] == 255 && c[1] == 255 && c[2] == 255 && x > right) right = x;
        }
    return right;
}

TEST_F(ViewerPixels, PanelLinesFollowTheJointValues) {
    // 0.625 is the line of index segment 1 and 0.6 that of segment 2. Going from "0.00" to
    // "-90.00" adds two characters, so the first must grow and the second must not.
    const int restWidth = TextWidth(ReadPanel(), 0.625);
    float angles[15] = {};
    angles[9] = -90;  // index segment 1: "X : -90.00 Y : 0.00"
    manovis::SetAxe(angles);
    const Picture bent = ReadPanel();
    EXPECT_GT(TextWidth(bent, 0.625), restWidth);
    EXPECT_EQ(TextWidth(bent, 0.6), restWidth);  // segment 2 untouched
}

TEST_F(ViewerPixels, KeysReachTheViewerThroughTheXServer) {
    XDisplay* display = TestDisplay();
    ASSERT_NE(display, nullptr);
    const XWindow window = MainXWindow();
    // A key travels through the X server and the viewer's event loop, so its effect comes later.
    // This polls for up to 5 seconds and returns the last value read, which then appears in the
    // failure message. The expected values are small whole numbers, so the exact comparison of
    // floats works.
    const auto waitFor = [](int object, int axis, float value) {
        for (int i = 0; i < 500 && JointValues(object)[axis] != value; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return JointValues(object)[axis];
    };
    SendKey(display, window, 'z');
    EXPECT_FLOAT_EQ(waitFor(5, 0, -5), -5);
    // Each key is followed by its opposite, which tests both directions and brings the joint back
    // to 0.
    SendKey(display, window, 'Z');
    EXPECT_FLOAT_EQ(waitFor(5, 0, 0), 0);
    SendKey(display, window, 'N');
    EXPECT_FLOAT_EQ(waitFor(0, 2, 5), 5);
    SendKey(display, window, 'n');
    EXPECT_FLOAT_EQ(waitFor(0, 2, 0), 0);

    // A key outside the map redraws the 3D window and changes nothing the panel shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The pause before lets redraws caused by the earlier keys finish; counted later, they would
    // look like the work of key '7'.
    const long main0 = Viewer().mainFrames.load(), panel0 = Viewer().panelFrames.load();
    SendKey(display, window, '7');
    for (int i = 0; i < 500 && Viewer().mainFrames.load() == main0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(Viewer().mainFrames.load(), main0);
    // Read after the 3D window has drawn its new frame, so the key is known to have been handled
    // by then.
    EXPECT_EQ(Viewer().panelFrames.load(), panel0);
}

TEST_F(ViewerPixels, CameraKeysMoveTheViewAndFiveBringsTheEyeBack) {
    const Picture rest = ReadMainWindow();
    OnViewerThread([] {
        // '4' moves the eye one unit along x and '8' one along y, so '5' has two coordinates to
        // restore.
        manovis::OnViewKey('4', 0, 0);
        manovis::OnViewKey('8', 0, 0);
    });
    EXPECT_FALSE(ReadMainWindow() == rest);
    OnViewerThread([] { manovis::OnViewKey('5', 0, 0); });
    EXPECT_EQ(ReadMainWindow(), rest);
    OnViewerThread([] { manovis::OnViewKey('+', 0, 0); });
    const Picture tilted = ReadMainWindow();
    EXPECT_FALSE(tilted == rest);
    OnViewerThread([] { manovis::OnViewKey('5', 0, 0); });
    EXPECT_EQ(ReadMainWindow(), tilted) << "5 keeps the tilt";
    // Since '5' leaves the tilt alone, the opposite key is needed to get back to the first
    // picture.
    OnViewerThread([] { manovis::OnViewKey('-', 0, 0); });
    EXPECT_EQ(ReadMainWindow(), rest);
}

TEST_F(ViewerPixels, HeightZeroKeepsTheProjection) {
    // Reads the matrix of the current context, so it may be called just from code that runs on the
    // viewer's thread.
    auto projection = [] {
        std::array<GLdouble, 16> m{};
        glGetDoublev(GL_PROJECTION_MATRIX, m.data());
        return m;
    };
    std::array<GLdouble, 16> before{}, flat{}, square{};
    OnViewerThread([&] {
        before = projection();
        // A window of height 0 has no aspect ratio, since the width would be divided by zero. The
        // earlier projection must stay in force, with finite numbers in it.
        manovis::ReshapeView(800, 0);
        flat = projection();
        manovis::ReshapeView(600, 600);
        square = projection();
        // Restored within the same call on the viewer's thread, so no frame is drawn with the
        // square projection.
        manovis::ReshapeView(800, 600);
    });
    EXPECT_EQ(flat, before);
    for (double v : flat) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NE(square, before);
    // Elements 0 and 5 are the horizontal and vertical scales. They are equal for a square window,
    // while at 800 by 600 the first is three quarters of the second.
    EXPECT_NEAR(square[0], square[5], 1e-9);  // aspect 1
}

TEST_F(ViewerPixels, ResizingThe3DWindowLeavesThePanelWhereItIs) {
    struct Geometry {
        int x, y, width, height;
    };
    auto panelGeometry = [] {
        // glutGet reports on the current window, so the panel is selected for the reading. The 3D
        // window is selected again afterwards because the width polled below is read from
        // whichever window is current.
        glutSetWindow(Viewer().panelWindow);
        Geometry g{glutGet(GLUT_WINDOW_X), glutGet(GLUT_WINDOW_Y), glutGet(GLUT_WINDOW_WIDTH),
                   glutGet(GLUT_WINDOW_HEIGHT)};
        glutSetWindow(Viewer().mainWindow);
        return g;
    };
    Geometry before{}, after{};
    OnViewerThread([&] {
        before = panelGeometry();
        // This is a request that takes effect once GLUT goes back to its event loop, so the panel
        // is not measured again inside this call.
        glutReshapeWindow(640, 480);
    });
    // The new size reaches the window through the X server.
    int width = 0;
    // Asks for up to about 2 seconds. Each question is a separate call on the viewer's thread,
    // which leaves it free to handle the resize in between.
    for (int i = 0; i < 200 && width != 640; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        OnViewerThread([&] { width = glutGet(GLUT_WINDOW_WIDTH); });
    }
    EXPECT_EQ(width, 640);
    OnViewerThread([&] {
        // The panel is measured while the 3D window is still small, before the request for the old
        // size.
        after = panelGeometry();
        glutReshapeWindow(800, 600);
    });
    // Waits for the old size as well, so that the next picture is again 800 by 600.
    for (int i = 0; i < 200 && width != 800; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        OnViewerThread([&] { width = glutGet(GLUT_WINDOW_WIDTH); });
    }
    EXPECT_EQ(before.width, 175);
    EXPECT_EQ(before.height, 590);
    EXPECT_EQ(after.width, 175);
    EXPECT_EQ(after.height, 590);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    const Picture panel = ReadPanel();
    EXPECT_EQ(panel.width, 175);
    EXPECT_EQ(panel.height, 590);
}

long MainFrames() {
    return Viewer().mainFrames.load();
}

TEST_F(ViewerPixels, RedrawsOnlyWhenSomethingChanged) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    long start = MainFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // One frame is tolerated, for a redraw that was already due when the count began.
    EXPECT_LE(MainFrames() - start, 1) << "redraws while nothing changes";

    // The same angles again and again: nothing to redraw.
    float angles[15] = {};
    start = MainFrames();
    for (int i = 0; i < 30; ++i) {
        manovis::SetAxe(angles);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_LE(MainFrames() - start, 1);

    // Changing angles every 10 ms: redrawn, but no more often than the frame tick.
    start = MainFrames();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i) {
        // The first round sends 0, the angle already in force, so 49 of the 50 calls change
        // something.
        angles[6] = static_cast<float>(-i);
        manovis::SetAxe(angles);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The time is measured because sleeps may last longer than asked; the number of allowed frames
    // grows with it.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Gives the last change time to be drawn before the frames are counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long frames = MainFrames() - start;
    EXPECT_GE(frames, 3);
    // One frame per tick of the measured time, plus 3 for ticks at either end and for the wait
    // after the loop.
    EXPECT_LE(frames, static_cast<long>(seconds * 1000 / manovis::kFrameIntervalMs) + 3);
}

TEST_F(ViewerPixels, SecondHandBringsTheViewerForwardAndReturns) {
    XDisplay* display = TestDisplay();
    ASSERT_NE(display, nullptr);
    const XWindow viewer = MainXWindow();
    // A second window is placed over the viewer, so that coming forward can be seen in the
    // stacking order.
    const XWindow cover = MapPlainWindow(display, 50, 50, 900, 700);
    auto above = [&] {
        // Requests already sent must have been carried out before the order is read, or the answer
        // could be out of date.
        Sync(display);
        const std::vector<XWindow> order = TopLevelWindows(display);
        int v = -1, c = -1;
        for (int i = 0; i < static_cast<int>(order.size()); ++i) {
            if (order[i] == viewer) v = i;
            if (order[i] == cover) c = i;
        }
        // The list runs from the bottom window to the top one, so the higher index is in front. If
        // the viewer is not found its index stays -1 and the result is false.
        return v > c;
    };
    // If the viewer were already in front, the wait below would succeed without Hand having done
    // anything.
    ASSERT_FALSE(above());
    manovis::Hand();  // returns: the viewer runs already
    bool raised = false;
    for (int i = 0; i < 200 && !raised; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        raised = above();
    }
    EXPECT_TRUE(raised);
    // The second call must reuse the running viewer; a second window with the same title would
    // mean that it started another.
    EXPECT_EQ(FindWindowsByTitle(display, manovis::kViewerTitle).size(), 1u);
    // Removed so that it does not stay in front of the viewer for later tests.
    DestroyWindow(display, cover);
}

}  // namespace
}  // namespace viewer_test
