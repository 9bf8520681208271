// The restore operation: reads a dump (ours or one the common tools wrote) as a stream and sets
// each attribute on the file of the "# file:" line before it, one call an attribute. Paths are
// resolved a folder at a time (operations/XARestoreResolver.h): as written (relative ones from
// the current directory), or all below the --root folder; never as command-line paths. Names are
// taken in the platform's namespace as typed keys are.
#pragma once

#include "engine/XAJob.h"
#include "platform/XATarget.h"

typedef const struct XARestoreOperationObject *XARestoreOperationRef;

XA_DECLARE_CLASS(XARestoreOperation)

// The creator of --restore: one operation for the dump at the path arguments[1] ("-": standard
// input), appended to the job; links are acted on themselves under --no-dereference, and the
// paths taken below the plan's root when it has one.
void XAJobAddRestoreOperation(XAJobRef job, const char *const arguments[], int32_t layout);
// The settler of --root: arguments[1] is the folder every path of a restore is taken below.
bool XAPlanSettleRoot(XAPlan *plan, const char *const arguments[]);
// A new operation for the dump at dump, below the folder root (NULL: paths as written); both
// lent, outliving it. NULL when memory fails.
XARestoreOperationRef XARestoreOperationCreate(CFAllocatorRef allocator, const char *dump,
                                               const char *root, XAFinalLink link);
