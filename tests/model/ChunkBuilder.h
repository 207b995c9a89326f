// Builds 3D Studio chunk trees in memory, for the loader's tests, its fuzz seeds
// and its benchmark.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace chunks {

using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutU32(Bytes& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

inline void PutFloat(Bytes& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}

// Text followed by its terminating 0.
inline void PutText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

struct Chunk {
    uint16_t id = 0;
    Bytes data;                      // written right after the header
    std::vector<Chunk> children;     // written after data
    std::optional<uint32_t> length;  // replaces the true length, to make a chunk lie

    Chunk& Add(Chunk child) {
        children.push_back(std::move(child));
        return *this;
    }

    // Header, data and children, whatever length the header claims.
    uint32_t TrueLength() const {
        size_t size = 6 + data.size();
        for (const Chunk& child : children) size += child.TrueLength();
        return static_cast<uint32_t>(size);
    }

    void AppendTo(Bytes& out) const {
        PutU16(out, id);
        PutU32(out, length ? *length : TrueLength());
        out.insert(out.end(), data.begin(), data.end());
        for (const Chunk& child : children) child.AppendTo(out);
    }

    Bytes Serialise() const {
        Bytes out;
        AppendTo(out);
        return out;
    }
};

inline Chunk Make(uint16_t id, Bytes data = {}, std::vector<Chunk> children = {}) {
    Chunk chunk;
    chunk.id = id;
    chunk.data = std::move(data);
    chunk.children = std::move(children);
    return chunk;
}

inline Chunk Version(uint32_t version) {
    Bytes data;
    PutU32(data, version);
    return Make(0x0002, data);
}

inline Chunk MeshVersion() {
    Bytes data;
    PutU32(data, 3);
    return Make(0x3D3E, data);
}

// Editor data, with the mesh version chunk first as 3D Studio writes it.
inline Chunk Editor(std::vector<Chunk> children) {
    children.insert(children.begin(), MeshVersion());
    return Make(0x3D3D, {}, std::move(children));
}

inline Chunk Primary(std::vector<Chunk> children) {
    return Make(0x4D4D, {}, std::move(children));
}

inline Chunk TextChunk(uint16_t id, const std::string& text) {
    Bytes data;
    PutText(data, text);
    return Make(id, data);
}

inline Chunk Colour(uint8_t r, uint8_t g, uint8_t b) {
    return Make(0xA020, {}, {Make(0x0011, {r, g, b})});
}

// A material; an empty texture file leaves the texture map chunk out.
inline Chunk Material(const std::string& name, const std::string& textureFile = "",
                      std::array<uint8_t, 3> rgb = {200, 150, 100}) {
    Chunk material = Make(0xAFFF, {}, {TextChunk(0xA000, name), Colour(rgb[0], rgb[1], rgb[2])});
    if (!textureFile.empty()) {
        material.Add(Make(0xA200, {}, {TextChunk(0xA300, textureFile)}));
    }
    return material;
}

inline Chunk VertexList(const std::vector<std::array<float, 3>>& vertices) {
    Bytes data;
    PutU16(data, static_cast<uint16_t>(vertices.size()));
    for (const auto& v : vertices) {
        for (float c : v) PutFloat(data, c);
    }
    return Make(0x4110, data);
}

inline Chunk MapCoords(const std::vector<std::array<float, 2>>& coords) {
    Bytes data;
    PutU16(data, static_cast<uint16_t>(coords.size()));
    for (const auto& uv : coords) {
        PutFloat(data, uv[0]);
        PutFloat(data, uv[1]);
    }
    return Make(0x4140, data);
}

// Face material: the name, then the list of the faces that use it.
inline Chunk FaceMaterial(const std::string& name, const std::vector<uint16_t>& faces = {0}) {
    Bytes data;
    PutText(data, name);
    PutU16(data, static_cast<uint16_t>(faces.size()));
    for (uint16_t f : faces) PutU16(data, f);
    return Make(0x4130, data);
}

// Face list with its sub-chunks (face materials, smoothing groups).
inline Chunk FaceList(const std::vector<std::array<uint16_t, 3>>& faces,
                      std::vector<Chunk> subChunks = {}) {
    Bytes data;
    PutU16(data, static_cast<uint16_t>(faces.size()));
    for (const auto& f : faces) {
        for (uint16_t index : f) PutU16(data, index);
        PutU16(data, 0x0007);  // flags
    }
    return Make(0x4120, data, std::move(subChunks));
}

inline Chunk Mesh(std::vector<Chunk> children) {
    return Make(0x4100, {}, std::move(children));
}

inline Chunk Object(const std::string& name, std::vector<Chunk> meshChildren) {
    Bytes data;
    PutText(data, name);
    return Make(0x4000, data, {Mesh(std::move(meshChildren))});
}

// One triangle (0,0,0), (1,0,0), (0,1,0) in the file's axes.
inline Chunk Triangle(const std::string& name, std::vector<Chunk> faceSubChunks = {}) {
    return Object(name, {VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                         FaceList({{0, 1, 2}}, std::move(faceSubChunks))});
}

}  // namespace chunks
