// The chunk streams of the tests, read by an independent 3D Studio reader: the
// files the tests build are real 3D Studio files, and both readers agree on the
// objects, their vertices and faces, and the materials.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <set>
#include <string>

#include "ChunkBuilder.h"
#include "HandModel.h"
#include "MessageCapture.h"

using namespace chunks;

namespace {

Bytes SampleFile() {
    std::vector<Chunk> editor = {Material("Peau", "skin.bmp", {230, 180, 150}),
                                 Material("Ongle", "", {250, 240, 240})};
    for (int k = 0; k < 4; ++k) {
        std::vector<std::array<float, 3>> vertices;
        std::vector<std::array<float, 2>> coords;
        std::vector<std::array<uint16_t, 3>> faces;
        const int ring = 6 + k;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < ring; ++c) {
                vertices.push_back({float(c) + k, float(r), float(c * r) * 0.1f});
                coords.push_back({float(c) / ring, float(r) / 2});
            }
        }
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c + 1 < ring; ++c) {
                const auto at = [&](int cc, int rr) { return uint16_t(rr * ring + cc); };
                faces.push_back({at(c, r), at(c + 1, r), at(c + 1, r + 1)});
                faces.push_back({at(c, r), at(c + 1, r + 1), at(c, r + 1)});
            }
        }
        std::vector<uint16_t> all;
        for (size_t f = 0; f < faces.size(); ++f) all.push_back(uint16_t(f));
        editor.push_back(Object("Objet" + std::to_string(k),
                                {VertexList(vertices), MapCoords(coords),
                                 FaceList(faces, {FaceMaterial(k % 2 ? "Ongle" : "Peau", all)})}));
    }
    return Primary({Version(3), Editor(editor)}).Serialise();
}

}  // namespace

TEST(ModelCrossCheck, IndependentReaderAgrees) {
    MessageCapture messages;
    const Bytes bytes = SampleFile();
    HandModel model;
    ASSERT_TRUE(LoadModelFromMemory(model, bytes.data(), bytes.size(), "sample.3ds"));

    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "3ds");
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();

    std::set<std::string> theirMaterials;
    for (unsigned m = 0; m < scene->mNumMaterials; ++m) {
        aiString name;
        scene->mMaterials[m]->Get(AI_MATKEY_NAME, name);
        theirMaterials.insert(name.C_Str());
    }
    for (const ModelMaterial& material : model.materials) {
        EXPECT_EQ(theirMaterials.count(material.name), 1u) << material.name;
    }

    // One mesh per object and material, in file order; every object here uses one
    // material. The other reader keeps the file's axes and un-shares the vertices.
    ASSERT_EQ(model.objectCount, 4);
    ASSERT_EQ(scene->mNumMeshes, 4u);
    for (int k = 0; k < model.objectCount; ++k) {
        const ModelObject& object = model.objects[k];
        SCOPED_TRACE(object.name);
        const aiMesh* mesh = scene->mMeshes[k];
        ASSERT_EQ(mesh->mNumFaces, static_cast<unsigned>(object.faceCount));
        aiString material;
        scene->mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_NAME, material);
        ASSERT_GE(object.materialIndex, 0);
        EXPECT_STREQ(material.C_Str(), model.materials[object.materialIndex].name);
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            ASSERT_EQ(mesh->mFaces[f].mNumIndices, 3u);
            for (int j = 0; j < 3; ++j) {
                const aiVector3D& theirs = mesh->mVertices[mesh->mFaces[f].mIndices[j]];
                const ModelVec3& ours = object.vertices[object.faces[f].index[j]];
                // Ours are held as (x, z, -y) of the file's (x, y, z).
                EXPECT_FLOAT_EQ(theirs.x, ours.x);
                EXPECT_FLOAT_EQ(theirs.y, -ours.z);
                EXPECT_FLOAT_EQ(theirs.z, ours.y);
            }
        }
    }
    EXPECT_TRUE(messages.boxes().empty());
}
