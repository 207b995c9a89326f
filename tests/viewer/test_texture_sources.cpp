// Where the textures come from and which one an object shows: texture names that are a
// FIFO, a device or a folder are refused with the image layer's "Error" message and their
// materials drawn untextured, without the viewer ever waiting on them; a textured object
// whose last face-material chunk names a material without a texture is drawn white, with
// that material's texture entry (0: none).
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Hand3dsWriter.h"
#include "RestPicture.h"
#include "ViewerHarness.h"
#include "ViewerState.h"

namespace viewer_test {
namespace {

// Material index: its texture.
enum Material { kSkin, kRed, kFifo, kZero, kFolder };

void WriteModel(const std::string& folder) {
    const std::vector<MeshMaterial> materials = {
        {"skin", {255, 255, 255}, "blue.bmp"},   {"red", {230, 0, 0}, ""},
        {"fifo", {0, 230, 0}, "fifo.bmp"},       {"zero", {230, 230, 0}, "/dev/zero"},
        {"folder", {230, 0, 230}, "folder.bmp"},
    };
    auto segment = [](const std::string& name, const TestChain& chain, int s,
                      const std::vector<std::string>& faceMaterials) {
        const Vec3 a = chain.points[s], b = chain.points[s + 1];
        Mesh mesh =
            Box(name, {std::min(a.x, b.x) - 0.2f, std::min(a.y, b.y) - 0.2f, std::min(a.z, b.z)},
                {std::max(a.x, b.x) + 0.2f, std::max(a.y, b.y) + 0.2f, std::max(a.z, b.z)},
                faceMaterials.front());
        mesh.faceMaterials = faceMaterials;
        return mesh;
    };
    std::vector<Mesh> meshes;
    Mesh palm = Box("palm", {-1.2f, -0.3f, 0.2f}, {1.7f, 0.3f, 4.0f}, "skin");
    palm.faceMaterials = {"skin", "red"};  // textured first, then a material without texture
    meshes.push_back(palm);
    meshes.push_back(segment("thumb1", kTestChains[0], 0, {"fifo"}));
    meshes.push_back(segment("thumb2", kTestChains[0], 1, {"zero"}));
    meshes.push_back(segment("thumb3", kTestChains[0], 2, {"folder"}));
    meshes.push_back(QuadFacingAway("away", 2.4f, 3.4f, -0.5f, 0.5f, 1.0f, "red"));
    meshes.push_back(segment("index1", kTestChains[1], 0, {"red", "skin"}));
    WriteFile(folder + "/hand.3ds", Write3ds(materials, meshes));
    WriteFile(folder + "/blue.bmp", SolidBmp(8, 8, 0, 0, 255));
    mkfifo((folder + "/fifo.bmp").c_str(), 0600);
    mkdir((folder + "/folder.bmp").c_str(), 0700);
}

class TextureSources : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartViewer([](const std::string& folder) {
            Folder() = folder;
            WriteModel(folder);
        })) << "the viewer did not draw: it waits on a texture that is no file";
    }
    // The viewer's folder, from the first set-up (the viewer starts once per process).
    static std::string& Folder() {
        static std::string folder;
        return folder;
    }
};

Part PartAtSegment(const Picture& picture, const TestChain& chain, int s) {
    const WindowPoint p = ProjectRest(picture, Midpoint(chain.points[s], chain.points[s + 1]));
    return ClassifyPixel(picture.At(p.x, p.y));
}

TEST_F(TextureSources, FilesThatAreNoRegularFilesAreRefusedAndDrawnUntextured) {
    std::vector<std::string> errors;
    for (const Message& m : ShownMessages()) {
        if (m.caption == "Error") errors.push_back(m.text);
    }
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "Failed to open DIB file " + Folder() + "/fifo.bmp.\n");
    EXPECT_EQ(errors[1], "Failed to open DIB file /dev/zero.\n");
    EXPECT_EQ(errors[2], "Failed to open DIB file " + Folder() + "/folder.bmp.\n");
    const GLuint* table = Viewer().textureTable;
    EXPECT_NE(table[kSkin], 0u);
    for (int m : {kRed, kFifo, kZero, kFolder}) EXPECT_EQ(table[m], 0u) << m;
    // In their materials' colours.
    const Picture picture = ReadMainWindow();
    EXPECT_EQ(PartAtSegment(picture, kTestChains[0], 0), Part::Thumb);   // green
    EXPECT_EQ(PartAtSegment(picture, kTestChains[0], 1), Part::Ring);    // yellow
    EXPECT_EQ(PartAtSegment(picture, kTestChains[0], 2), Part::Little);  // magenta
}

TEST_F(TextureSources, ATexturedObjectShowsTheTextureOfItsLastMaterial) {
    const Picture picture = ReadMainWindow();
    // The palm: textured by "skin", then "red", which has none: white, lit, no texture.
    const WindowPoint palm = Project(RestScene(picture.width, picture.height), 0.2, 0.3, 2.5,
                                     picture.width, picture.height);
    EXPECT_EQ(ClassifyPixel(picture.At(palm.x, palm.y)), Part::Neutral);
    // Index segment 1: "red", then "skin": its blue texture.
    EXPECT_EQ(PartAtSegment(picture, kTestChains[1], 0), Part::Middle);
}

}  // namespace
}  // namespace viewer_test
