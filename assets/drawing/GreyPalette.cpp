/*
 * Converts a picture to one byte per pixel with a grey ramp as palette, so each index equals its
 * grey level.
 */
#include "GreyPalette.h"

namespace assets {

IndexedImage ToGreyIndexed(const QImage& picture) {
    // A fixed 32-bit format makes reading each scan line as QRgb valid whatever the picture's own
    // format.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    IndexedImage out;
    out.width = rgb.width();
    out.height = rgb.height();
    for (int i = 0; i < 256; ++i) {
        const uint8_t g = static_cast<uint8_t>(i);
        out.palette[i] = {g, g, g};
    }
    out.index.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < out.width; ++x)
            out.index[static_cast<size_t>(y) * out.width + x] = static_cast<uint8_t>(qGray(row[x]));
    }
    return out;
}

}  // namespace assets
