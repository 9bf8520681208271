// The list operation: prints every attribute of each file with its value.
#pragma once

#include "engine/XAJob.h"

typedef const struct XAListOperationObject *XAListOperationRef;

XA_DECLARE_CLASS(XAListOperation)

// The creator of the list options (see operations/XAOptionTable.h): a list operation in layout,
// stored as the job's one list operation in place of any before it.
void XAJobAddListOperation(XAJobRef job, const char *const arguments[], int32_t layout);
XAListOperationRef XAListOperationCreate(CFAllocatorRef allocator);
void XAListOperationSetParseable(XAListOperationRef operation, int32_t flag);
