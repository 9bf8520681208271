// The conversion every part uses before a system call.
#pragma once

#include "runtime/CFString.h"

// A new NUL-terminated byte string (from malloc; the caller frees it) holding the whole UTF-8
// form of string, or NULL when string is NULL, has no UTF-8 form, or the memory cannot be had.
char *XACopyUTF8String(CFStringRef string);
