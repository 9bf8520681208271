// The conversion every part uses before a system call.
#pragma once

#include "runtime/CFString.h"

// A new NUL-terminated byte string (from malloc; the caller frees it) holding the whole UTF-8
// form of string (for a name string, the bytes it was made from), or NULL when string is NULL
// or the memory cannot be had.
char *XACopyUTF8String(CFStringRef string);
