// The buffers that the reads of a walk's entries share: each is grown to the largest name list
// or value met so far and kept, so that a walk of many files allocates only when one file needs
// more than every file before it.
#pragma once

#include "runtime/XAGrowableArray.h"

struct XAReusedBuffers {
    XAGrowableArray<char> names;
    XAGrowableArray<char> value;
};
