// The dump operation: writes each file's attributes as a dump block ("# file:" line, one line an
// attribute, an empty line), the names filtered by --match, the values in the plan's encoding.
#pragma once

#include "engine/XAJob.h"

typedef const struct XADumpOperationObject *XADumpOperationRef;

XA_DECLARE_CLASS(XADumpOperation)

// The creator of --dump: a dump operation stored as the job's last operation, so that it runs
// after everything else on each file, and several count as one.
void XAJobAddDumpOperation(XAJobRef job, const char *const arguments[], int32_t layout);
// A new dump operation, writing in the plan's encoding the names that its patterns let through;
// NULL when memory fails.
XADumpOperationRef XADumpOperationCreate(CFAllocatorRef allocator);
