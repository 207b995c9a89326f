/*
 * Serialises materials and meshes into one 3DS file in memory. ChunkStream appends to a single
 * byte vector and keeps a stack of the offsets where open chunks start; End takes the innermost
 * one and fills in its length, so each Begin needs its End in reverse order. The Write functions
 * each append a balanced subtree to the stream that EncodeThreeDs passes them, and it returns the
 * bytes once the primary chunk is closed.
 */
#include "ThreeDsWriter.h"

#include <cstring>
#include <stdexcept>

namespace assets {

// Remembers an offset rather than a pointer, since the vector may reallocate as it grows.
void ChunkStream::Begin(uint16_t id) {
    open_.push_back(bytes_.size());
    U16(id);
    U32(0);  // patched by End
}

void ChunkStream::End() {
    if (open_.empty()) throw std::logic_error("End without Begin");
    const size_t start = open_.back();
    open_.pop_back();
    // Counts from the id onwards, so the six header bytes and all nested chunks are included. A
    // chunk holding one U32 has length 2 + 4 + 4 = 10.
    const uint32_t length = static_cast<uint32_t>(bytes_.size() - start);
    // The length field sits just after the two-byte id, hence start + 2; it is written low byte
    // first like the other numbers.
    for (int i = 0; i < 4; ++i) bytes_[start + 2 + i] = static_cast<uint8_t>(length >> (8 * i));
}

void ChunkStream::U16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
}

void ChunkStream::U32(uint32_t v) {
    U16(static_cast<uint16_t>(v & 0xFFFF));
    U16(static_cast<uint16_t>(v >> 16));
}

void ChunkStream::F32(float v) {
    static_assert(sizeof(float) == 4, "3DS floats are IEEE single precision");
    uint32_t bits;
    // Copies the bit pattern; a cast would convert the number, 1.0f becoming 1 instead of
    // 0x3F800000.
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void ChunkStream::CString(const std::string& text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
}

namespace {

void WriteMaterial(ChunkStream& out, const ThreeDsMaterial& material) {
    out.Begin(chunk::kMaterial);
    out.Begin(chunk::kMaterialName);
    out.CString(material.name);
    out.End();
    out.Begin(chunk::kDiffuse);
    // The colour is a chunk of its own inside the diffuse chunk: 6 + 3 = 9 bytes, making the outer
    // one 6 + 9 = 15.
    out.Begin(chunk::kColour24);
    for (uint8_t c : material.colour) out.Byte(c);
    out.End();
    out.End();
    // Without a file name the whole texture map chunk is left out, rather than written with an
    // empty name.
    if (!material.textureFile.empty()) {
        out.Begin(chunk::kTextureMap);
        out.Begin(chunk::kTextureFile);
        out.CString(material.textureFile);
        out.End();
        out.End();
    }
    out.End();
}

void WriteMesh(ChunkStream& out, const ThreeDsMesh& mesh) {
    // Counts and face indices are stored in 16 bits; this limit keeps the casts below from cutting
    // them short. All checks on the mesh come before its first chunk is opened.
    if (mesh.vertices.size() > 0xFFFF || mesh.faces.size() > 0xFFFF)
        throw std::length_error("3DS objects hold at most 65535 vertices and faces");
    if (!mesh.mapCoords.empty() && mesh.mapCoords.size() != mesh.vertices.size())
        throw std::invalid_argument("one texture coordinate per vertex");
    for (const auto& face : mesh.faces)
        for (uint16_t v : face)
            if (v >= mesh.vertices.size()) throw std::out_of_range("face index past the vertices");

    out.Begin(chunk::kObject);
    // The name follows the object's header directly, ahead of the child chunks, so it gets no
    // chunk of its own.
    out.CString(mesh.name);
    out.Begin(chunk::kTriangleMesh);

    out.Begin(chunk::kVertexList);
    out.U16(static_cast<uint16_t>(mesh.vertices.size()));
    for (const auto& v : mesh.vertices)
        for (float c : v) out.F32(c);
    out.End();

    if (!mesh.mapCoords.empty()) {
        out.Begin(chunk::kMapCoords);
        out.U16(static_cast<uint16_t>(mesh.mapCoords.size()));
        for (const auto& uv : mesh.mapCoords)
            for (float c : uv) out.F32(c);
        out.End();
    }

    const uint16_t faceCount = static_cast<uint16_t>(mesh.faces.size());
    out.Begin(chunk::kFaceList);
    out.U16(faceCount);
    for (const auto& face : mesh.faces) {
        for (uint16_t v : face) out.U16(v);
        // Each face record is four 16-bit values, three vertex indices and these flags, eight
        // bytes in all.
        out.U16(0x0007);  // the three edges visible
    }
    // The material and smoothing chunks are children of the face list and follow its records, so
    // the face list stays open until both are written.
    if (!mesh.material.empty()) {
        out.Begin(chunk::kFaceMaterial);
        out.CString(mesh.material);
        out.U16(faceCount);
        // Lists each face by index, assigning the whole mesh to the one material. The size check
        // above keeps faceCount within 16 bits, so f reaches it without wrapping.
        for (uint16_t f = 0; f < faceCount; ++f) out.U16(f);
        out.End();
    }
    // One smoothing group over the whole object: other tools shade it smooth too.
    out.Begin(chunk::kSmoothingGroups);
    // One 32-bit mask per face, with no count in front: a reader takes the number from the face
    // list. Bit 0 stands for the first group.
    for (uint16_t f = 0; f < faceCount; ++f) out.U32(1);
    out.End();
    out.End();  // face list

    out.End();  // triangle mesh
    out.End();  // object
}

// A still scene of one frame; each object a root node with no animation tracks.
void WriteKeyframer(ChunkStream& out, const std::vector<ThreeDsMesh>& meshes) {
    out.Begin(chunk::kKeyframer);
    out.Begin(chunk::kKeyframeHeader);
    out.U16(5);  // keyframer revision
    out.CString("");
    out.U32(1);  // animation length in frames
    out.End();
    out.Begin(chunk::kKeyframeFrames);
    out.U32(0);
    out.U32(1);
    out.End();
    for (size_t i = 0; i < meshes.size(); ++i) {
        out.Begin(chunk::kObjectNode);
        out.Begin(chunk::kNodeId);
        // The node's id is its position in the mesh list, and the name written below ties it to
        // the object of the same name.
        out.U16(static_cast<uint16_t>(i));
        out.End();
        out.Begin(chunk::kNodeHeader);
        out.CString(meshes[i].name);
        out.U16(0);
        out.U16(0);
        out.U16(0xFFFF);  // no parent
        out.End();
        out.Begin(chunk::kNodePivot);
        for (int c = 0; c < 3; ++c) out.F32(0.0f);
        out.End();
        out.End();
    }
    out.End();
}

}  // namespace

std::vector<uint8_t> EncodeThreeDs(const std::vector<ThreeDsMaterial>& materials,
                                   const std::vector<ThreeDsMesh>& meshes) {
    ChunkStream out;
    out.Begin(chunk::kPrimary);
    out.Begin(chunk::kVersion);
    out.U32(3);
    out.End();
    out.Begin(chunk::kEditor);
    out.Begin(chunk::kMeshVersion);
    out.U32(3);
    out.End();
    for (const ThreeDsMaterial& material : materials) WriteMaterial(out, material);
    out.Begin(chunk::kMasterScale);
    out.F32(1.0f);
    out.End();
    for (const ThreeDsMesh& mesh : meshes) WriteMesh(out, mesh);
    out.End();  // editor
    // The keyframer is a sibling of the editor chunk, so the editor must be closed before this
    // call.
    WriteKeyframer(out, meshes);
    out.End();  // primary
    // Bytes gives a reference into the local stream; returning by value copies the data before the
    // stream is destroyed.
    return out.Bytes();
}

}  // namespace assets
