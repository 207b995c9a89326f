// The hand drawing of the input configuration dialog: a grey hand on white,
// fingers to the left and wrist to the right, its bones inside, with French
// captions and leader lines for the joints and the bones.
#pragma once

#include <QImage>

namespace assets {

constexpr int kHandDrawingWidth = 284;
constexpr int kHandDrawingHeight = 241;

// Needs a QGuiApplication (for the fonts).
QImage DrawHandDrawing();

}  // namespace assets
