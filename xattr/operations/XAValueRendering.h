// How an attribute value is shown: as text when its bytes look like UTF-8, else as byte values.
#pragma once

#include "runtime/CFBase.h"

// Writes the rendering of length bytes (at least 1) to standard output, with no newline.
void XAPrintValue(const uint8_t *bytes, CFIndex length);
// False as soon as a byte is 0xC0, 0xC1 or above 0xF4; true otherwise (also for length 0).
Boolean XABytesLookLikeUTF8(const uint8_t *bytes, CFIndex length);
