/*
 * Builds a small hand model in memory, writes it as a 3DS file with one BMP texture, and tells
 * from a rendered pixel's colour which part of the hand it shows. WriteTestHand makes materials
 * and meshes, Write3ds nests them as chunks, and WriteFile stores the bytes. The material colours,
 * the object order and kTestChains depend on one another: ClassifyPixel recognises parts by those
 * colours, and the chains name objects by their position in the mesh list. Changing one means
 * checking the others.
 */
#include "Hand3dsWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace viewer_test {
namespace {

// A 3DS chunk: a 16-bit id, a 32-bit length, then the contents. Numbers are stored low byte first
// by shifting, so the result does not depend on the machine.
struct Chunk {
    uint16_t id;
    // The contents without the 6-byte header. Children are held here already turned into bytes.
    std::vector<uint8_t> data;

    void U16(uint16_t v) {
        data.push_back(static_cast<uint8_t>(v));
        data.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Writes the float's bit pattern; memcpy reads it without breaking the aliasing rules.
    void F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Text(const std::string& s) {
        data.insert(data.end(), s.begin(), s.end());
        data.push_back(0);
    }
    // Copies the child as it is now. A child must be complete before it is added, since later
    // additions to it would not reach the parent.
    void Add(const Chunk& child) {
        std::vector<uint8_t> bytes = child.Bytes();
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> Bytes() const {
        Chunk header{id, {}};
        header.U16(id);
        // The length counts the header too: the version chunk with its 4 bytes of contents says
        // 10.
        header.U32(static_cast<uint32_t>(data.size() + 6));
        std::vector<uint8_t> out = header.data;
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

// Nested as material, then name, diffuse colour and, if there is a texture, its map with the file
// name.
Chunk MaterialChunk(const MeshMaterial& m) {
    Chunk material{0xAFFF, {}};
    Chunk name{0xA000, {}};
    name.Text(m.name);
    material.Add(name);
    Chunk diffuse{0xA020, {}};
    Chunk rgb{0x0011, {}};
    rgb.data = {m.colour[0], m.colour[1], m.colour[2]};
    diffuse.Add(rgb);
    material.Add(diffuse);
    // No texture means no map chunk at all, rather than one with an empty file name.
    if (!m.textureFile.empty()) {
        Chunk map{0xA200, {}};
        Chunk file{0xA300, {}};
        file.Text(m.textureFile);
        map.Add(file);
        material.Add(map);
    }
    return material;
}

// The object's name is plain text at the start of its contents, not a chunk of its own; the mesh
// chunk follows it.
Chunk ObjectChunk(const Mesh& mesh) {
    Chunk object{0x4000, {}};
    object.Text(mesh.name);
    Chunk trimesh{0x4100, {}};
    Chunk vertices{0x4110, {}};
    // The file counts vertices in 16 bits, so a mesh may have at most 65535. The same goes for
    // faces.
    vertices.U16(static_cast<uint16_t>(mesh.vertices.size()));
    for (const Vec3& v : mesh.vertices) {
        // Model (x, y, z) is file (x, -z, y): the reader turns file (x, y, z) into (x, z, -y).
        vertices.F32(v.x);
        // Model (1, 2, 3) is written as (1, -3, 2), which the reader turns back into (1, 2, 3).
        vertices.F32(-v.z);
        vertices.F32(v.y);
    }
    trimesh.Add(vertices);
    Chunk faces{0x4120, {}};
    const std::size_t faceCount = mesh.triangles.size() / 3;
    faces.U16(static_cast<uint16_t>(faceCount));
    for (std::size_t f = 0; f < faceCount; ++f) {
        for (int c = 0; c < 3; ++c) faces.U16(static_cast<uint16_t>(mesh.triangles[3 * f + c]));
        // Each face record has four 16-bit values: three corners and a flags word, here 0.
        faces.U16(0);
    }
    // Each listed material claims all the faces, so a mesh with two names has two groups over the
    // same triangles. The groups belong inside the face chunk.
    for (const std::string& material : mesh.faceMaterials) {
        Chunk group{0x4130, {}};
        group.Text(material);
        group.U16(static_cast<uint16_t>(faceCount));
        for (std::size_t f = 0; f < faceCount; ++f) group.U16(static_cast<uint16_t>(f));
        faces.Add(group);
    }
    trimesh.Add(faces);
    if (!mesh.mapCoords.empty()) {
        Chunk map{0x4140, {}};
        // Two floats per vertex, so the count is half the size.
        map.U16(static_cast<uint16_t>(mesh.mapCoords.size() / 2));
        for (float f : mesh.mapCoords) map.F32(f);
        trimesh.Add(map);
    }
    object.Add(trimesh);
    return object;
}

}  // namespace

// Needs lo below hi on each axis; a swapped pair would turn the sides inward.
Mesh Box(const std::string& name, Vec3 lo, Vec3 hi, const std::string& material) {
    Mesh mesh;
    mesh.name = name;
    // The bits of the index choose the corner: 1 for x, 2 for y, 4 for z. Corner 5 is (hi.x, lo.y,
    // hi.z). The sides table relies on this numbering.
    for (int i = 0; i < 8; ++i) {
        mesh.vertices.push_back(
            {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
        // The texture runs along x and z, one pair per corner in the order of the vertices.
        mesh.mapCoords.push_back((i & 1) ? 1.0f : 0.0f);
        mesh.mapCoords.push_back((i & 4) ? 1.0f : 0.0f);
    }
    // Each side as two triangles, counter-clockwise seen from outside (the corners of a
    // side below run clockwise seen from outside).
    const int sides[6][4] = {
        {0, 2, 6, 4},  // -X
        {1, 5, 7, 3},  // +X
        {0, 4, 5, 1},  // -Y
        {2, 3, 7, 6},  // +Y
        {0, 1, 3, 2},  // -Z
        {4, 6, 7, 5},  // +Z
    };
    for (const auto& s : sides) {
        // Takes each side's corners in reverse to face outward: 0, 2, 6, 4 becomes 0, 6, 2 and 0,
        // 4, 6.
        mesh.triangles.insert(mesh.triangles.end(), {s[0], s[2], s[1], s[0], s[3], s[2]});
    }
    mesh.faceMaterials.push_back(material);
    return mesh;
}

// Needs x0 < x1 and y0 < y1 to face -Z. It has no texture coordinates, so its object is written
// without a map chunk.
Mesh QuadFacingAway(const std::string& name, float x0, float x1, float y0, float y1, float z0,
                    const std::string& material) {
    Mesh mesh;
    mesh.name = name;
    mesh.vertices = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}};
    // Clockwise seen from +Z: the front faces -Z.
    mesh.triangles = {0, 2, 1, 0, 3, 2};
    mesh.faceMaterials.push_back(material);
    return mesh;
}

std::vector<uint8_t> Write3ds(const std::vector<MeshMaterial>& materials,
                              const std::vector<Mesh>& meshes) {
    Chunk primary{0x4D4D, {}};
    Chunk version{0x0002, {}};
    version.U32(3);
    primary.Add(version);
    Chunk editor{0x3D3D, {}};
    Chunk meshVersion{0x3D3E, {}};
    meshVersion.U32(3);
    editor.Add(meshVersion);
    // Materials come before the objects that refer to them by name, and both keep the order of
    // their lists.
    for (const MeshMaterial& m : materials) editor.Add(MaterialChunk(m));
    for (const Mesh& mesh : meshes) editor.Add(ObjectChunk(mesh));
    primary.Add(editor);
    return primary.Bytes();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, so this check covers it as well as a
    // failed write.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> SolidBmp(int width, int height, unsigned char r, unsigned char g,
                              unsigned char b) {
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and become 16, while 8
    // pixels take 24 and need no padding.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const uint32_t imageSize = static_cast<uint32_t>(rowBytes * height);
    std::vector<uint8_t> out;
    auto u16 = [&out](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    u16(0x4D42);
    // The two headers take 14 + 40 = 54 bytes; an 8 by 8 image has 192 bytes of pixels and a file
    // size of 246.
    u32(54 + imageSize);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<uint32_t>(width));
    u32(static_cast<uint32_t>(height));
    u16(1);
    u16(24);
    u32(0);
    u32(imageSize);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int y = 0; y < height; ++y) {
        // 24-bit BMP stores blue first.
        for (int x = 0; x < width; ++x) out.insert(out.end(), {b, g, r});
        for (int p = width * 3; p < rowBytes; ++p) out.push_back(0);
    }
    return out;
}

// Judges by which channels are lit, not by how bright they are, so shading does not change the
// part found.
Part ClassifyPixel(const uint8_t* rgb) {
    const int threshold = 12;
    const bool r = rgb[0] > threshold, g = rgb[1] > threshold, b = rgb[2] > threshold;
    if (r && g && b) {
        const int hi = std::max({rgb[0], rgb[1], rgb[2]});
        const int lo = std::min({rgb[0], rgb[1], rgb[2]});
        // With 200 as the highest channel the spread may be up to 50: (200, 160, 180) is neutral,
        // (200, 100, 150) is not.
        if (hi - lo > hi / 4) return Part::None;  // not a grey: a blend at an edge
        return Part::Neutral;
    }
    // Pairs must be tested before single channels, or yellow would already count as red.
    if (r && g) return Part::Ring;
    if (r && b) return Part::Little;
    if (g && b) return Part::Palm;
    if (r) return Part::Index;
    if (g) return Part::Thumb;
    if (b) return Part::Middle;
    return Part::None;
}

// For each finger, three object positions, the four points that bound its segments and the part
// each segment should show. The positions must match the order in which WriteTestHand adds its
// meshes; the gaps at 4, 8, 12 and 16 are the back-facing quad and the knuckles.
const TestChain kTestChains[5] = {
    {"thumb",
     {1, 2, 3},
     {{-0.9f, -0.2f, 3.0f},
      {-1.86f, -0.35f, 1.45f},
      {-2.09f, -0.43f, 0.27f},
      {-2.2f, -0.5f, -0.5f}},
     {Part::Thumb, Part::Thumb, Part::Thumb}},
    {"index",
     {5, 6, 7},
     {{-0.7f, 0, 0}, {-0.9f, 0, -1.46f}, {-0.97f, -0.3f, -2.27f}, {-1.0f, -0.35f, -3.0f}},
     {Part::Index, Part::Index, Part::Index}},
    {"middle",
     {9, 10, 11},
     {{0, 0, 0}, {0, 0, -1.85f}, {-0.1f, -0.27f, -2.86f}, {-0.12f, -0.3f, -3.6f}},
     {Part::Middle, Part::Middle, Part::Middle}},
    {"ring",
     {13, 14, 15},
     {{0.65f, 0, 0}, {0.86f, 0, -1.65f}, {0.78f, -0.27f, -2.65f}, {0.76f, -0.3f, -3.3f}},
     {Part::Ring, Part::Ring, Part::Ring}},
    {"little",
     {17, 18, 19},
     {{1.22f, 0, 0.45f}, {1.5f, 0, -0.77f}, {1.48f, -0.23f, -1.58f}, {1.47f, -0.25f, -2.2f}},
     {Part::Little, Part::Little, Part::Neutral}},
};

void WriteTestHand(const std::string& folder, int objectCount) {
    // "middle" is white here and gets its blue from the texture. The file "ring" asks for is never
    // written, so its yellow has to come from the colour.
    std::vector<MeshMaterial> materials = {
        {"palm", {0, 200, 200}, ""},
        {"index", {230, 0, 0}, ""},
        {"thumb", {0, 230, 0}, ""},
        {"middle", {255, 255, 255}, "blue.bmp"},
        {"ring", {230, 230, 0}, "absent.bmp"},
        {"grey", {160, 160, 160}, ""},
    };
    // Adds 94 fillers so that "little" lands at index 100. Its segments are expected in their own
    // magenta, not in the blue of the texture it names.
    while (materials.size() < 100) {
        materials.push_back({"filler" + std::to_string(materials.size()), {0, 0, 0}, ""});
    }
    materials.push_back({"little", {230, 0, 230}, "blue.bmp"});

    auto segmentBox = [](const std::string& name, Vec3 a, Vec3 b, float half,
                         const std::string& material) {
        // Widens the box in x and y only. In z it ends exactly at the two points, so neighbouring
        // segments meet there without overlapping along z.
        return Box(name, {std::min(a.x, b.x) - half, std::min(a.y, b.y) - half, std::min(a.z, b.z)},
                   {std::max(a.x, b.x) + half, std::max(a.y, b.y) + half, std::max(a.z, b.z)},
                   material);
    };
    auto chain = [&](std::vector<Mesh>& out, const std::string& finger, const Vec3(&p)[4],
                     float half, const std::string& material) {
        // Four points give three segments, named with the numbers 1 to 3.
        for (int s = 0; s < 3; ++s) {
            out.push_back(
                segmentBox(finger + std::to_string(s + 1), p[s], p[s + 1], half, material));
        }
    };
    std::vector<Mesh> meshes;
    // From here on the order of the additions fixes each object's position, the palm being 0.
    meshes.push_back(Box("palm", {-1.2f, -0.3f, 0.2f}, {1.7f, 0.3f, 4.0f}, "palm"));
    chain(meshes, "thumb", kTestChains[0].points, 0.2f, "thumb");
    meshes.push_back(QuadFacingAway("backface", 2.4f, 3.4f, -0.5f, 0.5f, 1.0f, "grey"));
    chain(meshes, "index", kTestChains[1].points, 0.17f, "index");
    meshes.push_back(Box("knuckle2", {-0.2f, 0.3f, 0.2f}, {0.2f, 0.4f, 0.6f}, "palm"));
    chain(meshes, "middle", kTestChains[2].points, 0.17f, "middle");
    meshes.push_back(Box("knuckle3", {0.5f, 0.3f, 0.2f}, {0.9f, 0.4f, 0.6f}, "palm"));
    chain(meshes, "ring", kTestChains[3].points, 0.17f, "ring");
    meshes.push_back(Box("knuckle4", {1.1f, 0.3f, 0.6f}, {1.5f, 0.4f, 1.0f}, "palm"));
    chain(meshes, "little", kTestChains[4].points, 0.15f, "little");
    // The little finger's tip: a textured match, then a name that matches nothing.
    meshes[19].faceMaterials = {"middle", "no such material"};
    // Cuts from the end, and only after object 19 was changed, so that object must exist above. A
    // count of 5 leaves the palm, the thumb and the quad; more than 20 still gives 20.
    meshes.resize(static_cast<std::size_t>(std::min<int>(objectCount, 20)));

    WriteFile(folder + "/hand.3ds", Write3ds(materials, meshes));
    WriteFile(folder + "/blue.bmp", SolidBmp(8, 8, 0, 0, 255));
}

}  // namespace viewer_test
