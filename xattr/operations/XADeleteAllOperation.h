// The delete-all operation: removes each file's attributes, those that --match lets through, or
// without any pattern its user. attributes only.
#pragma once

#include "engine/XAJob.h"

typedef const struct XADeleteAllOperationObject *XADeleteAllOperationRef;

XA_DECLARE_CLASS(XADeleteAllOperation)

// The creator of --delete-all: one operation over the plan's patterns, appended to the job.
void XAJobAddDeleteAllOperation(XAJobRef job, const char *const arguments[], int32_t layout);
// A new operation over the plan's patterns, or NULL when memory fails.
XADeleteAllOperationRef XADeleteAllOperationCreate(CFAllocatorRef allocator);
