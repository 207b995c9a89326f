// Vertex normals of every object: per vertex, the negated, normalised sum of the
// (area-weighted) normals of the faces that name it, each face counted once.
//
// Each face adds its normal to its distinct vertices, in face order, so every
// vertex sees the same additions in the same order as a walk over all faces for
// each vertex would give, at a cost linear in vertices plus faces.
//
// Where that definition gives no number (a vertex that no face names, faces that
// cancel out, coordinates that are not finite), the normal is (0, 0, 0): such a
// vertex is never drawn, or is drawn without a direction to light it by.
#include <cmath>
#include <vector>

#include "HandModel.h"

namespace {

ModelVec3 FaceNormal(const ModelVec3& p0, const ModelVec3& p1, const ModelVec3& p2) {
    const ModelVec3 a{p0.x - p2.x, p0.y - p2.y, p0.z - p2.z};
    const ModelVec3 b{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    return ModelVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void ComputeObjectNormals(ModelObject& object) {
    const size_t vertexCount = object.vertices.size();
    std::vector<ModelVec3> sums(vertexCount, ModelVec3{0.0f, 0.0f, 0.0f});
    std::vector<int> counts(vertexCount, 0);

    for (const ModelFace& face : object.faces) {
        const int a = face.index[0], b = face.index[1], c = face.index[2];
        if (a < 0 || b < 0 || c < 0 || static_cast<size_t>(a) >= vertexCount ||
            static_cast<size_t>(b) >= vertexCount || static_cast<size_t>(c) >= vertexCount) {
            continue;  // the reader never keeps such a face
        }
        const ModelVec3 n = FaceNormal(object.vertices[a], object.vertices[b], object.vertices[c]);
        const int distinct[3] = {a, b != a ? b : -1, (c != a && c != b) ? c : -1};
        for (int v : distinct) {
            if (v < 0) continue;
            sums[v].x += n.x;
            sums[v].y += n.y;
            sums[v].z += n.z;
            counts[v] += 1;
        }
    }

    object.normals.assign(vertexCount, ModelVec3{0.0f, 0.0f, 0.0f});
    for (size_t i = 0; i < vertexCount; ++i) {
        if (counts[i] == 0) continue;
        const float divisor = -static_cast<float>(counts[i]);
        const ModelVec3 mean{sums[i].x / divisor, sums[i].y / divisor, sums[i].z / divisor};
        const float length = std::sqrt(mean.x * mean.x + mean.y * mean.y + mean.z * mean.z);
        const ModelVec3 unit{mean.x / length, mean.y / length, mean.z / length};
        if (std::isfinite(unit.x) && std::isfinite(unit.y) && std::isfinite(unit.z)) {
            object.normals[i] = unit;
        }
    }
}

}  // namespace

void ComputeVertexNormals(HandModel& model) {
    for (ModelObject& object : model.objects) ComputeObjectNormals(object);
}
