// The snapshot of a file entry's attributes, read when the entry is made.
#pragma once

#include "engine/XAFile.h"

// Rebuilds file's attributes from the file at its path, the records made in the entry's own
// allocator; silent on every failure.
void XAFileRefreshAttributes(XAFileRef file);
// The same with the records (their objects and buffers) made in recordAllocator, so that a
// budgeted allocator bounds them: an allocation it refuses ends the snapshot there.
void XAFileRefreshAttributes(XAFileRef file, CFAllocatorRef recordAllocator);
// Registers the class of the snapshot's records.
void XAFileSnapshotRegisterClasses(void);
