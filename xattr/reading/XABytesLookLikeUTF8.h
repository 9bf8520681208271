// The byte test that decides whether an attribute value is treated as text.
#pragma once

#include "runtime/CFBase.h"

// False as soon as a byte is 0xC0, 0xC1 or above 0xF4; true otherwise (also for length 0).
Boolean XABytesLookLikeUTF8(const uint8_t *bytes, CFIndex length);
