// One file named on the command line: its resolved path and the snapshot of its attributes.
#pragma once

#include "engine/XAOutput.h"
#include "engine/XAPlan.h"
#include "platform/XATarget.h"
#include "runtime/CFArray.h"
#include "runtime/CFString.h"
#include "runtime/XAClassSupport.h"

class XATreeRun;

typedef const struct XAFileObject *XAFileRef;

XA_DECLARE_CLASS(XAFile)

// A new entry with no path and an empty attributes array, or NULL when memory fails.
XAFileRef XAFileCreate(CFAllocatorRef allocator);
// A new entry holding path (retained), its snapshot read; NULL when memory fails. The snapshot's
// records are made in recordAllocator, or in allocator when none is given.
XAFileRef XAFileCreateWithPath(CFAllocatorRef allocator, CFStringRef path);
XAFileRef XAFileCreateWithPath(CFAllocatorRef allocator, CFStringRef path,
                               CFAllocatorRef recordAllocator);
// The same for the files of a run that acts on links themselves (XAFinalLink::ActOn): a path
// that is a symbolic link gets no snapshot, as a link cannot be opened to read one.
XAFileRef XAFileCreateWithPath(CFAllocatorRef allocator, CFStringRef path,
                               CFAllocatorRef recordAllocator, XAFinalLink link);
// Rebuilds the entry's attributes from the file at its path, the records made in the entry's
// own allocator; silent on every failure.
void XAFileRefreshAttributes(XAFileRef file);
// The same with the records (their objects and buffers) made in recordAllocator, so that a
// budgeted allocator bounds them: an allocation it refuses ends the snapshot there.
void XAFileRefreshAttributes(XAFileRef file, CFAllocatorRef recordAllocator);
// Lent, without a new reference.
CFStringRef XAFileGetPath(XAFileRef file);
CFMutableArrayRef XAFileGetAttributes(XAFileRef file);
// Reaches the file (platform/XAReachedTarget.h: a regular file or a directory opened once,
// read-only; any other file never opened) and performs each operation on it in order under
// plan, printing to output. When the plan acts on links themselves (XAFinalLink::ActOn) a path
// that is a symbolic link is not opened: each operation acts on the link itself through the
// path calls that do not follow. A file that cannot be opened for want of read permission still
// gets the operations that write (XAOperationWritesAttributes), through its path calls; the
// others are reported once and not performed. With a tree run, a directory is then walked from
// the descriptor it was reached through, before it is let go. The operations' reads ask for
// each size first, as ever, and read into buffers (lent, kept from file to file) when given.
// False when the file could not be reached (and that was reported; nothing is walked).
bool XAFilePerformOperations(XAFileRef file, CFArrayRef operations, const XAPlan &plan,
                             XAOutput &output, XAReusedBuffers *buffers = nullptr,
                             XATreeRun *tree = nullptr);
