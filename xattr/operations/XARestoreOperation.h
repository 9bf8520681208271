// The restore operation: reads a dump (ours or one the common tools wrote) as a stream and sets
// each attribute on the file of the "# file:" line before it, one call an attribute. Paths are
// used as written (relative ones from the current directory), never resolved as command-line
// paths; names are taken in the platform's namespace as typed keys are.
#pragma once

#include "engine/XAJob.h"
#include "platform/XATarget.h"

typedef const struct XARestoreOperationObject *XARestoreOperationRef;

XA_DECLARE_CLASS(XARestoreOperation)

// The creator of --restore: one operation for the dump at the path arguments[1] ("-": standard
// input), appended to the job; links are acted on themselves under --no-dereference.
void XAJobAddRestoreOperation(XAJobRef job, const char *const arguments[], int32_t layout);
// A new operation for the dump at dump (lent, outliving it), or NULL when memory fails.
XARestoreOperationRef XARestoreOperationCreate(CFAllocatorRef allocator, const char *dump);
