/*
 * Turns the chart's scales and the connection's counters into display text, keeping no state
 * between calls.
 */
#include "AxisLabels.h"

#include "NumberText.h"

std::vector<AxisLabel> AxisLabels(const std::string& recordLengthText, int32_t amplitude) {
    std::vector<AxisLabel> labels;
    labels.reserve(25);
    // Whole thousands only: 2500 gives 2, so the bottom labels run 0, 2, 4 up to 22.
    const int32_t length = ParseDecimal(recordLengthText) / 1000;
    for (uint32_t a = 0; a <= 11; ++a) {
        labels.push_back({170 + 25 * int(a), 375, FormatUnsigned(a * uint32_t(length))});
    }
    for (int32_t b = 0; b <= 12; ++b) {
        // The product wraps like the original's 32-bit arithmetic before the signed division.
        const int32_t product = int32_t(uint32_t(amplitude) * uint32_t(b));
        // Multiplying first keeps the label at b = 11 exact: amplitude 100 gives 1100 / 11 = 100,
        // not 11 * 9 = 99.
        labels.push_back({150, 370 - 25 * int(b), FormatUnsigned(product / 11)});
    }
    return labels;
}

std::string RateText(uint32_t byteCount) {
    // The product wraps to 0 at 536870912 bytes.
    return FormatUnsigned(byteCount * 8u) + " bps";
}

std::string FpsText(int32_t tickCount) {
    return FormatUnsigned(tickCount);
}

std::string RefreshText(uint32_t refreshCount) {
    return "Freq de rafraîchissement : " + FormatUnsigned(refreshCount) + " Hz";
}
