#include "HandFile.h"

#include "../writers/ThreeDsWriter.h"
#include "HandShape.h"
#include "SkinTexture.h"

namespace assets {

std::array<float, 3> ModelToFile(Vec3 model) {
    return {static_cast<float>(model.x), static_cast<float>(-model.z), static_cast<float>(model.y)};
}

std::vector<uint8_t> EncodeHandFile(const std::vector<Mesh>& hand) {
    const Rgb skin = SkinBaseTone();
    std::vector<ThreeDsMaterial> materials;
    materials.push_back({kSkinMaterial, {skin.r, skin.g, skin.b}, kSkinTextureFile});
    // Lit colours run past the texture's own (ambient plus diffuse exceeds 1 where
    // the light falls square), so the plain knuckles take a tone a little under
    // the skin's to match it, a touch pinker.
    materials.push_back({kKnuckleMaterial,
                         {static_cast<uint8_t>(skin.r * 0.95), static_cast<uint8_t>(skin.g * 0.92),
                          static_cast<uint8_t>(skin.b * 0.93)},
                         ""});

    std::vector<ThreeDsMesh> meshes;
    for (const Mesh& m : hand) {
        ThreeDsMesh out;
        out.name = m.name;
        out.material = m.material;
        for (const Vec3& p : m.positions) out.vertices.push_back(ModelToFile(p));
        // Texture rows are stored bottom-up and readers do not flip v.
        for (const auto& uv : m.uvs)
            out.mapCoords.push_back({static_cast<float>(uv[0]), static_cast<float>(uv[1])});
        out.faces = m.faces;
        meshes.push_back(std::move(out));
    }
    return EncodeThreeDs(materials, meshes);
}

}  // namespace assets
