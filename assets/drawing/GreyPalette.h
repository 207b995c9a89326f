// Turns a picture drawn in greys into a 256-colour image on a grey ramp: index
// i is the grey (i, i, i), so antialiased edges keep every shade.
#pragma once

#include <QImage>

#include "BmpWriter.h"

namespace assets {

IndexedImage ToGreyIndexed(const QImage& picture);

}  // namespace assets
