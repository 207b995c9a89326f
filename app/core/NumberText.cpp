/*
 * Converts 32-bit numbers to decimal text and back, with a defined result for any input.
 */
#include "NumberText.h"

#include <cctype>
#include <cstdio>

std::string FormatUnsigned(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    return text;
}

int32_t ParseDecimal(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Unsigned accumulation wraps instead of overflowing: "4294967297" gives 1.
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    // Negated while still unsigned, so "-2147483648" needs no signed negation that could overflow.
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

int8_t ParseChannelNumber(const std::string& text) {
    return static_cast<int8_t>(static_cast<uint8_t>(ParseDecimal(text) & 0xFF));
}
