// Immutable byte buffers.
#pragma once

#include "runtime/CFBase.h"

CFTypeID CFDataGetTypeID(void);
// A copy of length bytes (length 0 gives an empty data object); NULL when memory fails.
CFDataRef CFDataCreate(CFAllocatorRef allocator, const uint8_t *bytes, CFIndex length);
// Adopts bytes: they are freed with bytesDeallocator when the data object goes, and never by the
// caller. With kCFAllocatorMalloc the buffer must come from malloc or calloc. On failure (NULL
// result) the buffer is freed here too, so ownership has always passed.
CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef allocator, const uint8_t *bytes,
                                      CFIndex length, CFAllocatorRef bytesDeallocator);
const uint8_t *CFDataGetBytePtr(CFDataRef data);
CFIndex CFDataGetLength(CFDataRef data);
