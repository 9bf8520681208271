// The copy-all operation: writes every attribute of a source file (those that --match lets
// through, or without any pattern its user. attributes only) on each file, with their exact
// bytes, empty ones included. The source is read once, when the option is read.
#pragma once

#include "engine/XAJob.h"
#include "reading/XAMade.h"

typedef const struct XACopyAllOperationObject *XACopyAllOperationRef;

XA_DECLARE_CLASS(XACopyAllOperation)

// The creator of --copy-all: the path arguments[1] resolved as file arguments are (its echo
// written first), its attributes read, and the operation appended to the job; a source that
// cannot be read is reported against it, and adds nothing.
void XAJobAddCopyAllOperation(XAJobRef job, const char *const arguments[], int32_t layout);
// A new operation holding the attributes of the file at path (bytes, its final link followed)
// that names lets through, or none, the outcome saying why. Prints nothing.
XAMade<XACopyAllOperationRef> XACopyAllOperationMakeFromPath(CFAllocatorRef allocator,
                                                             const char *path,
                                                             const XANamePatterns &names);
