// The delete operation: removes one attribute from each file.
#pragma once

#include "engine/XAJob.h"

typedef const struct XARemoveOperationObject *XARemoveOperationRef;

XA_DECLARE_CLASS(XARemoveOperation)

// "--delete", "-d", "-rm" key. Parser contract of the job.
int XAJobParseDeleteOption(XAJobRef job, int count, const char *const arguments[]);
XARemoveOperationRef XARemoveOperationCreateWithKey(CFAllocatorRef allocator, const char *key);
