// The viewer's model: objects (parts of the hand) and materials read from a
// 3D Studio file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ModelVec3 {
    float x, y, z;
};

struct ModelVec2 {
    float u, v;
};

struct ModelFace {
    int index[3];  // 0-based vertex indices, read from the file as unsigned 16-bit values
};

struct ModelMaterial {
    char name[255] = {};
    char textureFile[255] = {};  // empty when the material has no texture
    unsigned char colour[3] = {};
};

struct ModelObject {
    float rotation[3] = {};  // joint rotation about X, Y, Z in degrees
    int vertexCount = 0;
    int faceCount = 0;
    int mapCoordCount = 0;
    int materialIndex = 0;  // -1 when the face-material name matched no material
    bool textured = false;
    char name[255] = {};
    std::vector<ModelVec3> vertices;  // model axes: file (x, y, z) held as (x, z, -y)
    std::vector<ModelVec3> normals;
    std::vector<ModelVec2> mapCoords;  // empty when the object has none
    std::vector<ModelFace> faces;
};

struct HandModel {
    int objectCount = 0;
    int materialCount = 0;
    std::vector<ModelMaterial> materials;
    std::vector<ModelObject> objects;
};

// Reads a 3D Studio file into model (appending to what it holds) and computes the
// vertex normals. False, after an "Error" box, when the file cannot be opened, is
// not a 3D Studio file or is malformed: the reading then stops at the first
// inconsistency and the materials and objects read whole before it stay in the
// model (the one being read is dropped). Every kept face names vertices (and
// texture coordinates, when the object has them) that exist.
bool LoadModel(HandModel& model, const char* path);

// The same over bytes in memory; name stands for the path in the messages.
bool LoadModelFromMemory(HandModel& model, const uint8_t* data, size_t size, const char* name);

// Unit vertex normals: the negated, normalised, area-weighted sum of the normals of
// the faces around each vertex (a face counted once even when it names the vertex
// twice), in time linear in vertices plus faces. A vertex that no face names, or
// whose faces cancel out, gets (0, 0, 0).
void ComputeVertexNormals(HandModel& model);
