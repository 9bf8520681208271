#include "IdbitsTerminalText.h"

#include <cstdint>

size_t IdbitsDecodeCharacter(const unsigned char *text, size_t length, uint32_t *code) {
    unsigned char first = text[0];
    if (first < 0x80) {
        *code = first;
        return 1;
    }
    size_t more = 0;
    uint32_t point = 0;
    unsigned char low = 0x80; // the range of the second byte, narrower after some first bytes
    unsigned char high = 0xbf;
    if (first >= 0xc2 && first <= 0xdf) {
        more = 1;
        point = first & 0x1fU;
    } else if (first >= 0xe0 && first <= 0xef) {
        more = 2;
        point = first & 0x0fU;
        low = first == 0xe0 ? 0xa0 : low;   // no overlong forms
        high = first == 0xed ? 0x9f : high; // no surrogates
    } else if (first >= 0xf0 && first <= 0xf4) {
        more = 3;
        point = first & 0x07U;
        low = first == 0xf0 ? 0x90 : low;
        high = first == 0xf4 ? 0x8f : high; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (length <= more) {
        return 0;
    }
    for (size_t i = 1; i <= more; ++i) {
        unsigned char next = text[i];
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xbf)) {
            return 0;
        }
        point = point << 6 | (next & 0x3fU);
    }
    *code = point;
    return more + 1;
}

bool IdbitsTerminalActsOn(uint32_t code) {
    return (code >= 0x80 && code <= 0x9f) || (code >= 0x2028 && code <= 0x202e) ||
           (code >= 0x2066 && code <= 0x2069);
}

namespace {

// The escape of the character that starts text, written to shown (room for 7), with the
// number of bytes it stands for in *used; 0 when the character is shown as it is.
int escapeCharacter(const unsigned char *text, size_t length, bool keepNewlines, char *shown,
                    size_t *used) {
    uint32_t code = 0;
    size_t size = IdbitsDecodeCharacter(text, length, &code);
    *used = size != 0 ? size : 1;
    if (size == 0 || (code < 0x20 && !(keepNewlines && code == '\n')) || code == 0x7f) {
        return snprintf(shown, 7, "\\x%02x", static_cast<unsigned>(text[0]));
    }
    if (IdbitsTerminalActsOn(code)) {
        return snprintf(shown, 7, "\\u%04x", static_cast<unsigned>(code));
    }
    return 0;
}

} // namespace

bool IdbitsWriteShown(FILE *stream, const char *text, size_t length, bool keepNewlines) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    bool written = true;
    size_t runStart = 0; // the bytes since the last escape go out in one write
    for (size_t index = 0; index < length;) {
        char shown[7];
        size_t used = 0;
        int escape = escapeCharacter(bytes + index, length - index, keepNewlines, shown, &used);
        if (escape > 0) {
            written = fwrite(text + runStart, 1, index - runStart, stream) == index - runStart &&
                      fwrite(shown, 1, static_cast<size_t>(escape), stream) ==
                          static_cast<size_t>(escape) &&
                      written;
            runStart = index + used;
        }
        index += used;
    }
    return fwrite(text + runStart, 1, length - runStart, stream) == length - runStart && written;
}
