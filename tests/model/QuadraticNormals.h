// The vertex normal definition taken word for word: for each vertex, a walk over
// every face of its object. Quadratic; the reference of the tests and the
// benchmark. Gives NaN where the definition divides zero by zero.
#pragma once

#include <cmath>
#include <vector>

#include "HandModel.h"

inline std::vector<ModelVec3> QuadraticVertexNormals(const ModelObject& object) {
    std::vector<ModelVec3> faceNormals;
    faceNormals.reserve(object.faces.size());
    for (const ModelFace& face : object.faces) {
        const ModelVec3& p0 = object.vertices[face.index[0]];
        const ModelVec3& p1 = object.vertices[face.index[1]];
        const ModelVec3& p2 = object.vertices[face.index[2]];
        const ModelVec3 a{p0.x - p2.x, p0.y - p2.y, p0.z - p2.z};
        const ModelVec3 b{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
        faceNormals.push_back(
            {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x});
    }
    std::vector<ModelVec3> normals(object.vertexCount);
    for (int i = 0; i < object.vertexCount; ++i) {
        ModelVec3 sum{0.0f, 0.0f, 0.0f};
        int count = 0;
        for (size_t f = 0; f < object.faces.size(); ++f) {
            const ModelFace& face = object.faces[f];
            if (face.index[0] == i || face.index[1] == i || face.index[2] == i) {
                sum.x += faceNormals[f].x;
                sum.y += faceNormals[f].y;
                sum.z += faceNormals[f].z;
                count += 1;
            }
        }
        const float divisor = -static_cast<float>(count);
        const ModelVec3 mean{sum.x / divisor, sum.y / divisor, sum.z / divisor};
        const float length = std::sqrt(mean.x * mean.x + mean.y * mean.y + mean.z * mean.z);
        normals[i] = {mean.x / length, mean.y / length, mean.z / length};
    }
    return normals;
}
