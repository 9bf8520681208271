// The lower-case hexadecimal digits that every byte written as hex is made of: the escapes of
// outside text, the byte lists of values and the descriptions of data objects.
#pragma once

#include <cstdint>

inline constexpr char kXAHexDigits[] = "0123456789abcdef";

// The high and the low digit of byte.
inline char XAHexHigh(uint8_t byte) {
    return kXAHexDigits[byte >> 4];
}
inline char XAHexLow(uint8_t byte) {
    return kXAHexDigits[byte & 0xf];
}
