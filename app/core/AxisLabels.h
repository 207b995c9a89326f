// Texts and positions of the chart's axis labels that the main window paints around it,
// and the statistics texts of the connection line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AxisLabel {
    int x = 0;  // top-left corner of the text, client pixels
    int y = 0;
    std::string text;
};

// Twelve labels along the bottom (multiples of the record length / 1000, read from its
// text as atoi does), then thirteen along the left side (multiples of amplitude / 11).
std::vector<AxisLabel> AxisLabels(const std::string& recordLengthText, int32_t amplitude);

// "%u bps" of the bytes of one second times 8, in 32-bit arithmetic.
std::string RateText(uint32_t byteCount);
// "%u" of the ticks of one second.
std::string FpsText(int32_t tickCount);
// "Freq de rafraîchissement : %u Hz".
std::string RefreshText(uint32_t refreshCount);
