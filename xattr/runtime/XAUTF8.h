// Well-formed UTF-8, one sequence at a time: the rule that strings, the value scans and the
// terminal's escapes share.
#pragma once

#include <cstdint>

#include "runtime/CFBase.h"

// The length of one well-formed UTF-8 sequence at bytes (at most count bytes, count > 0), or 0
// when none starts there: overlong forms, surrogates, values beyond U+10FFFF and cut-off
// sequences are refused. The ranges of the second byte are those that rule out the three faults.
inline CFIndex XAUTF8SequenceLength(const uint8_t *bytes, CFIndex count) {
    const uint8_t lead = bytes[0];
    CFIndex length;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (count < length || bytes[1] < low || bytes[1] > high) {
        return 0;
    }
    for (CFIndex i = 2; i < length; i++) {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF) {
            return 0;
        }
    }
    return length;
}

// The code point of the well-formed sequence of length bytes (1 to 4) at bytes, as
// XAUTF8SequenceLength measured it.
inline uint32_t XAUTF8CodePoint(const uint8_t *bytes, CFIndex length) {
    if (length == 1) {
        return bytes[0];
    }
    uint32_t code = bytes[0] & (0x7FU >> length);
    for (CFIndex i = 1; i < length; i++) {
        code = code << 6 | (bytes[i] & 0x3FU);
    }
    return code;
}
