// The lines of the angle panel: where each one stands and how it is formatted.
#pragma once

#include <cstddef>

struct PanelLine {
    float y;              // raster position in panel coordinates (0 bottom, 1 top)
    const char* heading;  // a heading line, or nullptr for a line of values
    int object;           // object whose rotation a value line shows
    int valueCount;       // 3 for the wrist (X, Y, Z), 2 for a finger segment (X, Y)
};

inline constexpr float kPanelTextX = 0.05f;
inline constexpr std::size_t kPanelTextSize = 100;
extern const PanelLine kPanelLines[];
extern const std::size_t kPanelLineCount;

// Formats line into buffer (size bytes, always NUL-terminated, cut when too long);
// rotation is the line's object rotation and is not read for a heading.
void FormatPanelLine(const PanelLine& line, const float rotation[3], char* buffer,
                     std::size_t size);
