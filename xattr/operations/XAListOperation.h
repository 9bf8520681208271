// The list operation: prints every attribute of each file with its value.
#pragma once

#include "engine/XAJob.h"

typedef const struct XAListOperationObject *XAListOperationRef;

XA_DECLARE_CLASS(XAListOperation)

// "--list", "-ls", "-l", "--list-parseable", "-lsp", "-lp". Parser contract of the job.
int XAJobParseListOption(XAJobRef job, int count, const char *const arguments[]);
XAListOperationRef XAListOperationCreate(CFAllocatorRef allocator);
void XAListOperationSetParseable(XAListOperationRef operation, int32_t flag);
