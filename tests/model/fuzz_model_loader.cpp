// Fuzz target of the 3D Studio reader: any bytes, no crash, no overread, and a
// model whose arrays agree with their counts, whose faces name real vertices and
// whose normals are numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "HandModel.h"
#include "Message.h"

namespace {
// Loads each input with message boxes discarded, then walks the resulting model and aborts on the
// first broken invariant. The loader's result is ignored, so the checks hold for the model left by
// a refused file too. Counts are compared with the array sizes first, because the index checks
// rely on them.
void Discard(const std::string&, const std::string&) {}

void Check(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::SetMessageBoxHandler(&Discard);
    HandModel model;
    LoadModelFromMemory(model, data, size, "fuzz.3ds");
    Check(model.objectCount == static_cast<int>(model.objects.size()));
    Check(model.materialCount == static_cast<int>(model.materials.size()));
    for (const ModelMaterial& material : model.materials) {
        // A zero byte inside the fixed array proves that the name can be read as a C string
        // without leaving it.
        Check(std::memchr(material.name, 0, sizeof material.name) != nullptr);
        Check(std::memchr(material.textureFile, 0, sizeof material.textureFile) != nullptr);
    }
    for (const ModelObject& object : model.objects) {
        Check(std::memchr(object.name, 0, sizeof object.name) != nullptr);
        Check(object.vertexCount == static_cast<int>(object.vertices.size()));
        Check(object.vertexCount == static_cast<int>(object.normals.size()));
        Check(object.faceCount == static_cast<int>(object.faces.size()));
        Check(object.mapCoordCount == static_cast<int>(object.mapCoords.size()));
        Check(object.materialIndex >= -1 && object.materialIndex < model.materialCount + 1);
        for (const ModelFace& face : object.faces) {
            for (int index : face.index) {
                Check(index >= 0 && index < object.vertexCount);
                // Texture coordinates are optional, so a count of 0 passes; otherwise a face's
                // vertex index must also be valid in their array.
                Check(object.mapCoordCount == 0 || index < object.mapCoordCount);
            }
        }
        for (const ModelVec3& n : object.normals) {
            // Rejects infinities as well as NaN, such as the 0/0 of normalising a zero vector.
            Check(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
        }
    }
    return 0;
}
