#include "reading/XABytesLookLikeUTF8.h"

Boolean XABytesLookLikeUTF8(const uint8_t *bytes, CFIndex length) {
    for (CFIndex index = 0; index < length; ++index) {
        uint8_t byte = bytes[index];
        if (byte == 0xC0 || byte == 0xC1 || byte > 0xF4) {
            return false;
        }
    }
    return true;
}
