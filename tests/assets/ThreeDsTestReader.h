// A reader of 3D Studio files for the asset tests and the preview, written
// apart from the generator: it walks the chunk tree, turns file (x, y, z) into
// model (x, z, -y) and computes vertex normals the way the viewer does.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace testreader {

// Points and directions in double precision, though the file stores floats.
struct V3 {
    double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline double Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Right-handed: X cross Y gives Z. Swapping the arguments flips the sign, which decides the side a
// normal points to.
inline V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Norm(V3 a) {
    return std::sqrt(Dot(a, a));
}

// hasColour tells a colour read as black from one that was absent, since both leave zeros in
// colour.
struct Material {
    std::string name;
    std::string textureFile;
    std::array<uint8_t, 3> colour{};
    bool hasColour = false;
};

// vertices, normals and, when present, mapCoords share one index, and faces refer to it. The
// reader makes normals exactly as long as vertices but does not compare the length of mapCoords.
struct Object {
    std::string name;
    std::vector<V3> vertices;  // model axes
    std::vector<std::array<float, 2>> mapCoords;
    std::vector<std::array<int, 3>> faces;
    std::vector<std::string> faceMaterials;  // names of the face-material chunks
    std::vector<V3> normals;                 // as the viewer computes them
};

struct Model {
    uint32_t version = 0;
    uint32_t meshVersion = 0;
    std::vector<Material> materials;
    std::vector<Object> objects;
};

// Walks nested chunks by their lengths, skips ids it does not handle and throws std::runtime_error
// on a broken structure. Read appends to model_, so a Reader serves for one call; ReadModelFile
// makes a fresh one for each file.
class Reader {
public:
    explicit Reader(std::vector<uint8_t> bytes) : b_(std::move(bytes)) {}

    Model Read() {
        size_t at = 0;
        const Header primary = HeaderAt(at, b_.size());
        if (primary.id != 0x4D4D) throw std::runtime_error("not a 3DS file");
        // The outermost chunk must cover the file exactly, so trailing bytes are refused as well
        // as missing ones.
        if (primary.end != b_.size())
            throw std::runtime_error("primary length is not the file size");
        for (size_t c = primary.data; c < primary.end;) {
            const Header h = HeaderAt(c, primary.end);
            if (h.id == 0x0002) model_.version = U32(h.data);
            if (h.id == 0x3D3D) Editor(h);
            c = h.end;
        }
        return model_;
    }

private:
    struct Header {
        uint16_t id;
        size_t data, end;
    };

    // Reads a chunk's id and length and checks it against its parent. The length counts the 6
    // header bytes: a chunk at 16 with length 10 has its data at 22 and its end at 26.
    Header HeaderAt(size_t at, size_t parentEnd) const {
        if (at + 6 > parentEnd) throw std::runtime_error("chunk header past its parent");
        const uint32_t length = U32(at + 2);
        // The minimum of 6 also guarantees that every loop stepping to a chunk's end moves
        // forward.
        if (length < 6 || at + length > parentEnd)
            throw std::runtime_error("chunk length past its parent");
        return {U16(at), at + 6, at + length};
    }
    uint16_t U16(size_t at) const {
        Need(at + 2);
        return static_cast<uint16_t>(b_[at] | (b_[at + 1] << 8));
    }
    uint32_t U32(size_t at) const {
        return static_cast<uint32_t>(U16(at)) | (static_cast<uint32_t>(U16(at + 2)) << 16);
    }
    // The four bytes are the float's bit pattern; memcpy reinterprets them without breaking the
    // aliasing rules.
    float F32(size_t at) const {
        const uint32_t bits = U32(at);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    void Need(size_t end) const {
        if (end > b_.size()) throw std::runtime_error("read past the end");
    }
    // Reads up to a NUL that must lie inside the chunk. after receives the position just past it,
    // which is where an object's sub-chunks begin.
    std::string Name(size_t at, size_t end, size_t* after) const {
        std::string s;
        while (at < end && b_[at] != 0) s.push_back(static_cast<char>(b_[at++]));
        if (at >= end) throw std::runtime_error("name without its NUL");
        *after = at + 1;
        return s;
    }

    void Editor(const Header& editor) {
        bool first = true;
        for (size_t c = editor.data; c < editor.end;) {
            const Header h = HeaderAt(c, editor.end);
            // The first child must be the mesh version with exactly 4 bytes of data; materials and
            // objects are accepted only after it.
            if (first) {
                if (h.id != 0x3D3E || h.end - h.data != 4)
                    throw std::runtime_error("no mesh version first");
                model_.meshVersion = U32(h.data);
                first = false;
            } else if (h.id == 0xAFFF) {
                model_.materials.emplace_back();
                MaterialChunks(h.data, h.end, model_.materials.back());
            } else if (h.id == 0x4000) {
                model_.objects.emplace_back();
                Object& o = model_.objects.back();
                size_t after;
                o.name = Name(h.data, h.end, &after);
                ObjectChunks(after, h.end, o);
                // Done once the whole object is read, because vertices and faces may come in
                // either order.
                ComputeNormals(o);
            }
            c = h.end;
        }
    }

    void MaterialChunks(size_t from, size_t end, Material& m) {
        for (size_t c = from; c < end;) {
            const Header h = HeaderAt(c, end);
            size_t after;
            if (h.id == 0xA000) m.name = Name(h.data, h.end, &after);
            if (h.id == 0xA300) m.textureFile = Name(h.data, h.end, &after);
            // The texture's file name sits one level deeper, inside the map chunk, so the same
            // function descends into it with the same material.
            if (h.id == 0xA200) MaterialChunks(h.data, h.end, m);
            if (h.id == 0xA020) {
                // The colour is itself wrapped in a chunk. Only the first one inside is looked at,
                // and only when it holds three byte values.
                const Header colour = HeaderAt(h.data, h.end);
                if (colour.id == 0x0011 && colour.end - colour.data >= 3) {
                    for (int i = 0; i < 3; ++i) m.colour[i] = b_[colour.data + i];
                    m.hasColour = true;
                }
            }
            c = h.end;
        }
    }

    void ObjectChunks(size_t from, size_t end, Object& o) {
        for (size_t c = from; c < end;) {
            const Header h = HeaderAt(c, end);
            // The mesh chunk is a container; its vertex, map and face lists are handled by the
            // same function one level down.
            if (h.id == 0x4100) ObjectChunks(h.data, h.end, o);
            if (h.id == 0x4110) {
                const size_t n = U16(h.data);
                // A 2-byte count and three floats per vertex must fill the chunk exactly: 8
                // vertices need 2 + 96 = 98 bytes of data.
                if (h.data + 2 + n * 12 != h.end) throw std::runtime_error("vertex chunk size");
                for (size_t i = 0; i < n; ++i) {
                    const size_t p = h.data + 2 + i * 12;
                    // Turns the file's axes into the model's: file (1, 2, 3) becomes (1, 3, -2).
                    o.vertices.push_back({F32(p), F32(p + 8), -static_cast<double>(F32(p + 4))});
                }
            }
            if (h.id == 0x4140) {
                const size_t n = U16(h.data);
                if (h.data + 2 + n * 8 != h.end) throw std::runtime_error("map chunk size");
                for (size_t i = 0; i < n; ++i)
                    o.mapCoords.push_back({F32(h.data + 2 + i * 8), F32(h.data + 6 + i * 8)});
            }
            if (h.id == 0x4120) {
                const size_t n = U16(h.data);
                // A face takes 8 bytes: three vertex indexes and a fourth word that is not read.
                // More data may follow, as the material names are sub-chunks after the list, so
                // the size is only checked as an upper limit.
                const size_t listEnd = h.data + 2 + n * 8;
                if (listEnd > h.end) throw std::runtime_error("face list past its chunk");
                for (size_t i = 0; i < n; ++i) {
                    const size_t p = h.data + 2 + i * 8;
                    // The indexes are stored unchecked, since the vertices may not be read yet;
                    // ComputeNormals checks them.
                    o.faces.push_back({U16(p), U16(p + 2), U16(p + 4)});
                }
                for (size_t s = listEnd; s < h.end;) {
                    const Header sub = HeaderAt(s, h.end);
                    if (sub.id == 0x4130) {
                        size_t after;
                        o.faceMaterials.push_back(Name(sub.data, sub.end, &after));
                    }
                    s = sub.end;
                }
            }
            c = h.end;
        }
    }

    // Face normal cross(p0 - p2, p2 - p1), summed around each vertex and negated.
    static void ComputeNormals(Object& o) {
        o.normals.assign(o.vertices.size(), V3{});
        for (const auto& f : o.faces) {
            for (int v : f)
                if (v < 0 || static_cast<size_t>(v) >= o.vertices.size())
                    throw std::runtime_error("face index past the vertices");
            const V3 p0 = o.vertices[f[0]], p1 = o.vertices[f[1]], p2 = o.vertices[f[2]];
            // For p0 (0,0,0), p1 (1,0,0), p2 (0,1,0) this gives (0,0,-1). Subtracting it below
            // makes the vertex normals point along +Z, the side from which the corners run
            // counter-clockwise. The length is left as it is, so larger faces weigh more.
            const V3 n = Cross(p0 - p2, p2 - p1);
            o.normals[f[0]] = o.normals[f[0]] - n;
            // A corner listed twice in one face is counted once.
            if (f[1] != f[0]) o.normals[f[1]] = o.normals[f[1]] - n;
            if (f[2] != f[0] && f[2] != f[1]) o.normals[f[2]] = o.normals[f[2]] - n;
        }
        for (V3& n : o.normals) n = n * (1.0 / Norm(n));
    }

    std::vector<uint8_t> b_;
    Model model_;
};

inline Model ReadModelFile(const std::string& path) {
    return Reader(ReadFileBytes(path)).Read();
}

}  // namespace testreader
