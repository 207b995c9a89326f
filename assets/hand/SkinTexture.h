// The procedural skin texture of the hand: a warm skin tone with soft blotches,
// fine pores and faint creases, the same bytes on every run.
#pragma once

#include "../writers/BmpWriter.h"

namespace assets {

// size must be a power of two (the texture is used as is by OpenGL).
RgbImage MakeSkinTexture(int size);

// The mean colour of the texture: the untextured knuckles use a tone near it.
Rgb SkinBaseTone();

}  // namespace assets
