// The set operation: writes one attribute, under a key, on each file. Its value is fixed while
// the command line is read.
#pragma once

#include "engine/XAJob.h"
#include "runtime/CFData.h"

typedef const struct XASetOperationObject *XASetOperationRef;

XA_DECLARE_CLASS(XASetOperation)

// The creators of the set, set-data and copy options (see operations/XAOptionTable.h): one set
// operation for the key arguments[1] appended to the job, its value the text arguments[2], the
// contents of the file at the path arguments[2], or the same attribute of that file.
void XAJobAddSetOperation(XAJobRef job, const char *const arguments[], int32_t layout);
void XAJobAddSetDataOperation(XAJobRef job, const char *const arguments[], int32_t layout);
void XAJobAddCopyOperation(XAJobRef job, const char *const arguments[], int32_t layout);

XASetOperationRef XASetOperationCreateWithValue(CFAllocatorRef allocator, const char *key,
                                                const char *value);
XASetOperationRef XASetOperationCreateWithContentsOfPath(CFAllocatorRef allocator, const char *key,
                                                         CFStringRef path);
XASetOperationRef XASetOperationCreateWithCopyFromPath(CFAllocatorRef allocator, const char *key,
                                                       CFStringRef path);
