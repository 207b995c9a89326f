// A model with fewer than the hand's 20 objects: the viewer draws what it has, the panel
// lists what it has under every heading, and SetAxe and the keys leave the rest alone.
#include <gtest/gtest.h>

#include <map>

#include "Hand3dsWriter.h"
#include "ViewerHarness.h"
#include "ViewerState.h"
#include "ViewerWindows.h"

namespace viewer_test {
namespace {

// Runs the viewer on a hand of objects 0 to 5 and checks its main window, its panel and its joint
// values. The fixture calls StartViewer before each test, and the tests then read the windows as
// pictures or send angles and keys. The last test changes joint values in the running viewer and
// ends by feeding 15 zeros.
constexpr int kObjects = 6;  // palm, thumb 1 to 3, the square, index segment 1

class ShortModel : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests read the windows
    // without checking for a viewer again.
    void SetUp() override {
        ASSERT_TRUE(StartViewer([](const std::string& folder) {
            WriteTestHand(folder, kObjects);
            WriteFile(folder + "/absent.bmp", SolidBmp(4, 4, 255, 255, 0));
        })) << "no X server (Xvfb) or the viewer did not draw";
    }
};

// Only parts that were seen get an entry, so a count() of 0 means that not one pixel was classed
// as that part.
std::map<Part, int> CountParts(const Picture& picture) {
    std::map<Part, int> counts;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) ++counts[ClassifyPixel(picture.At(x, y))];
    return counts;
}

// Looks for a pure white pixel in a band 0.015 of the height deep, less than the 0.025 between
// lines, so a neighbour's start is not reached: at height 400, y = 0.6 covers rows 240 to about
// 246 and the next line starts at 250. Rows are not clipped, so y + 0.015 must stay below 1.
bool RowHasWhite(const Picture& panel, double y) {
    for (int row = static_cast<int>(y * panel.height);
         row <= static_cast<int>((y + 0.015) * panel.height); ++row)
        for (int x = 0; x < panel.width - 2; ++x) {
            const uint8_t* c = panel.At(x, row);
            if (c[0] == 255 && c[1] == 255 && c[2] == 255) return true;
        }
    return false;
}

TEST_F(ShortModel, DrawsTheObjectsItHas) {
    const std::map<Part, int> counts = CountParts(ReadMainWindow());
    EXPECT_GT(counts.count(Part::Palm) ? counts.at(Part::Palm) : 0, 1000);
    EXPECT_GT(counts.count(Part::Thumb) ? counts.at(Part::Thumb) : 0, 500);
    EXPECT_GT(counts.count(Part::Index) ? counts.at(Part::Index) : 0, 100);
    for (Part absent : {Part::Middle, Part::Ring, Part::Little}) {
        EXPECT_EQ(counts.count(absent), 0u);
    }
}

TEST_F(ShortModel, PanelListsEveryHeadingAndTheLinesOfPresentObjects) {
    const Picture panel = ReadPanel();
    // The line at 0.625 belongs to object 5, the last one present, and the line at 0.6 to object
    // 6. The headings at 0.525, 0.4 and 0.275 are shown with no value line under them.
    const struct {
        double y;
        bool shown;
    } rows[] = {{0.85, true}, {0.825, true}, {0.775, true},  {0.75, true},   {0.7, true},
                {0.65, true}, {0.625, true}, {0.6, false},   {0.575, false}, {0.525, true},
                {0.5, false}, {0.4, true},   {0.375, false}, {0.275, true},  {0.2, false}};
    for (const auto& row : rows) EXPECT_EQ(RowHasWhite(panel, row.y), row.shown) << row.y;
}

TEST_F(ShortModel, SetAxeAndKeysLeaveMissingObjectsAlone) {
    float angles[15];
    // All 15 are set, though only angles 9, 12 and 13 have an object here (5, 2 and 3).
    for (float& a : angles) a = -30;
    manovis::SetAxe(angles);
    EXPECT_FLOAT_EQ(JointValues(5)[0], -30);  // index segment 1 exists
    EXPECT_FLOAT_EQ(JointValues(2)[1], -30);
    OnViewerThread([] {
        for (char key : {'s', 'e', 'b', 'M', 'z'})
            manovis::OnViewKey(static_cast<unsigned char>(key), 0, 0);
    });
    // Together the five keys take 5 off the -30 that SetAxe stored.
    EXPECT_FLOAT_EQ(JointValues(5)[0], -35);
    {
        // The inner braces release the lock before the calls below, since a std::mutex must not be
        // locked twice by one thread.
        ViewerState& viewer = Viewer();
        std::lock_guard<std::mutex> guard(viewer.lock);
        EXPECT_EQ(viewer.model.objectCount, kObjects);
        EXPECT_EQ(viewer.model.objects.size(), static_cast<std::size_t>(kObjects));
    }
    // Still drawing.
    EXPECT_GT(ReadMainWindow().width, 0);
    float rest[15] = {};
    manovis::SetAxe(rest);
}

}  // namespace
}  // namespace viewer_test
