// The hand as a 3D Studio file: the skin and knuckle materials and the 20
// objects, converted from model axes to the file's axes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Mesh.h"

namespace assets {

// Readers turn file (x, y, z) into model (x, z, -y); this is the inverse.
std::array<float, 3> ModelToFile(Vec3 model);

std::vector<uint8_t> EncodeHandFile(const std::vector<Mesh>& hand);

}  // namespace assets
