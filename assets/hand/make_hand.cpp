// Writes the viewer's hand model "hand.3ds" and its skin texture into the folder
// given on the command line.
#include <cstdio>
#include <exception>
#include <string>

#include "../writers/BmpWriter.h"
#include "HandFile.h"
#include "HandShape.h"
#include "SkinTexture.h"

int main(int argc, char** argv) {
    // Exactly one argument is accepted; a wrong call exits with 2, a failed run with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    try {
        const std::string model = folder + "/hand.3ds";
        const std::string texture = folder + "/" + assets::kSkinTextureFile;
        // The model is built and encoded before WriteFileBytes opens a file, so an exception from
        // either step leaves an existing model untouched.
        if (!assets::WriteFileBytes(model, assets::EncodeHandFile(assets::BuildHand()))) {
            std::fprintf(stderr, "cannot write %s\n", model.c_str());
            return 1;
        }
        // Reached only once the model is in place; a failure here leaves the new model without
        // undoing it.
        if (!assets::WriteFileBytes(texture, assets::EncodeBmp24(assets::MakeSkinTexture(256)))) {
            std::fprintf(stderr, "cannot write %s\n", texture.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
