// The program's icon: a stylised instrumented glove, blue with a white cuff and
// a sensor line along each finger.
#pragma once

#include <QImage>

namespace assets {

// A square icon of size x size pixels with a transparent background.
QImage DrawGloveIcon(int size);

}  // namespace assets
