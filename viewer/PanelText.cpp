/*
 * Lays out the angle panel's text as a fixed table and turns one table line into characters. Each
 * entry carries its height and either a heading or the object whose angles it shows; the formatter
 * looks at the heading first and at valueCount only when there is none.
 */
#include "PanelText.h"

#include <cstdio>

// Ordered top to bottom: y drops by 0.025 within a group and by 0.05 before the next heading.
// Objects 4, 8, 12 and 16 have no line.
const PanelLine kPanelLines[] = {
    {0.85f, "Poignet", 0, 0},     {0.825f, nullptr, 0, 3},  {0.775f, "Pouce", 0, 0},
    {0.75f, nullptr, 1, 2},       {0.725f, nullptr, 2, 2},  {0.7f, nullptr, 3, 2},
    {0.65f, "Index", 0, 0},       {0.625f, nullptr, 5, 2},  {0.6f, nullptr, 6, 2},
    {0.575f, nullptr, 7, 2},      {0.525f, "Majeur", 0, 0}, {0.5f, nullptr, 9, 2},
    {0.475f, nullptr, 10, 2},     {0.45f, nullptr, 11, 2},  {0.4f, "Annulaire", 0, 0},
    {0.375f, nullptr, 13, 2},     {0.35f, nullptr, 14, 2},  {0.325f, nullptr, 15, 2},
    {0.275f, "Oriculaire", 0, 0}, {0.25f, nullptr, 17, 2},  {0.225f, nullptr, 18, 2},
    {0.2f, nullptr, 19, 2},
};
const std::size_t kPanelLineCount = sizeof kPanelLines / sizeof kPanelLines[0];

void FormatPanelLine(const PanelLine& line, const float rotation[3], char* buffer,
                     std::size_t size) {
    // With no room even for the terminating NUL, buffer is left untouched.
    if (size == 0) return;
    if (line.heading != nullptr) {
        std::snprintf(buffer, size, "%s", line.heading);
    } else if (line.valueCount == 3) {
        std::snprintf(buffer, size, "X : %3.2f Y : %3.2f Z : %3.2f",
                      static_cast<double>(rotation[0]), static_cast<double>(rotation[1]),
                      static_cast<double>(rotation[2]));
    } else {
        std::snprintf(buffer, size, "X : %3.2f Y : %3.2f", static_cast<double>(rotation[0]),
                      static_cast<double>(rotation[1]));
    }
}
