// Where the value of a set operation comes from, other than the command line: a small file, or
// the same attribute of another file. Both are read once, while the command line is read.
#pragma once

#include "runtime/CFData.h"
#include "runtime/CFString.h"
#include "runtime/XAOutcome.h"

// The largest value file that the set-data option takes, in bytes.
constexpr CFIndex XA_VALUE_FILE_MAX = 4096;

// A new data object holding the contents of the file at path, read to its end, when the file is
// a regular file, a pipe or a FIFO (which waits for its writer) and holds at most
// XA_VALUE_FILE_MAX bytes; NULL otherwise (terminals, devices, sockets and directories are never
// read). Prints nothing. On NULL, *why (when why is not NULL) holds why: Failed with the errno
// of the call, Refused with a phrase, or OutOfMemory.
CFDataRef XACreateDataWithContentsOfPath(CFStringRef path, XAOutcome *why = nullptr);

// A new data object, made with allocator, holding the value of the attribute called name on
// descriptor; NULL when the attribute is missing, unreadable or empty. Prints nothing; why as
// above.
CFDataRef XAAttributeCopyValueData(CFAllocatorRef allocator, int descriptor, const char *name,
                                   XAOutcome *why = nullptr);
