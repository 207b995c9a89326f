// The linear vertex normals against the definition walked face by face.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "HandModel.h"
#include "QuadraticNormals.h"

namespace {

// The counts are separate fields and must agree with the vectors. Normals stay empty until
// ComputeVertexNormals fills them.
ModelObject MakeObject(const std::vector<ModelVec3>& vertices,
                       const std::vector<ModelFace>& faces) {
    ModelObject object;
    object.vertices = vertices;
    object.vertexCount = static_cast<int>(vertices.size());
    object.faces = faces;
    object.faceCount = static_cast<int>(faces.size());
    return object;
}

// Comparing bytes is stricter than ==, which would accept -0 for 0. It demands the same operations
// in the same order, not just a close result.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool Finite(const ModelVec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Where the definition gives a number, the same bits; elsewhere (0, 0, 0).
void ExpectMatchesDefinition(const ModelObject& object) {
    // Computes the reference from the same vertices and faces, independently of the normals
    // already held in the object.
    const std::vector<ModelVec3> expected = QuadraticVertexNormals(object);
    ASSERT_EQ(object.normals.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const ModelVec3& got = object.normals[i];
        if (Finite(expected[i])) {
            EXPECT_TRUE(SameBits(got.x, expected[i].x) && SameBits(got.y, expected[i].y) &&
                        SameBits(got.z, expected[i].z))
                << got.x << " " << got.y << " " << got.z << " vs " << expected[i].x << " "
                << expected[i].y << " " << expected[i].z;
        } else {
            // A sum without length cannot be normalised and the division gives no finite number.
            // The tested code must store zeros there; -0 is accepted by this comparison.
            EXPECT_EQ(got.x, 0.0f);
            EXPECT_EQ(got.y, 0.0f);
            EXPECT_EQ(got.z, 0.0f);
        }
    }
}

}  // namespace

TEST(VertexNormals, RandomMeshesMatchTheDefinition) {
    // A fixed seed repeats the generator's sequence. The standard leaves the distributions'
    // algorithms open, so meshes may still differ between standard libraries.
    std::mt19937 random(20261220);
    size_t faceNamingAVertexTwice = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        std::uniform_int_distribution<int> vertexCountOf(1, 40);
        const int vertexCount = vertexCountOf(random);
        // Zero faces is possible, and the upper bound of three per vertex makes most vertices
        // shared in the fuller meshes.
        std::uniform_int_distribution<int> faceCountOf(0, 3 * vertexCount);
        std::uniform_int_distribution<int> indexOf(0, vertexCount - 1);
        std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
        // A few vertices share a position, so some faces are degenerate.
        std::vector<ModelVec3> vertices;
        for (int i = 0; i < vertexCount; ++i) {
            if (i > 0 && random() % 8 == 0) {
                // The remainder keeps the index among the vertices already added: a draw of 17 at
                // i = 5 picks vertex 2. The test i > 0 avoids a remainder by zero.
                vertices.push_back(vertices[indexOf(random) % i]);
            } else {
                vertices.push_back({coordinate(random), coordinate(random), coordinate(random)});
            }
        }
        std::vector<ModelFace> faces(faceCountOf(random));
        for (ModelFace& face : faces) {
            for (int& index : face.index) index = indexOf(random);
            if (random() % 5 == 0) {
                const unsigned to = random() % 3;
                // The offset is 1 or 2, so the source is another corner than the target. For to =
                // 2 and an offset of 2, corner (2 + 2) % 3 = 1 is copied.
                face.index[to] = face.index[(to + 1 + random() % 2) % 3];
            }
            const int* f = face.index;
            // Counts repeats drawn by chance as well as forced ones. With a single vertex, all
            // corners coincide in any face.
            if (f[0] == f[1] || f[1] == f[2] || f[0] == f[2]) ++faceNamingAVertexTwice;
        }
        HandModel model;
        model.objects.push_back(MakeObject(vertices, faces));
        model.objectCount = 1;
        ComputeVertexNormals(model);
        ExpectMatchesDefinition(model.objects[0]);
        for (const ModelVec3& n : model.objects[0].normals) {
            // Zero vectors mark vertices without a usable normal and are exempt from the unit
            // length check.
            if (n.x != 0.0f || n.y != 0.0f || n.z != 0.0f) {
                EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-5f);
            }
        }
    }
    EXPECT_GT(faceNamingAVertexTwice, 100u);  // the case was really exercised
}

TEST(VertexNormals, EdgeCases) {
    // Held (0,0,0), (1,0,0), (0,1,0) run counter-clockwise seen from +Z.
    const std::vector<ModelVec3> triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}};
    struct Case {
        const char* what;
        std::vector<ModelFace> faces;
        std::vector<ModelVec3> normals;
    };
    // Reversing a face swaps the factors of the cross product, turning (0, 0, 1) into (0, 0, -1).
    // Adding both gives a zero sum, which must come out as zeros and not as a division by zero. In
    // the degenerate case vertex 3 belongs just to the face {0, 0, 3}, so it gets no direction.
    const std::vector<Case> cases = {
        {"one face; vertex 3 unused", {{{0, 1, 2}}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}}},
        {"reversed face", {{{0, 2, 1}}}, {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, 0}}},
        {"faces that cancel out",
         {{{0, 1, 2}}, {{0, 2, 1}}},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"no faces", {}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        // A face naming vertex 0 twice has a zero normal but still counts; the sum
        // keeps the direction of the real face.
        {"degenerate face",
         {{{0, 1, 2}}, {{0, 0, 3}}},
         {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandModel model;
        model.objects.push_back(MakeObject(triangle, c.faces));
        model.objectCount = 1;
        ComputeVertexNormals(model);
        ASSERT_EQ(model.objects[0].normals.size(), c.normals.size());
        for (size_t i = 0; i < c.normals.size(); ++i) {
            EXPECT_FLOAT_EQ(model.objects[0].normals[i].x, c.normals[i].x) << i;
            EXPECT_FLOAT_EQ(model.objects[0].normals[i].y, c.normals[i].y) << i;
            EXPECT_FLOAT_EQ(model.objects[0].normals[i].z, c.normals[i].z) << i;
        }
        // The hand-written values allow rounding; this second check also ties them to the
        // definition bit for bit.
        ExpectMatchesDefinition(model.objects[0]);
    }
}

// Two faces meeting at an edge: the shared vertices take the area-weighted mean.
TEST(VertexNormals, SharedVerticesAreAreaWeighted) {
    // Face A in the plane z = 0 (area 0.5, normal +Z after negation), face B in the
    // plane x = 0 with twice the area (normal +X).
    const std::vector<ModelVec3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}};
    HandModel model;
    // The second face has edges (0, 1, 0) and (0, 0, 2) from vertex 0, with cross product (2, 0,
    // 0). The first gives (0, 0, 1).
    model.objects.push_back(MakeObject(vertices, {{{0, 1, 2}}, {{0, 2, 3}}}));
    model.objects.push_back(MakeObject(vertices, {{{0, 1, 2}}}));
    model.objectCount = 2;
    ComputeVertexNormals(model);
    const ModelVec3 shared = model.objects[0].normals[0];
    // The unnormalised sum at vertex 0 is (2, 0, 1), of length sqrt(5), so x is about 0.894 and z
    // about 0.447. Normalising the faces before adding would make the two equal.
    const float norm = std::sqrt(1.0f + 4.0f);
    EXPECT_FLOAT_EQ(shared.x, 2.0f / norm);
    EXPECT_FLOAT_EQ(shared.y, 0.0f);
    EXPECT_FLOAT_EQ(shared.z, 1.0f / norm);
    // Vertex 3 belongs to the second face alone and takes its direction unmixed.
    EXPECT_FLOAT_EQ(model.objects[0].normals[3].x, 1.0f);
    // Every object has its own normals.
    EXPECT_FLOAT_EQ(model.objects[1].normals[0].z, 1.0f);
    // The second object has the same vertices but no face on vertex 3, so a value carried over
    // from the first object would show up here.
    EXPECT_FLOAT_EQ(model.objects[1].normals[3].z, 0.0f);
}
