// The ASCII fast path of the byte scans: runs of bytes below 0x80 are passed over a machine
// word at a time.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/CFBase.h"

// How many of the first count bytes are below 0x80 before the first that is not.
inline CFIndex XAASCIIPrefixLength(const uint8_t *bytes, CFIndex count) {
    constexpr uint64_t kHighBits = 0x8080808080808080u;
    CFIndex at = 0;
    for (; at + 32 <= count; at += 32) {
        uint64_t words[4];
        std::memcpy(words, bytes + at, sizeof words);
        if (((words[0] | words[1] | words[2] | words[3]) & kHighBits) != 0) {
            break;
        }
    }
    for (; at + 8 <= count; at += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        if ((word & kHighBits) != 0) {
            break;
        }
    }
    while (at < count && bytes[at] < 0x80) {
        ++at;
    }
    return at;
}
