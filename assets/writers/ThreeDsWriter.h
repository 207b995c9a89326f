// Writer of 3D Studio (.3ds) chunk files: a tree of chunks, each a 16-bit id and
// a 32-bit length (header included) followed by data and child chunks, all
// little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace assets {

// Builds a chunk tree in memory; Begin/End nest, End patches the length.
class ChunkStream {
public:
    void Begin(uint16_t id);
    void End();
    void U16(uint16_t v);
    void U32(uint32_t v);
    void F32(float v);
    void Byte(uint8_t v) { bytes_.push_back(v); }
    void CString(const std::string& text);  // the text and its NUL
    int OpenChunks() const { return static_cast<int>(open_.size()); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    std::vector<size_t> open_;
};

namespace chunk {
constexpr uint16_t kPrimary = 0x4D4D;
constexpr uint16_t kVersion = 0x0002;
constexpr uint16_t kColour24 = 0x0011;
constexpr uint16_t kEditor = 0x3D3D;
constexpr uint16_t kMeshVersion = 0x3D3E;
constexpr uint16_t kMasterScale = 0x0100;
constexpr uint16_t kObject = 0x4000;
constexpr uint16_t kTriangleMesh = 0x4100;
constexpr uint16_t kVertexList = 0x4110;
constexpr uint16_t kFaceList = 0x4120;
constexpr uint16_t kFaceMaterial = 0x4130;
constexpr uint16_t kMapCoords = 0x4140;
constexpr uint16_t kSmoothingGroups = 0x4150;
constexpr uint16_t kMaterial = 0xAFFF;
constexpr uint16_t kMaterialName = 0xA000;
constexpr uint16_t kDiffuse = 0xA020;
constexpr uint16_t kTextureMap = 0xA200;
constexpr uint16_t kTextureFile = 0xA300;
constexpr uint16_t kKeyframer = 0xB000;
constexpr uint16_t kObjectNode = 0xB002;
constexpr uint16_t kKeyframeFrames = 0xB008;
constexpr uint16_t kKeyframeHeader = 0xB00A;
constexpr uint16_t kNodeHeader = 0xB010;
constexpr uint16_t kNodePivot = 0xB013;
constexpr uint16_t kNodeId = 0xB030;
}  // namespace chunk

struct ThreeDsMaterial {
    std::string name;
    std::array<uint8_t, 3> colour{};  // diffuse red, green, blue
    std::string textureFile;          // empty: no texture map
};

// One object in the file's own axes. All its faces use one material.
struct ThreeDsMesh {
    std::string name;
    std::string material;
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<float, 2>> mapCoords;  // empty or one per vertex
    std::vector<std::array<uint16_t, 3>> faces;
};

// The whole file: version 3, the editor block with its mesh version, the
// materials first (readers resolve face materials against those already read),
// then the objects in order; last a keyframer block with one node per object,
// all at the root, so tools that build their scene from it keep the names.
std::vector<uint8_t> EncodeThreeDs(const std::vector<ThreeDsMaterial>& materials,
                                   const std::vector<ThreeDsMesh>& meshes);

}  // namespace assets
