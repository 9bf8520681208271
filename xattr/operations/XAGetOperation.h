// The get operation: prints one named attribute of each file.
#pragma once

#include "engine/XAJob.h"

typedef const struct XAGetOperationObject *XAGetOperationRef;

XA_DECLARE_CLASS(XAGetOperation)

// The creator of the get options (see operations/XAOptionTable.h): one get operation for the
// key arguments[1], in layout, appended to the job.
void XAJobAddGetOperation(XAJobRef job, const char *const arguments[], int32_t layout);
// A new get operation whose key is the platform name of key, its bytes as typed; NULL when
// memory fails.
XAGetOperationRef XAGetOperationCreateWithKey(CFAllocatorRef allocator, const char *key);
void XAGetOperationSetParseable(XAGetOperationRef operation, int32_t flag);
