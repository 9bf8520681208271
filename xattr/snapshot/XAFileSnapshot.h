// The snapshot of a file's attributes: one record for each attribute, read when a file entry
// is made, before any operation runs.
#pragma once

#include "runtime/CFAllocator.h"
#include "runtime/CFArray.h"

// Reads the snapshot of the file at path (NUL-terminated bytes) into attributes, one record for
// each name in list order, the records (their objects and buffers) made in recordAllocator.
// The file is reached as the run reaches it (platform/XAReachedTarget.h: a device, FIFO or
// socket is never opened). Silent on every failure: a file that cannot be reached leaves attributes
// as they were; else they are emptied first, and the first attribute that does not load, or an
// allocation that recordAllocator refuses, ends the snapshot there. Once memory has run short
// (runtime/XAMemory.h refuses expendable memory), no snapshot is read: attributes are emptied.
void XAFileSnapshotRead(const char *path, CFMutableArrayRef attributes,
                        CFAllocatorRef recordAllocator);
// Registers the class of the snapshot's records.
void XAFileSnapshotRegisterClasses(void);
