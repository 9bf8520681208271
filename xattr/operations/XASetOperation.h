// The set operation: writes one attribute, under a key, on each file. Its value is fixed while
// the command line is read.
#pragma once

#include "engine/XAJob.h"
#include "reading/XAMade.h"
#include "runtime/CFData.h"

typedef const struct XASetOperationObject *XASetOperationRef;

XA_DECLARE_CLASS(XASetOperation)

// The creators of the set, set-data and copy options (see operations/XAOptionTable.h): one set
// operation for the key arguments[1] appended to the job, its value the text arguments[2], the
// contents of the file at the path arguments[2], or the same attribute of that file. A value
// that cannot be had is reported against its source.
void XAJobAddSetOperation(XAJobRef job, const char *const arguments[], int32_t layout);
void XAJobAddSetDataOperation(XAJobRef job, const char *const arguments[], int32_t layout);
void XAJobAddCopyOperation(XAJobRef job, const char *const arguments[], int32_t layout);

// A new set operation for key (as typed, taken in the platform's namespace) with value's bytes,
// or NULL when memory fails.
XASetOperationRef XASetOperationCreateWithValue(CFAllocatorRef allocator, const char *key,
                                                const char *value);
// A new set operation for key whose value is the contents of the file at path, or none, the
// outcome saying why (that of XAReadValueFile, or OutOfMemory). Prints nothing.
XAMade<XASetOperationRef> XASetOperationMakeWithContentsOfPath(CFAllocatorRef allocator,
                                                               const char *key, CFStringRef path);
// A new set operation for key whose value is that of the same attribute of the file at path,
// or none, the outcome saying why. Prints nothing.
XAMade<XASetOperationRef> XASetOperationMakeWithCopyFromPath(CFAllocatorRef allocator,
                                                             const char *key, CFStringRef path);
// The operations of the two makers above, or NULL.
XASetOperationRef XASetOperationCreateWithContentsOfPath(CFAllocatorRef allocator, const char *key,
                                                         CFStringRef path);
XASetOperationRef XASetOperationCreateWithCopyFromPath(CFAllocatorRef allocator, const char *key,
                                                       CFStringRef path);
