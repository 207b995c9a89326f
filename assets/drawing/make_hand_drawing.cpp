// Writes "hand_drawing.bmp", the 256-colour hand drawing of the input
// configuration dialog, into the folder given on the command line.
#include <QGuiApplication>
#include <cstdio>
#include <string>

#include "BmpWriter.h"
#include "GreyPalette.h"
#include "HandDrawing.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    // Drawn off screen: the build has no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    const std::string path = std::string(argv[1]) + "/hand_drawing.bmp";
    if (!assets::WriteFileBytes(
            path, assets::EncodeBmp8(assets::ToGreyIndexed(assets::DrawHandDrawing())))) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
