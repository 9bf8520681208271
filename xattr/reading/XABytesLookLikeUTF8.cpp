#include "reading/XABytesLookLikeUTF8.h"

#include "runtime/XAASCII.h"

Boolean XABytesLookLikeUTF8(const uint8_t *bytes, CFIndex length) {
    // None of the refused bytes is ASCII, so runs of ASCII are passed over a word at a time.
    for (CFIndex index = XAASCIIPrefixLength(bytes, length); index < length; ++index) {
        uint8_t byte = bytes[index];
        if (byte == 0xC0 || byte == 0xC1 || byte > 0xF4) {
            return false;
        }
        if (byte < 0x80) {
            index += XAASCIIPrefixLength(bytes + index, length - index) - 1;
        }
    }
    return true;
}
