// The generated hand.3ds through the viewer's own loader: every object bound to
// its material, the skin textured, the knuckles plain, the normals those of the
// independent reader.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "HandModel.h"
#include "ThreeDsTestReader.h"

namespace {

const std::string kHandPath = std::string(CHIROLAB_DATA_DIR) + "/hand.3ds";

TEST(HandViewerLoader, LoadsTwentyObjectsBoundToTheirMaterials) {
    HandModel model;
    ASSERT_TRUE(LoadModel(model, kHandPath.c_str()));
    // Fatal checks, because the lines below index both materials and expect knuckles at fixed
    // places among the twenty objects.
    ASSERT_EQ(model.objectCount, 20);
    ASSERT_EQ(model.materialCount, 2);
    EXPECT_STREQ(model.materials[0].textureFile, "skin.bmp");
    EXPECT_STREQ(model.materials[1].textureFile, "");
    for (int k = 0; k < model.objectCount; ++k) {
        const ModelObject& o = model.objects[k];
        // Every fourth object from 4 to 16 is a knuckle, but object 0 is not, so a plain k % 4 ==
        // 0 would misplace one.
        const bool knuckle = k == 4 || k == 8 || k == 12 || k == 16;
        SCOPED_TRACE(o.name);
        EXPECT_EQ(o.materialIndex, knuckle ? 1 : 0);
        EXPECT_EQ(o.textured, !knuckle);
        // Holds for the untextured knuckles too: they carry one map coordinate per vertex although
        // no texture uses it.
        EXPECT_EQ(o.mapCoordCount, o.vertexCount);
        for (float r : o.rotation) EXPECT_EQ(r, 0.0f);
    }
}

TEST(HandViewerLoader, GeometryAndNormalsMatchTheIndependentReader) {
    HandModel model;
    ASSERT_TRUE(LoadModel(model, kHandPath.c_str()));
    const testreader::Model reference = testreader::ReadModelFile(kHandPath);
    // Objects are paired by index, so the counts must agree before reference.objects[k] is read,
    // and both readers must keep the same order.
    ASSERT_EQ(static_cast<size_t>(model.objectCount), reference.objects.size());
    for (int k = 0; k < model.objectCount; ++k) {
        const ModelObject& o = model.objects[k];
        const testreader::Object& r = reference.objects[k];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(std::string(o.name), r.name);
        ASSERT_EQ(static_cast<size_t>(o.vertexCount), r.vertices.size());
        ASSERT_EQ(static_cast<size_t>(o.faceCount), r.faces.size());
        // Mismatches are counted to give one failure per object; a vertex wrong in both position
        // and normal counts twice.
        int different = 0;
        for (int v = 0; v < o.vertexCount; ++v) {
            const ModelVec3 p = o.vertices[v], n = o.normals[v];
            const testreader::V3 rp = r.vertices[v], rn = r.normals[v];
            // The three axis differences are summed: 4e-7 on each makes 1.2e-6 and counts as
            // different.
            if (std::fabs(p.x - rp.x) + std::fabs(p.y - rp.y) + std::fabs(p.z - rp.z) > 1e-6)
                ++different;
            if (std::fabs(n.x - rn.x) + std::fabs(n.y - rn.y) + std::fabs(n.z - rn.z) > 1e-4)
                ++different;
        }
        EXPECT_EQ(different, 0);
    }
}

}  // namespace
