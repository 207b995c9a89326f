// The generated hand.3ds read by an independent 3D Studio reader (assimp): the same
// objects, vertices, faces and materials as the file holds.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "ThreeDsTestReader.h"

namespace {

using testreader::V3;

const std::string kDataDir = CHIROLAB_DATA_DIR;

const testreader::Model& Hand() {
    static const testreader::Model model = testreader::ReadModelFile(kDataDir + "/hand.3ds");
    return model;
}

TEST(HandModel, AssimpReadsTheSameObjectsAndMaterials) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(kDataDir + "/hand.3ds", 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    const auto& model = Hand();
    // assimp gives one mesh per object and material, each face with vertices of
    // its own, and names its nodes after the keyframer's object nodes.
    ASSERT_EQ(scene->mNumMeshes, model.objects.size());
    ASSERT_EQ(scene->mRootNode->mNumChildren, model.objects.size());
    std::map<std::string, const aiNode*> nodes;
    for (unsigned n = 0; n < scene->mRootNode->mNumChildren; ++n) {
        const aiNode* node = scene->mRootNode->mChildren[n];
        ASSERT_EQ(node->mNumMeshes, 1u) << node->mName.C_Str();
        nodes[node->mName.C_Str()] = node;
    }
    std::set<std::string> materialNames;
    for (unsigned m = 0; m < scene->mNumMaterials; ++m) {
        aiString name;
        scene->mMaterials[m]->Get(AI_MATKEY_NAME, name);
        materialNames.insert(name.C_Str());
        aiString texture;
        const bool textured = scene->mMaterials[m]->GetTexture(aiTextureType_DIFFUSE, 0,
                                                               &texture) == aiReturn_SUCCESS;
        if (std::string(name.C_Str()) == "Peau") {
            EXPECT_TRUE(textured);
            EXPECT_EQ(std::string(texture.C_Str()), "skin.bmp");
        }
        if (std::string(name.C_Str()) == "Jointure") {
            EXPECT_FALSE(textured);
        }
    }
    EXPECT_TRUE(materialNames.count("Peau"));
    EXPECT_TRUE(materialNames.count("Jointure"));

    for (const testreader::Object& o : model.objects) {
        SCOPED_TRACE(o.name);
        ASSERT_TRUE(nodes.count(o.name));
        const aiNode* node = nodes[o.name];
        const aiMesh* mesh = scene->mMeshes[node->mMeshes[0]];
        EXPECT_EQ(mesh->mNumFaces, o.faces.size());
        // The same points as the file holds, in the file's own axes, in place.
        std::set<std::tuple<float, float, float>> ours, theirs;
        for (const V3& v : o.vertices)
            ours.insert(
                {static_cast<float>(v.x), static_cast<float>(-v.z), static_cast<float>(v.y)});
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D p = node->mTransformation * mesh->mVertices[v];
            theirs.insert({p.x, p.y, p.z});
        }
        EXPECT_EQ(theirs.size(), o.vertices.size());
        EXPECT_EQ(theirs, ours);
        EXPECT_TRUE(mesh->HasTextureCoords(0));
        aiString material;
        scene->mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_NAME, material);
        EXPECT_EQ(std::string(material.C_Str()), o.faceMaterials.at(0));
    }
}

}  // namespace
