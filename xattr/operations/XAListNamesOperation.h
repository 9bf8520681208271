// The names-only list: each file's header line as the list writes it, then a tab and the name on
// a line for each attribute (empty-valued ones too), in the order listed, filtered by --match.
#pragma once

#include "engine/XAJob.h"

typedef const struct XAListNamesOperationObject *XAListNamesOperationRef;

XA_DECLARE_CLASS(XAListNamesOperation)

// The creator of --list-names: stored in the job's slot for it, so that it runs once on each
// file, after the list and before the dump, however often it is given.
void XAJobAddListNamesOperation(XAJobRef job, const char *const arguments[], int32_t layout);
// A new names-only list showing the names that the plan's patterns let through; NULL when
// memory fails.
XAListNamesOperationRef XAListNamesOperationCreate(CFAllocatorRef allocator);
