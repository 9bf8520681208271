// One file named on the command line: its resolved path and the snapshot of its attributes.
#pragma once

#include "runtime/CFArray.h"
#include "runtime/CFString.h"
#include "runtime/XAClassSupport.h"

typedef const struct XAFileObject *XAFileRef;

XA_DECLARE_CLASS(XAFile)

// A new entry with no path and an empty attributes array, or NULL when memory fails.
XAFileRef XAFileCreate(CFAllocatorRef allocator);
// A new entry holding path (retained), its snapshot read; NULL when memory fails. The snapshot's
// records are made in recordAllocator, or in allocator when none is given.
XAFileRef XAFileCreateWithPath(CFAllocatorRef allocator, CFStringRef path);
XAFileRef XAFileCreateWithPath(CFAllocatorRef allocator, CFStringRef path,
                               CFAllocatorRef recordAllocator);
// Lent, without a new reference.
CFStringRef XAFileGetPath(XAFileRef file);
CFMutableArrayRef XAFileGetAttributes(XAFileRef file);
// Opens the file once, read-only, and performs each operation on it in order.
void XAFilePerformOperations(XAFileRef file, CFArrayRef operations);
