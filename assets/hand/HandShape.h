// The hand of the 3D viewer: 20 objects in the order the viewer draws them,
// each finger segment starting at the pivot it turns about.
#pragma once

#include <vector>

#include "Mesh.h"

namespace assets {

constexpr const char* kSkinMaterial = "Peau";
constexpr const char* kKnuckleMaterial = "Jointure";
constexpr const char* kSkinTextureFile = "skin.bmp";

// Objects 0 to 19: palm, thumb 1-3, index base and 1-3, middle base and 1-3,
// ring base and 1-3, little finger base and 1-3 (model axes).
std::vector<Mesh> BuildHand();

}  // namespace assets
