/*
 * Turns control characters into visible hex escapes. XAEscapeLength classifies the bytes at a
 * position, and the measuring and writing loops both advance by its answer, so the measured length
 * matches what is written when capacity suffices.
 */
#include "engine/XATerminalEscapes.h"

#include <cstring>

#include "runtime/XAHexDigits.h"

size_t XAEscapeLength(const unsigned char *bytes, size_t length) {
    if (bytes[0] < 0x20 || bytes[0] == 0x7f) {
        return 4;
    }
    // The length test precedes the read of bytes[1], so a lone c2 ending the text counts as an
    // ordinary byte.
    if (bytes[0] == 0xc2 && length > 1 && bytes[1] >= 0x80 && bytes[1] <= 0x9f) {
        return 6;
    }
    return 0;
}

size_t XAEscapeWrite(const unsigned char *bytes, size_t escape, char *out) {
    unsigned char code = escape == 4 ? bytes[0] : bytes[1];
    std::memcpy(out, escape == 4 ? "\\x" : "\\u00", escape - 2);
    out[escape - 2] = XAHexHigh(code);
    out[escape - 1] = XAHexLow(code);
    return escape == 4 ? 1 : 2;
}

size_t XAEscapedLength(const char *text, size_t length) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t shown = 0;
    for (size_t index = 0; index < length;) {
        size_t escape = XAEscapeLength(bytes + index, length - index);
        shown += escape != 0 ? escape : 1;
        index += escape == 6 ? 2 : 1;
    }
    return shown;
}

void XAEscapeInto(const char *text, size_t length, char *out, size_t capacity) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t used = 0;
    for (size_t index = 0; index < length;) {
        size_t escape = XAEscapeLength(bytes + index, length - index);
        size_t need = escape != 0 ? escape : 1;
        // Equality also stops, keeping room for the NUL: with capacity 5 a four-byte escape fits
        // at used 0, but after one plain byte it is left out whole.
        if (used + need >= capacity) {
            break;
        }
        if (escape != 0) {
            index += XAEscapeWrite(bytes + index, escape, out + used);
        } else {
            out[used] = text[index++];
        }
        used += need;
    }
    out[used] = '\0';
}
