// Dialog units and the dialog font, as the original platform converts them: one horizontal
// unit is a quarter of the font's average character width, one vertical unit an eighth of
// its character height.
#pragma once

#include <string>

#include "Geometry.h"

namespace ui {

struct DialogBaseUnits {
    int cx = 0;  // average character width, pixels
    int cy = 0;  // character height, pixels
};

// Pure conversion, rounded to the nearest pixel like the platform's MulDiv.
Rect DialogUnitsToPixels(const Rect& units, DialogBaseUnits base);
int HorizontalUnitsToPixels(int units, DialogBaseUnits base);
int VerticalUnitsToPixels(int units, DialogBaseUnits base);

// Metrics of a template font once mapped to the fonts installed here ("MS Sans Serif" 8
// becomes DejaVu Sans at a pixel size close to the original's 6 x 13 units). The average
// width is measured over the 52 letters the way the platform does it.
DialogBaseUnits BaseUnitsOfFont(const std::string& face, int points);

// Font family installed here that stands for a face named by a template or a painter.
std::string SubstituteFontFamily(const std::string& face);

}  // namespace ui
