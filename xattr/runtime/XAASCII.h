// The ASCII fast path of the byte scans: runs of bytes below 0x80 are passed over a machine
// word at a time, or on x86-64 four vector registers at a time.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/CFBase.h"

// How many of the first count bytes are below 0x80 before the first that is not.
inline CFIndex XAASCIIPrefixLength(const uint8_t *bytes, CFIndex count) {
    constexpr uint64_t kHighBits = 0x8080808080808080u;
    CFIndex at = 0;
#if defined(__SSE2__)
    // Long values are mostly text: 64 bytes a step, their high bits gathered by one instruction.
    for (; at + 64 <= count; at += 64) {
        const auto *block = reinterpret_cast<const __m128i *>(bytes + at);
        const __m128i any =
            _mm_or_si128(_mm_or_si128(_mm_loadu_si128(block), _mm_loadu_si128(block + 1)),
                         _mm_or_si128(_mm_loadu_si128(block + 2), _mm_loadu_si128(block + 3)));
        if (_mm_movemask_epi8(any) != 0) {
            break;
        }
    }
#endif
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
