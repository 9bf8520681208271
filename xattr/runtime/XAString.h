// The conversion every part uses before a system call.
#pragma once

#include "runtime/CFString.h"

// A new NUL-terminated byte string (from malloc; the caller frees it) holding the whole UTF-8
// form of string (for a name string, the bytes it was made from), or NULL when string is NULL
// or the memory cannot be had.
char *XACopyUTF8String(CFStringRef string);

// A new NUL-terminated byte string (from runtime/XAMemory.h; the caller frees it) holding first
// and then second, or NULL when the memory cannot be had.
char *XACopyJoinedBytes(const char *first, const char *second);
