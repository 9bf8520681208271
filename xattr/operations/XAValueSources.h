// Where the value of a set operation comes from, other than the command line: a small file, or
// the same attribute of another file. Both are read once, while the command line is read.
#pragma once

#include "platform/XATarget.h"
#include "reading/XAMade.h"
#include "runtime/CFData.h"
#include "runtime/CFString.h"

// The largest value file that the set-data option takes, in bytes.
constexpr CFIndex XA_VALUE_FILE_MAX = 4096;

// A new data object holding the contents of the file at path, read to its end, when the file is
// a regular file, a pipe or a FIFO (which waits for its writer) and holds at most
// XA_VALUE_FILE_MAX bytes. Otherwise none (terminals, devices, sockets and directories are
// never read), and the outcome says why: Failed with the errno of the call, Refused with a
// phrase, or OutOfMemory. Prints nothing.
XAMade<CFDataRef> XAReadValueFile(CFStringRef path);
// The data of XAReadValueFile, or NULL (also for a NULL path).
CFDataRef XACreateDataWithContentsOfPath(CFStringRef path);

// A new data object, made with allocator, holding the value of the attribute called name on
// target; none when the attribute is missing, unreadable or empty, the outcome saying why as
// above. Prints nothing.
XAMade<CFDataRef> XAReadAttributeValue(CFAllocatorRef allocator, const XATarget &target,
                                       const char *name);
// The data of XAReadAttributeValue on the file open as descriptor, or NULL.
CFDataRef XAAttributeCopyValueData(CFAllocatorRef allocator, int descriptor, const char *name);
// XAReadAttributeValue on the file at path, reached as a target of the run is (opened read-only
// for the read when it is a regular file or a directory, never opened otherwise); a file that
// cannot be reached gives none, Failed with the errno of the call that failed.
XAMade<CFDataRef> XAReadAttributeValueOfPath(CFAllocatorRef allocator, CFStringRef path,
                                             const char *name);
