// The get-value operation: writes one attribute's value of each file exactly, nothing before or
// after it, or in hex or base64 with a newline.
#pragma once

#include "engine/XAJob.h"

typedef const struct XAGetValueOperationObject *XAGetValueOperationRef;

XA_DECLARE_CLASS(XAGetValueOperation)

// The creator of --get-value: one operation for the key arguments[1] (taken in the platform's
// namespace), appended to the job; it writes in the plan's encoding.
void XAJobAddGetValueOperation(XAJobRef job, const char *const arguments[], int32_t layout);
// A new operation for key, or NULL when memory fails.
XAGetValueOperationRef XAGetValueOperationCreate(CFAllocatorRef allocator, const char *key);
