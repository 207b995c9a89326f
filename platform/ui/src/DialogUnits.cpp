#include "DialogUnits.h"

#include <QFontMetrics>
#include <cmath>

#include "Internal.h"

namespace ui {

namespace {
// MulDiv: a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
    const long long product = (long long)a * b;
    const long long half = c / 2;
    return int(product >= 0 ? (product + half) / c : (product - half) / c);
}

// Pixel size chosen for each template face so that its dialog units come out as close as the
// installed fonts allow to those of the original face (6 x 13 for "MS Sans Serif" 8).
struct FaceMapping {
    const char* face;
    const char* family;
    double pixelsPerPoint;
};
constexpr FaceMapping kFaces[] = {
    {"MS Sans Serif", "DejaVu Sans Condensed", 11.0 / 8.0},
    {"MS Shell Dlg", "DejaVu Sans Condensed", 11.0 / 8.0},
    {"Times New Roman", "Liberation Serif", 96.0 / 72.0},
    {"Arial", "Liberation Sans", 96.0 / 72.0},
    {"Courier New", "Liberation Mono", 96.0 / 72.0},
};
}  // namespace

int HorizontalUnitsToPixels(int units, DialogBaseUnits base) {
    return MulDiv(units, base.cx, 4);
}
int VerticalUnitsToPixels(int units, DialogBaseUnits base) {
    return MulDiv(units, base.cy, 8);
}

Rect DialogUnitsToPixels(const Rect& units, DialogBaseUnits base) {
    return Rect{HorizontalUnitsToPixels(units.left, base), VerticalUnitsToPixels(units.top, base),
                HorizontalUnitsToPixels(units.right, base),
                VerticalUnitsToPixels(units.bottom, base)};
}

std::string SubstituteFontFamily(const std::string& face) {
    for (const FaceMapping& m : kFaces) {
        if (face == m.face) return m.family;
    }
    return face;
}

QFont DialogFont(const std::string& face, int points) {
    double pixelsPerPoint = 96.0 / 72.0;
    for (const FaceMapping& m : kFaces) {
        if (face == m.face) pixelsPerPoint = m.pixelsPerPoint;
    }
    QFont font(Q(SubstituteFontFamily(face)));
    font.setPixelSize(std::max(1, int(std::lround(points * pixelsPerPoint))));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

DialogBaseUnits MeasureBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogBaseUnits{(width / 26 + 1) / 2, metrics.height()};
}

DialogBaseUnits BaseUnitsOfFont(const std::string& face, int points) {
    return MeasureBaseUnits(DialogFont(face, points));
}

}  // namespace ui
