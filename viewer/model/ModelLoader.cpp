// Reader of 3D Studio (.3ds) files into the viewer's HandModel.
//
// A file is a tree of chunks (id: u16, length: u32 counting the 6-byte header).
// Three loops walk it: ReadTopChunks (primary and editor chunks), ReadMaterialChunks
// (a material and its texture map) and ReadObjectChunks (a named object and its
// mesh). Each loop reads a child header, handles the child, then adds the bytes the
// child consumed to its parent.
//
// Bounded reading: a child whose length runs past its parent's end, a length shorter
// than a header, a file that ends inside a chunk, a list whose size disagrees with
// its count, a version on more than 4 bytes, a name without its terminating 0 inside
// its chunk, chunks nested deeper than any real file, and a face that names a vertex
// (or a texture coordinate) the object does not have are inconsistencies. The
// reading stops at the first one; the model keeps what was read whole:
//   - a material or an object counts as whole once its chunk has been read to its
//     end and (for an object) every face index has been checked; the material or
//     object being read when the inconsistency is met is dropped entirely;
//   - everything read before it stays, with its normals computed;
//   - nothing after it is read.
// An "Error" box says so and LoadModel returns false.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ByteSource.h"
#include "HandModel.h"
#include "Message.h"
#include "RegularFile.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "vertex and texture coordinate lists are read straight into float arrays");

namespace {

constexpr uint16_t kPrimary = 0x4D4D;
constexpr uint16_t kVersion = 0x0002;
constexpr uint16_t kEditor = 0x3D3D;
constexpr uint16_t kMaterial = 0xAFFF;
constexpr uint16_t kMaterialName = 0xA000;
constexpr uint16_t kDiffuseColour = 0xA020;
constexpr uint16_t kTextureMap = 0xA200;
constexpr uint16_t kTextureFile = 0xA300;
constexpr uint16_t kObject = 0x4000;
constexpr uint16_t kTriangleMesh = 0x4100;
constexpr uint16_t kVertexList = 0x4110;
constexpr uint16_t kFaceList = 0x4120;
constexpr uint16_t kFaceMaterial = 0x4130;
constexpr uint16_t kMapCoords = 0x4140;

constexpr size_t kHeaderSize = 6;
constexpr size_t kScratchSize = 200000;
constexpr size_t kTextField = 255;  // 254 characters and the terminating 0
// Real files nest five levels at most; the bound keeps hostile nesting off the stack.
constexpr int kMaxDepth = 32;

struct ChunkHeader {
    uint16_t id = 0;
    uint32_t length = 0;
    uint32_t consumed = 0;
};

uint32_t Rest(const ChunkHeader& chunk) {
    return chunk.length - chunk.consumed;
}

// Thrown inside the reader only, caught by Load.
struct Malformed {
    const char* reason;
};

class ModelLoader {
public:
    ModelLoader(HandModel& model, ByteSource& source, const char* name)
        : model_(model), source_(source), name_(name ? name : "") {}

    bool Load();

private:
    void ReadTopChunks(ChunkHeader& parent, int depth);
    void ReadMaterialChunks(ChunkHeader& parent, size_t material, int depth);
    void ReadObjectChunks(ChunkHeader& parent, size_t object, int depth);

    void ReadVersion(ChunkHeader& chunk);
    void ReadMaterial(ChunkHeader& chunk, int depth);
    void ReadObject(ChunkHeader& chunk, int depth);
    void ReadColour(ChunkHeader& chunk, ModelMaterial& material);
    void ReadVertexList(ChunkHeader& chunk, ModelObject& object);
    void ReadFaceList(ChunkHeader& chunk, ModelObject& object);
    void ReadMaterialGroup(ChunkHeader& chunk, ModelObject& object);
    void ReadMapCoords(ChunkHeader& chunk, ModelObject& object);
    static void ValidateObject(const ModelObject& object);

    ChunkHeader ReadChildHeader(ChunkHeader& parent);
    void ReadBytes(ChunkHeader& chunk, void* destination, size_t size);
    uint16_t ReadCount(ChunkHeader& chunk);
    void Skip(ChunkHeader& chunk, size_t size);
    void SkipRest(ChunkHeader& chunk) { Skip(chunk, Rest(chunk)); }
    void ReadName(ChunkHeader& chunk, char (&field)[kTextField]);
    void ReadTextRest(ChunkHeader& chunk, char (&field)[kTextField]);

    static void CheckDepth(int depth) {
        if (depth > kMaxDepth) throw Malformed{"des blocs imbriqués trop profondément"};
    }

    HandModel& model_;
    ByteSource& source_;
    std::string name_;
    size_t position_ = 0;  // bytes taken from the source, for the message
    std::vector<uint8_t> scratch_;
};

// Reads exactly size bytes of chunk's data; the caller has checked that they lie
// inside the chunk, so a short read means the file ends early.
void ModelLoader::ReadBytes(ChunkHeader& chunk, void* destination, size_t size) {
    const size_t got = source_.Read(destination, size);
    position_ += got;
    chunk.consumed += static_cast<uint32_t>(got);
    if (got != size) throw Malformed{"le fichier se termine au milieu d'un bloc"};
}

void ModelLoader::Skip(ChunkHeader& chunk, size_t size) {
    if (size == 0) return;
    if (scratch_.empty()) scratch_.resize(kScratchSize);
    while (size > 0) {
        const size_t piece = std::min(size, scratch_.size());
        ReadBytes(chunk, scratch_.data(), piece);
        size -= piece;
    }
}

ChunkHeader ModelLoader::ReadChildHeader(ChunkHeader& parent) {
    if (Rest(parent) < kHeaderSize) throw Malformed{"un bloc se termine au milieu d'un en-tête"};
    uint8_t bytes[kHeaderSize];
    ChunkHeader child;
    ReadBytes(child, bytes, sizeof bytes);
    child.id = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    child.length = static_cast<uint32_t>(bytes[2]) | static_cast<uint32_t>(bytes[3]) << 8 |
                   static_cast<uint32_t>(bytes[4]) << 16 | static_cast<uint32_t>(bytes[5]) << 24;
    if (child.length < kHeaderSize) throw Malformed{"un bloc est plus court que son en-tête"};
    if (child.length > Rest(parent))
        throw Malformed{"un bloc dépasse la fin du bloc qui le contient"};
    return child;
}

uint16_t ModelLoader::ReadCount(ChunkHeader& chunk) {
    if (Rest(chunk) < 2) throw Malformed{"une liste n'a pas de nombre d'éléments"};
    uint8_t bytes[2];
    ReadBytes(chunk, bytes, sizeof bytes);
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Single bytes up to and including the terminating 0; longer names are cut at 254
// characters, the rest of them read and dropped.
void ModelLoader::ReadName(ChunkHeader& chunk, char (&field)[kTextField]) {
    std::memset(field, 0, sizeof field);
    size_t stored = 0;
    for (;;) {
        if (Rest(chunk) == 0) throw Malformed{"un nom continue au-delà de son bloc"};
        char c = 0;
        ReadBytes(chunk, &c, 1);
        if (c == 0) return;
        if (stored < kTextField - 1) field[stored++] = c;
    }
}

// The rest of the chunk as text, cut to the field.
void ModelLoader::ReadTextRest(ChunkHeader& chunk, char (&field)[kTextField]) {
    std::memset(field, 0, sizeof field);
    const size_t kept = std::min<size_t>(Rest(chunk), kTextField - 1);
    ReadBytes(chunk, field, kept);
    SkipRest(chunk);
}

bool ModelLoader::Load() {
    uint8_t bytes[kHeaderSize];
    const size_t got = source_.Read(bytes, sizeof bytes);
    position_ += got;
    if (got != sizeof bytes || (bytes[0] | bytes[1] << 8) != kPrimary) {
        platform::ShowMessage("Unable to load PRIMARY chuck from file: " + name_ + "!", "Error");
        return false;
    }
    ChunkHeader primary;
    primary.id = kPrimary;
    primary.length = static_cast<uint32_t>(bytes[2]) | static_cast<uint32_t>(bytes[3]) << 8 |
                     static_cast<uint32_t>(bytes[4]) << 16 | static_cast<uint32_t>(bytes[5]) << 24;
    primary.consumed = kHeaderSize;

    std::string problem;  // what went wrong, as the end of the message's first sentence
    try {
        if (primary.length < kHeaderSize) throw Malformed{"un bloc est plus court que son en-tête"};
        ReadTopChunks(primary, 1);
    } catch (const Malformed& malformed) {
        problem = std::string("est mal formé : ") + malformed.reason;
    } catch (const std::bad_alloc&) {
        // Many small objects can take far more memory than the file's bytes.
        problem = "ne tient pas en mémoire";
    }
    model_.objectCount = static_cast<int>(model_.objects.size());
    model_.materialCount = static_cast<int>(model_.materials.size());
    ComputeVertexNormals(model_);
    if (!problem.empty()) {
        platform::ShowMessage("Le fichier 3DS " + name_ + " " + problem + " (octet " +
                                  std::to_string(position_) +
                                  "). La lecture s'arrête là ; seuls les objets et les "
                                  "matériaux lus en entier sont gardés.",
                              "Error");
        return false;
    }
    return true;
}

void ModelLoader::ReadTopChunks(ChunkHeader& parent, int depth) {
    CheckDepth(depth);
    while (parent.consumed < parent.length) {
        ChunkHeader child = ReadChildHeader(parent);
        switch (child.id) {
            case kVersion:
                ReadVersion(child);
                break;
            case kEditor:
                // The first child is the mesh version; it is dropped whatever its id.
                if (Rest(child) > 0) {
                    ChunkHeader meshVersion = ReadChildHeader(child);
                    SkipRest(meshVersion);
                    child.consumed += meshVersion.consumed;
                }
                ReadTopChunks(child, depth + 1);
                break;
            case kObject:
                ReadObject(child, depth);
                break;
            case kMaterial:
                ReadMaterial(child, depth);
                break;
            default:
                SkipRest(child);
                break;
        }
        parent.consumed += child.consumed;
    }
}

void ModelLoader::ReadVersion(ChunkHeader& chunk) {
    if (Rest(chunk) > 4) throw Malformed{"le numéro de version tient sur plus de 4 octets"};
    uint8_t bytes[4] = {};
    ReadBytes(chunk, bytes, Rest(chunk));
    const uint32_t version =
        static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
        static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    if (version > 3) {
        platform::ShowMessage("This 3DS file is over version 3 so it may load incorrectly",
                              "Warning");
    }
}

void ModelLoader::ReadMaterial(ChunkHeader& chunk, int depth) {
    model_.materials.emplace_back();
    model_.materialCount = static_cast<int>(model_.materials.size());
    const size_t index = model_.materials.size() - 1;
    try {
        ReadMaterialChunks(chunk, index, depth + 1);
    } catch (...) {
        model_.materials.pop_back();
        model_.materialCount = static_cast<int>(model_.materials.size());
        throw;
    }
}

void ModelLoader::ReadObject(ChunkHeader& chunk, int depth) {
    model_.objects.emplace_back();
    model_.objectCount = static_cast<int>(model_.objects.size());
    const size_t index = model_.objects.size() - 1;
    try {
        ReadName(chunk, model_.objects[index].name);
        ReadObjectChunks(chunk, index, depth + 1);
        ValidateObject(model_.objects[index]);
    } catch (...) {
        model_.objects.pop_back();
        model_.objectCount = static_cast<int>(model_.objects.size());
        throw;
    }
}

void ModelLoader::ReadMaterialChunks(ChunkHeader& parent, size_t material, int depth) {
    CheckDepth(depth);
    while (parent.consumed < parent.length) {
        ChunkHeader child = ReadChildHeader(parent);
        ModelMaterial& target = model_.materials[material];
        switch (child.id) {
            case kMaterialName:
                ReadTextRest(child, target.name);
                break;
            case kDiffuseColour:
                ReadColour(child, target);
                break;
            case kTextureMap:
                ReadMaterialChunks(child, material, depth + 1);
                break;
            case kTextureFile:
                ReadTextRest(child, target.textureFile);
                break;
            default:
                SkipRest(child);
                break;
        }
        parent.consumed += child.consumed;
    }
}

// Only the first colour sub-chunk is read here; a further one is met by the loop as a
// sibling and skipped.
void ModelLoader::ReadColour(ChunkHeader& chunk, ModelMaterial& material) {
    if (Rest(chunk) == 0) return;
    ChunkHeader colour = ReadChildHeader(chunk);
    const size_t kept = std::min<size_t>(Rest(colour), 3);
    uint8_t rgb[3] = {};
    ReadBytes(colour, rgb, kept);
    std::memcpy(material.colour, rgb, kept);
    SkipRest(colour);
    chunk.consumed += colour.consumed;
}

void ModelLoader::ReadObjectChunks(ChunkHeader& parent, size_t object, int depth) {
    CheckDepth(depth);
    while (parent.consumed < parent.length) {
        ChunkHeader child = ReadChildHeader(parent);
        ModelObject& target = model_.objects[object];
        switch (child.id) {
            case kTriangleMesh:
                ReadObjectChunks(child, object, depth + 1);
                break;
            case kVertexList:
                ReadVertexList(child, target);
                break;
            case kFaceList:
                // The sub-chunks after the list are read next by this loop, as
                // children of the mesh: that is how the face materials are met.
                ReadFaceList(child, target);
                break;
            case kFaceMaterial:
                ReadMaterialGroup(child, target);
                break;
            case kMapCoords:
                ReadMapCoords(child, target);
                break;
            default:
                SkipRest(child);
                break;
        }
        parent.consumed += child.consumed;
    }
}

void ModelLoader::ReadVertexList(ChunkHeader& chunk, ModelObject& object) {
    const uint16_t count = ReadCount(chunk);
    if (Rest(chunk) != count * sizeof(ModelVec3)) {
        throw Malformed{"la taille d'une liste de sommets ne correspond pas à son nombre"};
    }
    std::vector<ModelVec3> vertices(count, ModelVec3{0.0f, 0.0f, 0.0f});
    ReadBytes(chunk, vertices.data(), count * sizeof(ModelVec3));
    // The file's Z axis is the model's Y axis; the file's Y axis is the model's -Z.
    for (ModelVec3& v : vertices) v = ModelVec3{v.x, v.z, -v.y};
    object.vertices = std::move(vertices);
    object.vertexCount = count;
}

void ModelLoader::ReadFaceList(ChunkHeader& chunk, ModelObject& object) {
    const uint16_t count = ReadCount(chunk);
    const size_t size = size_t{count} * 4 * sizeof(uint16_t);
    if (Rest(chunk) < size) throw Malformed{"une liste de faces dépasse la fin de son bloc"};
    std::vector<uint16_t> values(size_t{count} * 4);
    ReadBytes(chunk, values.data(), size);
    std::vector<ModelFace> faces(count);
    for (size_t f = 0; f < count; ++f) {
        // The fourth value holds the face flags.
        faces[f].index[0] = values[f * 4];
        faces[f].index[1] = values[f * 4 + 1];
        faces[f].index[2] = values[f * 4 + 2];
    }
    object.faces = std::move(faces);
    object.faceCount = count;
}

void ModelLoader::ReadMaterialGroup(ChunkHeader& chunk, ModelObject& object) {
    char name[kTextField];
    ReadName(chunk, name);
    const size_t count =
        std::min(model_.materials.size(), static_cast<size_t>(std::max(model_.materialCount, 0)));
    for (size_t i = 0; i < count; ++i) {
        const ModelMaterial& material = model_.materials[i];
        if (std::strcmp(name, material.name) == 0) {
            object.materialIndex = static_cast<int>(i);
            if (material.textureFile[0] != 0) object.textured = true;
            break;
        }
        object.materialIndex = -1;
    }
    // The list of the faces that use the material is not kept.
    SkipRest(chunk);
}

void ModelLoader::ReadMapCoords(ChunkHeader& chunk, ModelObject& object) {
    const uint16_t count = ReadCount(chunk);
    if (Rest(chunk) != count * sizeof(ModelVec2)) {
        throw Malformed{
            "la taille d'une liste de coordonnées de texture ne correspond pas à son nombre"};
    }
    std::vector<ModelVec2> coords(count, ModelVec2{0.0f, 0.0f});
    ReadBytes(chunk, coords.data(), count * sizeof(ModelVec2));
    object.mapCoords = std::move(coords);
    object.mapCoordCount = count;
}

// The drawing looks up vertices, normals and texture coordinates through the face
// indices; an index past one of those arrays makes the object unusable.
void ModelLoader::ValidateObject(const ModelObject& object) {
    for (const ModelFace& face : object.faces) {
        for (int index : face.index) {
            if (index >= object.vertexCount) {
                throw Malformed{"une face nomme un sommet que l'objet n'a pas"};
            }
            if (object.mapCoordCount > 0 && index >= object.mapCoordCount) {
                throw Malformed{"une face nomme un sommet sans coordonnées de texture"};
            }
        }
    }
}

}  // namespace

bool LoadModelFromMemory(HandModel& model, const uint8_t* data, size_t size, const char* name) {
    MemoryByteSource source(data, size);
    return ModelLoader(model, source, name).Load();
}

bool LoadModel(HandModel& model, const char* path) {
    const std::string name = path ? path : "";
    // Only a regular file: a FIFO would hang the viewer, a device would never end.
    std::FILE* file = path ? platform::OpenRegularFile(path) : nullptr;
    if (!file) {
        platform::ShowMessage("Unable to find the file: " + name + "!", "Error");
        return false;
    }
    FileByteSource source(file);
    const bool loaded = ModelLoader(model, source, name.c_str()).Load();
    std::fclose(file);
    return loaded;
}
