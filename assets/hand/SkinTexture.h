// The procedural skin texture of the hand: a warm skin tone with soft blotches,
// fine pores and faint creases, the same bytes on every run.
#pragma once

#include "../writers/BmpWriter.h"

namespace assets {

// Layout of the texture (v = 0 is the image's bottom row, as OpenGL takes the
// rows of the file): the lower band is plain skin for the palm and the inner
// segments; the upper band is for the fingertips and carries the nail on top
// (u near 0) over the distal part of the tip.
constexpr double kPlainBand[2] = {0.02, 0.46};
constexpr double kTipBand[2] = {0.54, 0.98};
constexpr double kNailStart = 0.50, kNailEnd = 0.95;  // fractions of the tip band
constexpr double kNailHalfWidth = 0.22;               // in u

// size must be a power of two (the texture is used as is by OpenGL).
RgbImage MakeSkinTexture(int size);

// The mean colour of the texture: the untextured knuckles use a tone near it.
Rgb SkinBaseTone();

}  // namespace assets
