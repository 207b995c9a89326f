// Writes small 3D Studio files for the viewer tests: boxes and quads in the model's
// axes, coloured or textured materials, face-material chunks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace viewer_test {

struct Vec3 {
    float x, y, z;
};

struct MeshMaterial {
    std::string name;
    unsigned char colour[3];
    std::string textureFile;  // empty: no texture-map chunk
};

struct Mesh {
    std::string name;
    std::vector<Vec3> vertices;              // model axes (the writer stores the file's axes)
    std::vector<int> triangles;              // three indices a face, counter-clockwise from outside
    std::vector<float> mapCoords;            // u, v per vertex; empty: no texture coordinates
    std::vector<std::string> faceMaterials;  // one face-material chunk each, in order
};

// A closed box between two corners, faces outward.
Mesh Box(const std::string& name, Vec3 low, Vec3 high, const std::string& material);
// A square in the plane z = z0 that faces towards -Z (its back seen from the camera).
Mesh QuadFacingAway(const std::string& name, float x0, float x1, float y0, float y1, float z0,
                    const std::string& material);

std::vector<uint8_t> Write3ds(const std::vector<MeshMaterial>& materials,
                              const std::vector<Mesh>& meshes);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// A 24-bit bottom-up BMP of one colour.
std::vector<uint8_t> SolidBmp(int width, int height, unsigned char r, unsigned char g,
                              unsigned char b);

// The colours the test hand gives each part, so that pictures can be read by colour.
// Neutral: white or grey, whatever the light (the untextured tip, the grey square).
enum class Part { None, Thumb, Index, Middle, Ring, Little, Palm, Neutral };
// Which part a pixel shows: by the channels that are lit, whatever the shading.
Part ClassifyPixel(const uint8_t* rgb);

// The finger chains of the test hand: pivots of the drawing, then the tip.
struct TestChain {
    const char* name;
    int objects[3];
    Vec3 points[4];
    Part parts[3];  // what each segment shows
};
extern const TestChain kTestChains[5];

// The test hand: 20 objects at the pivots of the drawing. Thumb green, index red,
// middle textured from "blue.bmp" (white material), ring yellow whose texture
// "absent.bmp" is missing, little finger magenta on material 100 (textured, beyond
// the texture table), little tip textured then matched to nothing (material -1),
// palm and knuckles cyan, object 4 a grey square that faces away from the camera.
// objectCount keeps the first objects only.
void WriteTestHand(const std::string& folder, int objectCount = 20);

}  // namespace viewer_test
