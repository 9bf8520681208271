// The delete operation: removes one attribute from each file.
#pragma once

#include "engine/XAJob.h"

typedef const struct XARemoveOperationObject *XARemoveOperationRef;

XA_DECLARE_CLASS(XARemoveOperation)

// The creator of the delete option (see operations/XAOptionTable.h): one remove operation for
// the key arguments[1], appended to the job.
void XAJobAddRemoveOperation(XAJobRef job, const char *const arguments[], int32_t layout);
XARemoveOperationRef XARemoveOperationCreateWithKey(CFAllocatorRef allocator, const char *key);
