// The get operation: prints one named attribute of each file.
#pragma once

#include "engine/XAJob.h"

typedef const struct XAGetOperationObject *XAGetOperationRef;

XA_DECLARE_CLASS(XAGetOperation)

// "--get", "-g", "--get-parseable", "-gp" followed by a key. Parser contract of the job.
int XAJobParseGetOption(XAJobRef job, int count, const char *const arguments[]);
// A new get operation whose key is the platform name of key, absent when key is not UTF-8.
XAGetOperationRef XAGetOperationCreateWithKey(CFAllocatorRef allocator, const char *key);
void XAGetOperationSetParseable(XAGetOperationRef operation, int32_t flag);
