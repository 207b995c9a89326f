// The number conversions used wherever the program shows or reads a value:
// "%u" of the 32 bits (signed values widened with their sign first) and the
// C library's decimal reading (blanks, optional sign, digits, wrapping modulo 2^32,
// no digit gives 0).
#pragma once

#include <cstdint>
#include <string>

// "%u" of the 32 bits of value: -1 shows as 4294967295.
std::string FormatUnsigned(uint32_t value);
inline std::string FormatUnsigned(int32_t value) { return FormatUnsigned(static_cast<uint32_t>(value)); }
inline std::string FormatUnsigned(int8_t value) {
    return FormatUnsigned(static_cast<uint32_t>(static_cast<int32_t>(value)));
}

// atoi without its undefined overflow: leading white space, an optional sign, then
// decimal digits up to the first other character, accumulated modulo 2^32.
int32_t ParseDecimal(const std::string& text);

// The low 8 bits of ParseDecimal, read as a signed value: "300" gives 44, "255" gives -1.
int8_t ParseChannelNumber(const std::string& text);
