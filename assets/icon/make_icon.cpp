// Writes the program's icon into the folder given on the command line:
// "chirolab.png" (32 x 32) and its larger variants "chirolab-64.png" and
// "chirolab-256.png".
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdio>

#include "GloveIcon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const struct {
        int size;
        const char* name;
    } icons[] = {{32, "chirolab.png"}, {64, "chirolab-64.png"}, {256, "chirolab-256.png"}};
    for (const auto& icon : icons) {
        const QString path = folder + "/" + icon.name;
        if (!assets::DrawGloveIcon(icon.size).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
