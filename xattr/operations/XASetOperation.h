// The set operation: writes one attribute, under a key, on each file. Its value is fixed while
// the command line is read.
#pragma once

#include "engine/XAJob.h"
#include "runtime/CFData.h"

typedef const struct XASetOperationObject *XASetOperationRef;

XA_DECLARE_CLASS(XASetOperation)

// "--set", "-s" key value. Parser contract of the job.
int XAJobParseSetOption(XAJobRef job, int count, const char *const arguments[]);
// "--set-data", "-sd" key path. Parser contract of the job.
int XAJobParseSetDataOption(XAJobRef job, int count, const char *const arguments[]);
// "--copy", "-c" key path. Parser contract of the job.
int XAJobParseCopyOption(XAJobRef job, int count, const char *const arguments[]);

XASetOperationRef XASetOperationCreateWithValue(CFAllocatorRef allocator, const char *key,
                                                const char *value);
XASetOperationRef XASetOperationCreateWithContentsOfPath(CFAllocatorRef allocator, const char *key,
                                                         CFStringRef path);
XASetOperationRef XASetOperationCreateWithCopyFromPath(CFAllocatorRef allocator, const char *key,
                                                       CFStringRef path);
